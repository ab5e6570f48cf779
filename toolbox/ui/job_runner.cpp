#include "ui/job_runner.h"

#include <windows.h>
#include <commctrl.h>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/shell.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/worker.h"
#include "ui/action_button.h"
#include "ui/widgets.h"

namespace orvane::ui {

// The progress dialog of the files jobs: modeless, owned by the main window, and it
// refuses to close while the job runs (the runner closes it).
class ProgressDialog : public Window {
public:
    ProgressDialog(HWND owner, core::Mode kind, Gdiplus::Bitmap* logo) {
        constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        constexpr DWORD exStyle = WS_EX_DLGMODALFRAME;
        RECT frame{0, 0, 565, 255};
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        Create(std::wstring(kProgressTitle).c_str(), style, exStyle, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top, owner, COL_BG);
        AddDialogLogo(logo);
        NewText(hwnd(), ProgressHeading(kind), 24, 19, 370, 35, 15, true, COL_WHITE);
        phase_ = NewText(hwnd(), kProgressInitialPhase, 25, 63, 515, 24, 10, false, COL_MUTED);
        bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 25, 103,
                                 510, 26, hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 22);
        percent_ = NewText(hwnd(), kProgressInitialPercent, 25, 140, 510, 28, 13, true, C(76, 215, 167));
        file_ = NewText(hwnd(), L"", 25, 177, 510, 42, 8, false, COL_MUTED);
        NewText(hwnd(), kProgressHint, 25, 221, 510, 20, 8, false, COL_MUTED);
        CenterWindow(hwnd(), owner);
        ::ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
    }

    void Show(const ProgressTexts& texts) {
        if (texts.analysing) {
            ::SetWindowTextW(phase_, texts.phase.c_str());
            ::SetWindowTextW(percent_, texts.percentText.c_str());
        } else {
            if (marquee_) {
                ::SendMessageW(bar_, PBM_SETMARQUEE, FALSE, 0);
                ::SetWindowLongPtrW(bar_, GWL_STYLE, ::GetWindowLongPtrW(bar_, GWL_STYLE) & ~PBS_MARQUEE);
                ::SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
                marquee_ = false;
            }
            ::SendMessageW(bar_, PBM_SETPOS, texts.percent, 0);
            ::SetWindowTextW(phase_, texts.phase.c_str());
            ::SetWindowTextW(percent_, texts.percentText.c_str());
        }
        ::SetWindowTextW(file_, texts.fileText.c_str());
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) return 0; // closed by the runner when the job ends
        return Window::OnMessage(message, wParam, lParam);
    }

private:
    HWND phase_ = nullptr, bar_ = nullptr, percent_ = nullptr, file_ = nullptr;
    bool marquee_ = true;
};

namespace {

MessageIcon IconOf(JobOutcome::Icon icon) {
    switch (icon) {
    case JobOutcome::Icon::Warning:
        return MessageIcon::Warning;
    case JobOutcome::Icon::Error:
        return MessageIcon::Error;
    default:
        return MessageIcon::Information;
    }
}

} // namespace

JobRunner::JobRunner(JobHost& host) : host_(host) {}

JobRunner::~JobRunner() = default;

void JobRunner::BeginOrvaneJob(core::Mode kind, const std::wstring& folder, const JobStart& start) {
    if (Active()) return;
    try {
        const std::wstring id = core::NewJobId(core::Now());
        jobKind = kind;
        host_.SetLastResult({}, {});

        const std::wstring logFolder = core::OrvaneLogFolder();
        const core::JobFiles files = core::JobFilesFor(kind, id, folder, core::TempFolder(), logFolder);
        jobStopFile = files.stop;
        jobResultFile = files.result;
        jobProgressFile = files.progress;
        core::CreateDirectories(logFolder);
        jobLogFile = files.log;

        JobWorker worker = JobWorkerFor(kind, folder, files, start.selections);
        worker.request.passwordFile = start.passwordFile ? start.passwordFile->path() : std::wstring();
        activeJob_ = core::StartOrvaneWorker(worker.request, worker.elevated);
        activeJobId_ = ::GetProcessId(activeJob_.get());
        passwordFile_ = start.passwordFile;
        successView_ = start.successView;

        host_.EnableCards(false);
        host_.SetStopButtonText(kStopButtonText);
        host_.SetBusy(true);
        cancelRequested_ = false;
        if (HasProgressDialog(kind))
            progress_ = std::make_unique<ProgressDialog>(host_.DialogOwner(), kind, host_.Logo());
        host_.SetStatus(JobStatusText(kind));
        host_.StartTimer(kJobTimer, kJobTimerMs);
    } catch (...) {
        const std::wstring error = core::CurrentExceptionMessage();
        activeJob_.reset();
        passwordFile_.reset();
        successView_ = nullptr;
        progress_.reset();
        host_.SetBusy(false);
        host_.EnableCards(true);
        ShowOrvaneMessage(StartFailureText(error), kStartFailureTitle, MessageIcon::Warning);
    }
}

void JobRunner::OnTimer() {
    if (!Active()) return;
    try {
        if (killer_) WatchForcedStop();
        if (!Active()) return; // ended while the forced stop's failure was shown
        if (HasProgressDialog(jobKind)) RefreshProgress();
        if (::WaitForSingleObject(activeJob_.get(), 0) == WAIT_TIMEOUT) return;
        Conclude();
    } catch (...) {
        FailTick(core::CurrentExceptionMessage());
    }
}

void JobRunner::RefreshProgress() {
    if (!progress_ || !core::PathExists(jobProgressFile)) return;
    try {
        const ProgressTexts texts = DecideProgressTexts(jobKind, core::ReadRecord(jobProgressFile));
        progress_->Show(texts);
        // Once a stop was asked for, the status line keeps saying so.
        if (!texts.analysing && !cancelRequested_) host_.SetStatus(texts.statusText);
    } catch (...) {
        // a file being replaced at this moment: the next tick reads it again
    }
}

void JobRunner::RestoreWindow() {
    host_.StopTimer(kJobTimer);
    progress_.reset();
    host_.SetBusy(false);
    host_.EnableCards(true);
}

void JobRunner::Conclude() {
    RestoreWindow();
    const std::optional<core::Record> record = core::ReadWorkerResult(jobResultFile);
    const JobOutcome outcome =
        DecideJobOutcome(jobKind, record, jobLogFile, sequence_ != nullptr, static_cast<bool>(successView_));
    EndJob(outcome, record);
}

// Any other failure of a tick ends the job as one without a usable result: the window is
// given back, the files go, and a running sequence counts the job as failed and goes on.
void JobRunner::FailTick(const std::wstring& error) {
    RestoreWindow();
    // The no-record outcome, with this failure's box in place of its own.
    JobOutcome outcome = DecideJobOutcome(jobKind, std::nullopt, jobLogFile, sequence_ != nullptr);
    outcome.showBox = false;
    ShowOrvaneMessage(ResultReadFailureText(error), kResultReadFailureTitle, MessageIcon::Error);
    EndJob(outcome, std::nullopt);
}

void JobRunner::EndJob(const JobOutcome& outcome, const std::optional<core::Record>& record) {
    host_.SetLastResult(outcome.lastStatusMessage, outcome.lastStatusLog);
    host_.SetStatus(outcome.statusText);

    activeJob_.reset();
    activeJobId_ = 0;
    killer_.reset();       // the job is over: a forced stop still under way no longer matters
    passwordFile_.reset(); // the file goes unless a sequence still holds it for its Wi-Fi job
    DeleteExchangeFiles();
    // Taken now: the view may start the next job, which brings its own.
    const std::function<void(const core::Record&)> successView = std::move(successView_);
    successView_ = nullptr;
    if (outcome.showSuccessView && successView && record) successView(*record);
    if (outcome.showBox) ShowOrvaneMessage(outcome.boxText, outcome.boxTitle, IconOf(outcome.icon));

    if (sequence_ && !sequence_->JobEnded(jobKind, outcome, cancelRequested_)) sequence_.reset();
}

void JobRunner::BeginSequence(std::unique_ptr<JobSequence> sequence) {
    if (Active() || sequence_ || !sequence) return;
    sequence_ = std::move(sequence);
    if (!sequence_->Start()) sequence_.reset();
}

void JobRunner::OnStopClicked() {
    if (!Active()) return;
    if (!cancelRequested_) {
        if (jobKind == core::Mode::Repair && !AskYesNo(kRepairStopQuestion, kRepairStopTitle)) return;
        core::WriteStopFile(jobStopFile);
        cancelRequested_ = true;
        host_.SetStopButtonText(kForceStopButtonText);
        host_.SetStatus(kCancelRequestedStatus);
        return;
    }
    if (killer_) return; // a forced stop is under way
    // No leaves the job and the status line as they are.
    if (!AskYesNo(ForcedStopQuestion(), kForcedStopTitle)) return;
    try {
        StartForcedStop();
    } catch (...) {
        ShowOrvaneMessage(ForcedStopFailureText(core::CurrentExceptionMessage()), kForcedStopFailureTitle,
                          MessageIcon::Warning);
    }
    host_.SetStatus(kForcedStopStatus);
}

// taskkill.exe from the system folder, elevated (the worker may be), for the worker and the
// processes it started. The job timer watches it (WatchForcedStop); the job ends as any other
// once its worker has gone.
void JobRunner::StartForcedStop() {
    const std::wstring taskkill = core::JoinPath(core::SystemFolder(), L"taskkill.exe");
    const std::wstring arguments = L"/PID " + std::to_wstring(activeJobId_) + L" /T /F";
    killer_ = core::StartThroughShell(
        {taskkill, arguments, L"runas", SW_HIDE, host_.DialogOwner(), /*keepProcess=*/true});
    killerStarted_ = ::GetTickCount64();
}

void JobRunner::WatchForcedStop() {
    const bool ended = ::WaitForSingleObject(killer_.get(), 0) != WAIT_TIMEOUT;
    if (!ended && ::GetTickCount64() - killerStarted_ < kForcedStopWaitMs) return;
    DWORD code = 0;
    if (ended && !::GetExitCodeProcess(killer_.get(), &code)) code = 0; // its end is all that is known
    killer_.reset(); // before the box: the timer ticks on while it shows
    const std::wstring error = ForcedStopError(ended, code);
    if (!error.empty())
        ShowOrvaneMessage(ForcedStopFailureText(error), kForcedStopFailureTitle, MessageIcon::Warning);
}

void JobRunner::DeleteExchangeFiles() noexcept {
    core::DeleteIfPresent(jobResultFile);
    core::DeleteIfPresent(jobProgressFile);
    core::DeleteIfPresent(jobStopFile);
}

} // namespace orvane::ui
