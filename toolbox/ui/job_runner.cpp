#include "ui/job_runner.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/worker.h"
#include "ui/action_button.h"
#include "ui/main_window.h"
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
        Create(L"Orvane - Progression", style, exStyle, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               owner, COL_BG);
        if (logo) AddPicture(397, 12, 110, 43, logo, COL_BG);
        NewText(hwnd(),
                kind == core::Mode::FilesRestore ? L"RESTAURATION DE MES FICHIERS" : L"SAUVEGARDE DE MES FICHIERS", 24,
                19, 370, 35, 15, true, COL_WHITE);
        phase_ = NewText(hwnd(), L"Analyse des fichiers en cours...", 25, 63, 515, 24, 10, false, COL_MUTED);
        bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 25, 103, 510, 26,
                                 hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 22);
        percent_ = NewText(hwnd(), L"Analyse...", 25, 140, 510, 28, 13, true, C(76, 215, 167));
        file_ = NewText(hwnd(), L"", 25, 177, 510, 42, 8, false, COL_MUTED);
        NewText(hwnd(), L"Le traitement continue tant que cette fenêtre reste ouverte.", 25, 221, 510, 20, 8, false,
                COL_MUTED);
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

bool IsFilesJob(core::Mode kind) { return kind == core::Mode::FilesBackup || kind == core::Mode::FilesRestore; }

void DeleteIfPresent(const std::wstring& path) noexcept {
    if (!path.empty()) ::DeleteFileW(core::ExtendedLengthPath(path).c_str());
}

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

JobRunner::JobRunner(MainWindow& window) : window_(window) {}

JobRunner::~JobRunner() = default;

void JobRunner::BeginOrvaneJob(core::Mode kind, const std::wstring& folder) {
    if (Active()) return;
    try {
        const std::wstring id = core::NewJobId(core::Now());
        jobKind = kind;
        window_.lastStatusLog.clear();
        window_.lastStatusMessage.clear();

        const std::wstring logFolder = core::OrvaneLogFolder();
        const core::JobFiles files = core::JobFilesFor(kind, id, folder, core::TempFolder(), logFolder);
        jobStopFile = files.stop;
        jobResultFile = files.result;
        jobProgressFile = files.progress;
        core::CreateDirectories(logFolder);
        jobLogFile = files.log;

        const WorkerArguments arguments = JobArguments(kind, selections);
        core::WorkerRequest request;
        request.kind = kind;
        request.target = folder;
        request.logPath = jobLogFile;
        request.resultPath = jobResultFile;
        request.elevated = arguments.elevated;
        request.selections = arguments.selections;
        request.progressPath = jobProgressFile;
        request.overwriteExisting = arguments.overwriteExisting;
        request.stopPath = jobStopFile;
        request.passwordFile = wifiPasswordFile;
        request.verifyCopy = arguments.verifyCopy;
        activeJob_ = core::StartOrvaneWorker(request);
        activeJobId_ = ::GetProcessId(activeJob_.get());

        for (const HWND card : window_.actionButtons()) ::EnableWindow(card, FALSE);
        ::ShowWindow(window_.busy, SW_SHOW);
        ::SendMessageW(window_.busy, PBM_SETMARQUEE, TRUE, 25);
        ::SetWindowTextW(window_.btnCancelJob, std::wstring(kStopButtonText).c_str());
        ::ShowWindow(window_.btnCancelJob, SW_SHOW);
        cancelRequested_ = false;
        if (IsFilesJob(kind)) progress_ = std::make_unique<ProgressDialog>(window_.hwnd(), kind, window_.logo());
        ::SetWindowTextW(window_.lblStatus, JobStatusText(kind).c_str());
        if (!::SetTimer(window_.hwnd(), kJobTimer, kJobTimerMs, nullptr)) throw core::SystemError(::GetLastError());
    } catch (...) {
        const std::wstring error = core::CurrentExceptionMessage();
        activeJob_.reset();
        progress_.reset();
        DeletePasswordFile();
        ::ShowWindow(window_.btnCancelJob, SW_HIDE);
        ::ShowWindow(window_.busy, SW_HIDE);
        for (const HWND card : window_.actionButtons()) ::EnableWindow(card, TRUE);
        ShowOrvaneMessage(StartFailureText(error), kStartFailureTitle, MessageIcon::Warning);
    }
}

void JobRunner::OnTimer() {
    if (!Active()) return;
    try {
        if (IsFilesJob(jobKind)) RefreshProgress();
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
        if (!texts.analysing && !cancelRequested_) ::SetWindowTextW(window_.lblStatus, texts.statusText.c_str());
    } catch (...) {
        // a file being replaced at this moment: the next tick reads it again
    }
}

void JobRunner::RestoreWindow() {
    ::KillTimer(window_.hwnd(), kJobTimer);
    progress_.reset();
    ::SendMessageW(window_.busy, PBM_SETMARQUEE, FALSE, 0);
    ::ShowWindow(window_.busy, SW_HIDE);
    ::ShowWindow(window_.btnCancelJob, SW_HIDE);
    for (const HWND card : window_.actionButtons()) ::EnableWindow(card, TRUE);
}

void JobRunner::Conclude() {
    RestoreWindow();
    std::optional<core::Record> record;
    try {
        if (core::PathExists(jobResultFile)) record = core::ReadRecord(jobResultFile);
    } catch (...) {
        record.reset(); // unreadable counts as no record
    }
    const JobOutcome outcome = DecideJobOutcome(jobKind, record, jobLogFile, batchActive);
    if (batchActive) {
        batchDetails.push_back(outcome.batchDetail);
        if (outcome.batchFailure) ++batchFailures;
    }
    window_.lastStatusMessage = outcome.lastStatusMessage;
    window_.lastStatusLog = outcome.lastStatusLog;
    ::SetWindowTextW(window_.lblStatus, outcome.statusText.c_str());

    activeJob_.reset();
    activeJobId_ = 0;
    if (DeletePasswordFileAfterJob(jobKind, batchActive)) DeletePasswordFile();
    DeleteExchangeFiles();
    if (outcome.showBitLockerDialog && showBitLockerDialog && record) {
        try {
            showBitLockerDialog(*record);
        } catch (...) {
            ShowOrvaneMessage(BitLockerDialogFailureText(core::CurrentExceptionMessage()),
                              kBitLockerDialogFailureTitle, MessageIcon::Error);
        }
    }
    if (outcome.showBox) ShowOrvaneMessage(outcome.boxText, outcome.boxTitle, IconOf(outcome.icon));

    if (!batchActive) return;
    if (cancelRequested_) {
        batchActive = false;
        batchQueue.clear();
        DeletePasswordFile();
        const std::wstring report =
            saveAutoBilan ? saveAutoBilan(std::wstring(kSequenceCancelledEndState)) : std::wstring();
        ShowOrvaneMessage(SequenceInterruptedText(report), kSequenceTitle, MessageIcon::Warning);
    } else if (startNextBatch) {
        startNextBatch();
    }
}

void JobRunner::FailTick(const std::wstring& error) {
    RestoreWindow();
    activeJob_.reset();
    activeJobId_ = 0;
    ShowOrvaneMessage(ResultReadFailureText(error), kResultReadFailureTitle, MessageIcon::Error);
}

void JobRunner::OnStopClicked() {
    if (!Active()) return;
    if (!cancelRequested_) {
        if (jobKind == core::Mode::Repair && !AskYesNo(kRepairStopQuestion, kRepairStopTitle)) return;
        core::WriteStopFile(jobStopFile);
        cancelRequested_ = true;
        ::SetWindowTextW(window_.btnCancelJob, std::wstring(kForceStopButtonText).c_str());
        ::SetWindowTextW(window_.lblStatus, std::wstring(kCancelRequestedStatus).c_str());
        return;
    }
    if (AskYesNo(ForcedStopQuestion(), kForcedStopTitle)) {
        try {
            const std::wstring taskkill = core::JoinPath(core::SystemFolder(), L"taskkill.exe");
            const std::wstring arguments = L"/PID " + std::to_wstring(activeJobId_) + L" /T /F";
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
            info.lpVerb = L"runas";
            info.lpFile = taskkill.c_str();
            info.lpParameters = arguments.c_str();
            info.nShow = SW_HIDE;
            if (!::ShellExecuteExW(&info)) throw core::SystemError(::GetLastError());
            const core::UniqueHandle killer(info.hProcess);
            if (killer) {
                ::WaitForSingleObject(killer.get(), INFINITE);
                DWORD code = 0;
                // A tool that ran but could not end the worker is a failure too.
                if (::GetExitCodeProcess(killer.get(), &code) && code != 0)
                    throw core::Error(L"taskkill.exe a retourné le code " + std::to_wstring(code) + L".");
            }
        } catch (...) {
            ShowOrvaneMessage(ForcedStopFailureText(core::CurrentExceptionMessage()), kForcedStopFailureTitle,
                              MessageIcon::Warning);
        }
    }
    ::SetWindowTextW(window_.lblStatus, std::wstring(kForcedStopStatus).c_str());
}

void JobRunner::DeletePasswordFile() noexcept {
    if (!wifiPasswordFile.empty() && core::PathExists(wifiPasswordFile)) DeleteIfPresent(wifiPasswordFile);
    wifiPasswordFile.clear();
}

void JobRunner::DeleteExchangeFiles() noexcept {
    DeleteIfPresent(jobResultFile);
    DeleteIfPresent(jobProgressFile);
    DeleteIfPresent(jobStopFile);
}

} // namespace orvane::ui
