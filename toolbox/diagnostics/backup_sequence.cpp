/*
 * Runs a queue of jobs one at a time, driven from outside: Start launches the first, and each
 * JobEnded call records an outcome and launches the next. A return of true means a job is active
 * and another JobEnded is expected; false means the sequence is over. Each ending goes through
 * Drop, which empties the queue and lets go of the password file before a message is shown.
 */
#include "diagnostics/backup_sequence.h"

#include "core/worker.h"

namespace orvane::diagnostics {

using ui::MessageIcon;
using ui::ShowOrvaneMessage;

// The host and the destination are kept by reference and must outlive the sequence.
BackupSequence::BackupSequence(ui::Host& host, destination::BackupDestination& destination,
                               std::vector<SequenceTask> tasks, std::wstring targetFolder,
                               std::vector<std::wstring> requested,
                               std::shared_ptr<const core::PasswordFile> passwordFile)
    : host_(host), destination_(destination), queue_(tasks.begin(), tasks.end()),
      targetFolder_(std::move(targetFolder)), requested_(std::move(requested)),
      passwordFile_(std::move(passwordFile)) {}

bool BackupSequence::Start() noexcept {
    return StartNextOrvaneBatch();
}

bool BackupSequence::JobEnded(core::Mode kind, const ui::JobOutcome& outcome, bool stopRequested) noexcept {
    try {
        // Recorded before the stop is looked at, so the report of a cancelled sequence also holds
        // the line of its last job.
        details_.push_back(outcome.sequenceDetail);
        if (outcome.sequenceFailure) ++failures_;
        // The file has served once the job that reads it has ended.
        if (ui::ReadsPasswordFile(kind)) passwordFile_.reset();
        if (!stopRequested) return StartNext();
        const std::wstring report = End(kEndCancelled);
        ShowOrvaneMessage(SequenceInterruptedText(report), kBilanTitle, MessageIcon::Warning);
        return false;
    } catch (...) {
        // Nothing may leave a noexcept function, so every exception ends here. Drop may already
        // have run inside End; a second call does no harm.
        Drop();
        ShowOrvaneMessage(core::CurrentExceptionMessage(), kBilanTitle, MessageIcon::Error);
        return false;
    }
}

bool BackupSequence::StartNextOrvaneBatch() noexcept {
    try {
        return StartNext();
    } catch (...) {
        Drop();
        ShowOrvaneMessage(core::CurrentExceptionMessage(), kBilanTitle, MessageIcon::Error);
        return false;
    }
}

bool BackupSequence::StartNext() {
    if (queue_.empty()) {
        // End clears the queue and the password file but not failures_ and details_, which the
        // closing text still needs.
        const std::wstring report = End(failures_ > 0 ? kEndDoneWithErrors : kEndDone);
        ShowOrvaneMessage(SequenceClosingText(failures_, details_, report), kClosingTitle,
                          failures_ > 0 ? MessageIcon::Warning : MessageIcon::Information);
        destination_.UpdateOrvaneDestinationLabel();
        return false;
    }
    const SequenceTask task = queue_.front();
    // Taken off before the host is called, so queue_ holds only the jobs still to come.
    queue_.pop_front();

    ui::JobStart start;
    start.selections.backupSelections = task.selections;
    start.selections.browserSelections = task.selections;
    start.selections.verifyBackup = task.verify;
    if (ui::ReadsPasswordFile(task.kind)) start.passwordFile = passwordFile_;
    host_.BeginOrvaneJob(task.kind, task.folder, start);
    // JobActive, asked right after the start, is the only sign used here of whether the host
    // accepted the job.
    if (host_.JobActive()) return true;

    // A refused start ends the sequence: no further job without the user's consent.
    details_.push_back(RefusedStartDetail(task.kind));
    // The line and the count must be in place before End, which builds the report from these
    // members.
    ++failures_;
    const std::wstring report = End(kEndNotStarted);
    ShowOrvaneMessage(StartInterruptedText(report), kBilanTitle, MessageIcon::Warning);
    return false;
}

std::wstring BackupSequence::End(const std::wstring& endState) {
    // Done before the report is written, so the password file is let go even if the writing
    // throws.
    Drop();
    return SaveOrvaneAutoBilan(endState);
}

void BackupSequence::Drop() noexcept {
    queue_.clear();
    passwordFile_.reset();
}

std::wstring BackupSequence::SaveOrvaneAutoBilan(const std::wstring& endState) const {
    return diagnostics::SaveOrvaneAutoBilan(SequenceSummary{targetFolder_, requested_, failures_, details_},
                                            endState, ReportFailureLog());
}

} // namespace orvane::diagnostics
