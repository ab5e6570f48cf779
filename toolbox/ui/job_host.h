// What the job runner may ask of the main window (job_runner.h), and what a job is started
// with. The runner sees this interface, never the window's fields; tests drive it with a fake.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/modes.h"
#include "ui/job_decisions.h"
#include "core/password_file.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

// What a job needs beyond its kind and target folder.
struct JobStart {
    JobSelections selections;
    // The protected password a Wi-Fi job reads. The runner holds a share of it while the job
    // runs; a sequence holds one until its Wi-Fi job has ended. The file goes with the last
    // share, whatever path the start, the job or the sequence took.
    std::shared_ptr<const core::PasswordFile> passwordFile;
    // What a succeeded job shows in place of the end-of-job box, with its result record (card 26:
    // the BitLocker dialog); it shows its own failures. None: the usual box.
    std::function<void(const core::Record& record)> successView;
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

class JobHost {
public:
    virtual ~JobHost() = default;

    // The window that owns the progress dialog and the forced stop's elevation prompt; the
    // logo the progress dialog shows a copy of.
    virtual HWND DialogOwner() const noexcept = 0;
    virtual Gdiplus::Bitmap* Logo() const noexcept = 0;

    // The footer's status line, and what a click on it shows: a message, or the log it opens
    // when that file exists.
    virtual void SetStatus(std::wstring_view text) = 0;
    virtual void SetLastResult(std::wstring message, std::wstring log) = 0;

    // The busy bar and the stop button (shown together), the stop button's caption, and the
    // cards, which are disabled while a job runs.
    virtual void SetBusy(bool busy) = 0;
    virtual void SetStopButtonText(std::wstring_view text) = 0;
    virtual void EnableCards(bool enabled) = 0;

    // Timers of the window; the runner receives the ticks of the one it starts through the window.
    virtual void StartTimer(UINT_PTR id, UINT milliseconds) = 0;
    virtual void StopTimer(UINT_PTR id) noexcept = 0;
};

} // namespace orvane::ui
