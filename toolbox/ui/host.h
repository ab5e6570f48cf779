// What the window's parts (the job runner, the dialogs, the header probes) may ask of the
// main window. They see this interface, never the window's fields; tests drive them with a
// fake host.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/modes.h"
#include "destination/destination.h"
#include "ui/job_decisions.h"
#include "ui/password_file.h"
#include "ui/theme.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

// The labels of the header's state panel, and the restart label of the footer.
enum class HeaderLabel {
    NetState,
    NetMode,
    NetSSID,
    NetSpeed,
    NetIp,
    PCModel,
    PCCpu,
    PCRam,
    PCWin,
    PCDrive,
    Restart,
};

// What a job needs beyond its kind and target folder.
struct JobStart {
    JobSelections selections;
    // The protected password a Wi-Fi job reads. The runner holds a share of it while the job
    // runs; a sequence holds one until its Wi-Fi job has ended. The file goes with the last
    // share, whatever path the start, the job or the sequence took.
    std::shared_ptr<const PasswordFile> passwordFile;
};

// A run of jobs handed to the runner one after another (the check-and-backups sequence).
// The runner holds it while it runs and tells it when each of its jobs has ended; what it
// queues, collects and reports is its own.
class JobSequence {
public:
    virtual ~JobSequence() = default;
    // Starts the first job through the host; false when the sequence ended without a job running.
    virtual bool Start() noexcept = 0;
    // One of its jobs has ended with that outcome; `stopRequested`: the user asked to stop it.
    // Starts the next job or ends the sequence; false once it has ended.
    virtual bool JobEnded(core::Mode kind, const JobOutcome& outcome, bool stopRequested) noexcept = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // The window that owns dialogs and message boxes; the logo the dialogs show a copy of.
    virtual HWND DialogOwner() const noexcept = 0;
    virtual Gdiplus::Bitmap* Logo() const noexcept = 0;

    // The footer's status line, its colour, and what a click on it shows: a message, or the
    // log it opens when that file exists.
    virtual void SetStatus(std::wstring_view text) = 0;
    virtual void SetStatusColour(Rgb colour) = 0;
    virtual void SetLastResult(std::wstring message, std::wstring log) = 0;

    // The busy bar and the stop button (shown together), the stop button's caption, and the
    // cards, which are disabled while a job runs.
    virtual void SetBusy(bool busy) = 0;
    virtual void SetStopButtonText(std::wstring_view text) = 0;
    virtual void EnableCards(bool enabled) = 0;

    // Timers of the window; a part that starts one receives its ticks through the window.
    virtual void StartTimer(UINT_PTR id, UINT milliseconds) = 0;
    virtual void StopTimer(UINT_PTR id) noexcept = 0;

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

    // A card's indicator ("green", "amber", "red", "unknown" ...) and the header's labels.
    virtual void SetCardIndicator(int card, std::wstring_view state) = 0;
    virtual void SetHeaderText(HeaderLabel label, std::wstring_view text) = 0;
    // The tooltip of a PC label (its full text, which the label may cut). The probe's readings
    // renew it; the texts that say they are unavailable leave it as it was.
    virtual void SetHeaderTip(HeaderLabel /*label*/, std::wstring_view /*text*/) {}
    virtual void SetHeaderColour(HeaderLabel label, Rgb colour) = 0;
    virtual void SetNetworkLed(Rgb colour) = 0;

    // Show-OrvaneDiskStatus (card 14): the disks' dialog from the header probes' last status
    // record. A host without the header probes has nothing to show.
    virtual void ShowOrvaneDiskStatus() {}
};

} // namespace orvane::ui
