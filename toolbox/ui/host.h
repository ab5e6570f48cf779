// What the dialogs and the cards' click handlers may ask of the main window: the owner and
// logo of a dialog, the status line, the backup destination, job and sequence starts, card
// 14's dialog. They see this interface, never the window's fields; tests drive them with a
// fake host. The job runner and the header probes have their own (job_host.h, probe_host.h).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/modes.h"
#include "destination/destination.h"
#include "ui/job_host.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

class Host {
public:
    virtual ~Host() = default;

    // The window that owns dialogs and message boxes; the logo the dialogs show a copy of.
    virtual HWND DialogOwner() const noexcept = 0;
    virtual Gdiplus::Bitmap* Logo() const noexcept = 0;

    // The footer's status line.
    virtual void SetStatus(std::wstring_view text) = 0;

    // The backup destination and the drives it is checked against.
    virtual const destination::DestinationState& Destination() const noexcept = 0;
    virtual const destination::Drives& Drives() const noexcept = 0;
    // Set-OrvaneDestination: checks and takes the drive and PC folder name, saves the state
    // file and refreshes the footer. Throws core::Error with the user's message.
    virtual void SetOrvaneDestination(const std::wstring& drive, const std::wstring& pcName) = 0;
    // True when a usable destination exists; otherwise the destination dialog is shown and
    // its answer returned.
    virtual bool EnsureOrvaneDestination() = 0;
    // The destination dialog: true when the user validated a destination.
    virtual bool SelectOrvaneDestination() = 0;
    // Update-OrvaneDestinationLabel: the footer's destination line, judged again.
    virtual void UpdateOrvaneDestinationLabel() {}

    // Begin-OrvaneJob: starts a job unless one is active.
    virtual void BeginOrvaneJob(core::Mode kind, const std::wstring& folder, const JobStart& start = {}) = 0;
    virtual bool JobActive() const noexcept = 0;
    // Hands a sequence to the runner, which starts its first job; a sequence given while a
    // job or another sequence runs is dropped.
    virtual void BeginSequence(std::unique_ptr<JobSequence> sequence) = 0;

    // Show-OrvaneDiskStatus (card 14): the disks' dialog from the header probes' last status
    // record. A host without the header probes has nothing to show.
    virtual void ShowOrvaneDiskStatus() {}
};

} // namespace orvane::ui
