// The job runner: one job at a time. It names the job's exchange files, starts the worker
// (elevated for the kinds that need it), disables the cards, polls the worker on a window
// timer, reports the outcome and removes the exchange files; the stop button asks the
// worker to stop, then forces it with taskkill.exe, which the same timer watches: the
// window's thread never waits for either. A sequence handed to it gets each of its ended
// jobs. It reaches the window only through its host.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "core/modes.h"
#include "core/records.h"
#include "core/unique_handle.h"
#include "ui/job_decisions.h"
#include "ui/job_host.h"

namespace orvane::ui {

class ProgressDialog;

class JobRunner {
public:
    static constexpr UINT_PTR kJobTimer = 20;
    static constexpr UINT kJobTimerMs = 650;

    explicit JobRunner(JobHost& host);
    ~JobRunner();

    // Begin-OrvaneJob: does nothing while a job is active.
    void BeginOrvaneJob(core::Mode kind, const std::wstring& folder, const JobStart& start);
    void OnTimer();
    void OnStopClicked();

    bool Active() const noexcept { return static_cast<bool>(activeJob_); }

    // Takes the sequence and starts its first job; dropped while a job or a sequence runs.
    void BeginSequence(std::unique_ptr<JobSequence> sequence);

    // What the last or current job was given.
    core::Mode jobKind = core::Mode::GUI;
    std::wstring jobResultFile, jobProgressFile, jobStopFile, jobLogFile;

private:
    void Conclude();
    void FailTick(const std::wstring& error);
    void EndJob(const JobOutcome& outcome, const std::optional<core::Record>& record);
    void RestoreWindow();
    void DeleteExchangeFiles() noexcept;
    void RefreshProgress();
    void StartForcedStop();
    void WatchForcedStop();

    JobHost& host_;
    core::UniqueHandle activeJob_;
    DWORD activeJobId_ = 0;
    bool cancelRequested_ = false;
    core::UniqueHandle killer_; // taskkill.exe of a forced stop, until it ends or its time is up
    ULONGLONG killerStarted_ = 0;
    std::unique_ptr<ProgressDialog> progress_;
    // The running job's share of its password file, and the sequence the job belongs to.
    std::shared_ptr<const core::PasswordFile> passwordFile_;
    std::function<void(const core::Record& record)> successView_; // JobStart::successView
    std::unique_ptr<JobSequence> sequence_;
};

} // namespace orvane::ui
