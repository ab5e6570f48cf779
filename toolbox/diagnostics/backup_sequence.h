// The check-and-backups sequence once the user confirmed it: one object that owns its queue
// of jobs, the outcome line and failure count of each ended job, and the password file of
// its Wi-Fi job. The job runner holds it while it runs (ui::JobSequence) and reports each
// ended job to it; it starts the next job, and at its end writes the automatic report and
// shows the closing message.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "destination/backup_destination.h"
#include "diagnostics/bilan_sequence.h"
#include "ui/host.h"
#include "ui/widgets.h"

namespace orvane::diagnostics {

class BackupSequence final : public ui::JobSequence {
public:
    // `passwordFile`: the Wi-Fi job's file, or none without a Wi-Fi job. `destination`'s
    // footer line is judged again once the sequence has ended.
    BackupSequence(ui::Host& host, destination::BackupDestination& destination,
                   std::vector<SequenceTask> tasks, std::wstring targetFolder,
                   std::vector<std::wstring> requested,
                   std::shared_ptr<const core::PasswordFile> passwordFile);

    bool Start() noexcept override;
    bool JobEnded(core::Mode kind, const ui::JobOutcome& outcome, bool stopRequested) noexcept override;

    // Start-NextOrvaneBatch: starts the next job of the queue, or ends the sequence when the
    // queue is empty or the start was refused; false once the sequence has ended.
    bool StartNextOrvaneBatch() noexcept;

    // Save-OrvaneAutoBilan: the report of the sequence so far with that end state; its path,
    // or "" when none was written.
    std::wstring SaveOrvaneAutoBilan(const std::wstring& endState) const;

private:
    bool StartNext();
    // Ends the sequence: the queue and the password file go, the report is written; its path.
    std::wstring End(const std::wstring& endState);
    // The queue and the password file go, without a report (an unexpected failure).
    void Drop() noexcept;

    ui::Host& host_;
    destination::BackupDestination& destination_;
    std::deque<SequenceTask> queue_;
    std::wstring targetFolder_;
    std::vector<std::wstring> requested_;
    std::vector<std::wstring> details_;
    int failures_ = 0;
    std::shared_ptr<const core::PasswordFile> passwordFile_;
};

} // namespace orvane::diagnostics
