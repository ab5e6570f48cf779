// What the dialogs and the cards' click handlers may ask of the main window: the owner and
// logo of a dialog, the status line, job and sequence starts, card 14's dialog. They see this interface,
// never the window's fields; tests drive them with a fake host. The job runner and the header probes have
// their own (job_host.h, probe_host.h).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/modes.h"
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
