#include "personal/files_worker.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/slim_lock.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/user_rights.h"
#include "core/worker.h"
#include "core/write_target.h"
#include "destination/catalogue.h"
#include "destination/folder_name.h"
#include "personal/copy_analysis.h"
#include "personal/copy_pool.h"
#include "personal/copy_queue.h"
#include "personal/copy_rules.h"
#include "personal/destination_listing.h"
#include "personal/file_copy.h"
#include "personal/copy_texts.h"
#include "personal/progress_publisher.h"
#include "personal/copy_targets.h"
#include "personal/user_folders.h"

namespace orvane::personal {

FilesCopyEnvironment::FilesCopyEnvironment(PrinterStep printerStep)
    : printers(std::move(printerStep)), userFolders(GetOrvaneUserFolders),
      allowedRoots(destination::AllowedBackupRoots()), finalPath(core::SystemFinalPath),
      rights(&core::UserRights::OfThisWorker()) {}

namespace {

// The check of a copied file reads the copy back past the system's cache, from the medium
// where the system allows it (docs/files-copy-worker.md says what that proves).
constexpr DigestRead kReadBack = DigestRead::Unbuffered;

// The least time between two looks at the stop file.
constexpr uint64_t kStopTestSpacingMs = 10;

// Where the printers step of a backup writes its archive, inside the PC folder.
constexpr std::wstring_view kPrintersFolder = destination::CatalogueEntry(L"Imprimantes").folder;

// The log header creates or empties the job log: UTF-8 with a byte-order mark, CR LF line ends.
// Every later line is added through the same open log, its failures ignored.
void WriteLogHeader(core::LogFile& log, const std::vector<std::wstring>& lines) {
    std::string bytes(core::kUtf8Bom);
    for (const std::wstring& line : lines)
        bytes += core::WideToUtf8(line) + "\r\n";
    log.Replace();
    log.Write(bytes);
}

// A stop request: ends the run through the failure path, unlike a failure of one file.
class StopRequested : public core::Error {
public:
    explicit StopRequested(std::wstring message) : core::Error(std::move(message)) {}
};

class FilesCopyRun {
public:
    FilesCopyRun(const core::WorkerRequest& parameters, const FilesCopyEnvironment& environment)
        : p_(parameters), environment_(environment),
          restoring_(parameters.action == core::Mode::FilesRestore),
          overwrite_(restoring_ && parameters.overwriteExisting),
          verify_(!restoring_ && parameters.verifyCopy), log_(parameters.logPath),
          progress_(parameters.progressPath) {}

    const RunCounts& counts() const noexcept { return counts_; }

    // A failure that ends the run, as the log's last line.
    void LogFailure(const std::wstring& message) noexcept {
        log_.TryLine(copy_text::Fill(copy_text::kLogError, {{L"message", message}}));
    }

    void Execute(core::Record& record) {
        CheckPreconditions();
        choices_ = GetOrvaneFolderChoices(p_.target, p_.selections, restoring_, environment_.userFolders(),
                                          [](const std::wstring& path) { return core::IsDirectory(path); });
        const bool printers = PrintersWanted(p_.selections);
        if (choices_.empty() && !printers) throw core::Error(copy_text::kNothingSelected);
        if (!restoring_) CheckBackupFolders(printers);

        WriteLogHeader(log_, LogHeaderLines(restoring_, core::SortableLocal(core::Now()),
                                            core::EnvironmentVariable(L"COMPUTERNAME"), p_.target,
                                            p_.overwriteExisting));
        Analyse();
        Copy();

        PrintersOutcome printersOutcome = PrintersOutcome::NotWanted;
        if (printers) printersOutcome = RunPrintersStep();

        Publish(core::ProgressPhase::Done, counts_.totalBytes, counts_.totalBytes, copy_text::kCopyDone,
                counts_.processed, static_cast<int64_t>(queue_.size()));
        progress_.Flush();

        const bool success = failures_.empty();
        if (!restoring_) {
            const bool verified = ReceiptVerified(verify_, success, queue_.size());
            for (const FolderChoice& choice : choices_)
                core::SaveOrvaneReceipt(p_.target, choice.key, success, verified,
                                        ReceiptNotice(verified, success));
        }
        const std::wstring message = SummaryMessage(counts_, printersOutcome, failures_.size());
        log_.TryLine(copy_text::Fill(copy_text::kLogEnd,
                                     {{L"date", core::SortableLocal(core::Now())}, {L"message", message}}));
        core::SetWorkerOutcome(record, success, message);
    }

private:
    void CheckPreconditions() {
        if (core::IsBlank(p_.target) || core::IsBlank(p_.logPath))
            throw core::Error(copy_text::kMissingParameter);
        const std::wstring drive = TargetDriveRoot(p_.target);
        if (drive.empty() || !core::IsDirectory(drive)) throw core::Error(copy_text::kDriveUnavailable);
        if (restoring_ && !core::IsDirectory(p_.target)) throw core::Error(copy_text::kBackupNotFound);
        if (!IsInsideAllowedRoot(p_.target, environment_.allowedRoots))
            throw core::Error(copy_text::kTargetNotAllowed);
        if (!restoring_) {
            CheckWriteTarget(p_.target);
            if (!core::IsDirectory(p_.target)) core::CreateDirectories(p_.target);
        }
    }

    void CheckWriteTarget(const std::wstring& folder) const {
        core::CheckWriteTarget(folder, environment_.finalPath);
    }

    // Before a backup writes anything into the PC folder: the folders it will write into are
    // where their paths say (a junction or link planted on the backup disk would send this
    // process's writes elsewhere). Deeper folders are checked as the copy reaches them.
    void CheckBackupFolders(bool printers) const {
        CheckWriteTarget(core::JoinPath(p_.target, core::kReceiptFolder));
        for (const FolderChoice& choice : choices_)
            CheckWriteTarget(choice.destination);
        if (printers) CheckWriteTarget(core::JoinPath(p_.target, kPrintersFolder));
    }

    // A backup writes into a folder once the system confirms where it is; the answer is asked
    // once per folder, and a refused folder refuses each of its files with the same message.
    void CheckCopyFolder(uint32_t folder, const std::wstring& path) {
        if (folder != checkedFolder_) {
            checkedFolder_ = folder;
            folderRefusal_.clear();
            try {
                CheckWriteTarget(path);
            } catch (...) {
                folderRefusal_ = core::CurrentExceptionMessage();
            }
        }
        if (!folderRefusal_.empty()) throw core::Error(folderRefusal_);
    }

    // The stop test, on any thread, at every safe point: once one thread has seen the stop file,
    // every other stops too. The file itself is looked at (an attribute read of a missing file,
    // a search of its folder under Wine) at most every kStopTestSpacingMs across the lanes, so a
    // tree of small files does not pay it several times per file.
    void StopTest() {
        if (stopped_.load()) throw StopRequested(StopMessage());
        const uint64_t now = ::GetTickCount64();
        uint64_t last = lastStopTest_.load();
        if (now - last < kStopTestSpacingMs || !lastStopTest_.compare_exchange_strong(last, now)) return;
        try {
            core::TestOrvaneCancel(p_.stopPath);
        } catch (const core::Error& error) {
            {
                std::lock_guard lock(state_);
                if (stopMessage_.empty()) stopMessage_ = error.message();
            }
            stopped_.store(true);
            throw StopRequested(error.message());
        }
    }

    std::wstring StopMessage() {
        std::lock_guard lock(state_);
        return stopMessage_;
    }

    void Publish(core::ProgressPhase phase, int64_t done, int64_t total, std::wstring_view file,
                 int64_t count = 0, int64_t fileCount = 0) {
        progress_.Publish({phase, done, total, std::wstring(file), count, fileCount});
    }

    void Analyse() {
        Publish(core::ProgressPhase::Analysis, 0, 0, copy_text::kAnalysisStart);
        AnalysisHooks hooks;
        hooks.stopTest = [this] { StopTest(); };
        hooks.folderDone = [this](size_t queued) {
            Publish(core::ProgressPhase::Analysis, 0, 0,
                    copy_text::Fill(copy_text::kAnalysisCount, {{L"n", std::to_wstring(queued)}}), 0,
                    static_cast<int64_t>(queued));
        };
        hooks.failure = [this](const std::wstring& failure) { failures_.push_back(failure); };
        AnalyseFolders(choices_, queue_, counts_.totalBytes, hooks);
    }

    // The copy: this thread walks the queue in order, decides each file against the destination
    // folder's listing, and hands the files to copy (and, with verification, those to check) to
    // the pool's lanes. Counts, failures, the log and progress are updated under state_, so
    // progress only grows, whichever lane reports.
    void Copy() {
        queued_ = static_cast<int64_t>(queue_.size());
        Publish(core::ProgressPhase::Copy, 0, counts_.totalBytes, copy_text::kCopyStart, 0, queued_);
        for (const FolderChoice& choice : choices_) {
            extendedSources_.push_back(core::ExtendedLengthPath(choice.source));
            extendedDestinations_.push_back(core::ExtendedLengthPath(choice.destination));
            networkDestinations_.push_back(IsNetworkPath(choice.destination));
        }
        clock_ = LoopProgressClock(::GetTickCount64());
        {
            CopyPool pool(SmallLaneCount(std::thread::hardware_concurrency()),
                          [this](const CopyJob& job, const CopyLane& lane) { RunJob(job, lane); });
            Dispatch(pool);
            pool.Finish();
        }
        if (stopped_.load()) throw StopRequested(StopMessage());
    }

    void Dispatch(CopyPool& pool) {
        // The files of one folder follow one another: the destination folder is read once.
        uint32_t listedFolder = CopyQueue::kNoFolder;
        DestinationListing listing;
        for (size_t index = 0; index < queue_.size(); ++index) {
            try {
                StopTest();
            } catch (const StopRequested&) {
                return;
            }
            const uint32_t folder = queue_.FolderOf(index);
            const uint32_t choice = queue_.ChoiceOf(folder);
            const FileStamp stamp = queue_.Stamp(index);
            bool copy = false;
            try {
                if (folder != listedFolder) {
                    listing.Load(queue_.JoinFolder(extendedDestinations_[choice], folder));
                    listedFolder = folder;
                }
                if (DecideFile(restoring_, overwrite_, listing.ExistingFile(queue_.Name(index)), stamp) ==
                    FileDecision::Skip) {
                    std::lock_guard lock(state_);
                    ++counts_.skipped;
                } else {
                    const std::wstring destinationFolder =
                        queue_.JoinFolder(choices_[choice].destination, folder);
                    if (!restoring_) CheckCopyFolder(folder, destinationFolder);
                    if (!listing.FolderExists()) {
                        core::CreateDirectories(destinationFolder);
                        listing.NoteFolderMade();
                    }
                    listing.NoteFile(queue_.Name(index), stamp);
                    copy = true;
                }
            } catch (...) {
                FileFailed(index, core::CurrentExceptionMessage());
            }
            if (copy)
                pool.Submit({index, true}, stamp.size >= kLargeFileBytes);
            else if (verify_)
                pool.Submit({index, false}, false);
            else
                FileDone(index, 0, false);
        }
    }

    // A lane's job: what it throws is counted against the file, never lost.
    void RunJob(const CopyJob& job, const CopyLane& lane) noexcept {
        try {
            if (job.copy) {
                CopyOne(job.file, lane);
                return;
            }
            if (lane.tokenError != 0) throw core::SystemError(lane.tokenError);
            const uint32_t choice = queue_.ChoiceOf(queue_.FolderOf(job.file));
            const std::wstring destinationExtended = queue_.JoinFile(extendedDestinations_[choice], job.file);
            if (core::IsRegularFile(destinationExtended))
                Verify(job.file, queue_.JoinFile(extendedSources_[choice], job.file), destinationExtended,
                       lane);
        } catch (...) {
            FileFailed(job.file, core::CurrentExceptionMessage());
        }
        try {
            if (!job.copy) FileDone(job.file, 0, false);
        } catch (...) {
            // Only the progress state's copy can fail here; the next report carries the counts.
        }
    }

    void CopyOne(size_t index, const CopyLane& lane) {
        const uint32_t folder = queue_.FolderOf(index);
        const uint32_t choice = queue_.ChoiceOf(folder);
        const FileStamp stamp = queue_.Stamp(index);
        const std::wstring source = queue_.JoinFile(choices_[choice].source, index);
        const std::wstring sourceExtended = queue_.JoinFile(extendedSources_[choice], index);
        const std::wstring destinationExtended = queue_.JoinFile(extendedDestinations_[choice], index);
        int64_t added = 0;
        bool copied = false;
        std::optional<core::Sha256> digest;
        try {
            if (lane.tokenError != 0) throw core::SystemError(lane.tokenError);
            StopTest();
            CopyRequest request;
            request.from = sourceExtended;
            request.temporary = core::JoinPath(queue_.JoinFolder(extendedDestinations_[choice], folder),
                                               TemporaryFileName(core::NewGuidText()));
            request.to = destinationExtended;
            request.folder = queue_.JoinFolder(choices_[choice].destination, folder);
            request.destination = lane.destination;
            request.replace = !restoring_ || overwrite_;
            request.networkDrive = networkDestinations_[choice];
            request.writeTicks = stamp.writeTicks;
            if (verify_) request.sourceDigest = &digest.emplace();
            ChunkHooks hooks;
            hooks.beforeWrite = [this] { StopTest(); };
            hooks.written = [&](uint32_t bytes) {
                // A file that grew since the analysis counts its analysed length, no more.
                const int64_t counted = std::min<int64_t>(bytes, std::max<int64_t>(stamp.size - added, 0));
                added += counted;
                std::lock_guard lock(state_);
                counts_.bytesDone += counted;
                if (clock_.Due(::GetTickCount64()))
                    Publish(core::ProgressPhase::Copy, counts_.bytesDone, counts_.totalBytes, source,
                            counts_.processed, queued_);
            };
            CopyThroughTemporary(request, lane.buffer, hooks);
            copied = true;
        } catch (const StopRequested&) {
            return; // the temporary file is gone; this file is neither counted nor verified
        } catch (...) {
            FileFailed(index, core::CurrentExceptionMessage());
        }
        if (verify_ && lane.tokenError == 0) {
            if (copied)
                CheckCopy(source, digest->Finish(), destinationExtended, lane);
            else if (core::IsRegularFile(destinationExtended))
                Verify(index, sourceExtended, destinationExtended, lane);
        }
        FileDone(index, added, copied);
    }

    // A file is finished: counted, its bytes complete, and progress published.
    void FileDone(size_t index, int64_t added, bool copied) {
        const FileStamp stamp = queue_.Stamp(index);
        const std::wstring source =
            queue_.JoinFile(choices_[queue_.ChoiceOf(queue_.FolderOf(index))].source, index);
        std::lock_guard lock(state_);
        ++counts_.processed;
        if (copied) {
            ++counts_.copied;
            counts_.bytesCopied += stamp.size;
        }
        if (added < stamp.size) counts_.bytesDone += stamp.size - added;
        Publish(core::ProgressPhase::Copy, counts_.bytesDone, counts_.totalBytes, source, counts_.processed,
                queued_);
    }

    void FileFailed(size_t index, const std::wstring& message) {
        const uint32_t choice = queue_.ChoiceOf(queue_.FolderOf(index));
        const std::wstring source = queue_.JoinFile(choices_[choice].source, index);
        const std::wstring failure =
            copy_text::Fill(copy_text::kCopyFailed, {{L"source", source}, {L"message", message}});
        const std::wstring line =
            copy_text::Fill(copy_text::kCopyFailedLog,
                            {{L"source", source},
                             {L"destination", queue_.JoinFile(choices_[choice].destination, index)},
                             {L"message", message}});
        std::lock_guard lock(state_);
        ++counts_.errors;
        failures_.push_back(failure);
        log_.TryLine(line);
    }

    void VerificationFailed(const std::wstring& source, const std::wstring& message) {
        const std::wstring failure =
            copy_text::Fill(copy_text::kVerificationFailed, {{L"source", source}, {L"message", message}});
        std::lock_guard lock(state_);
        ++counts_.errors;
        failures_.push_back(failure);
    }

    // A file copied by this run: the digest taken of the source while it was copied against the
    // copy as the destination now holds it, read back from there.
    void CheckCopy(const std::wstring& source, const core::Sha256Digest& sourceDigest,
                   const std::wstring& destinationExtended, const CopyLane& lane) {
        try {
            if (FileDigest(destinationExtended, lane.buffer, kReadBack) != sourceDigest)
                throw core::Error(copy_text::kDigestsDiffer);
        } catch (...) {
            VerificationFailed(source, core::CurrentExceptionMessage());
        }
    }

    // A file this run did not copy: both files read.
    void Verify(size_t index, const std::wstring& sourceExtended, const std::wstring& destinationExtended,
                const CopyLane& lane) {
        try {
            if (FileDigest(sourceExtended, lane.buffer) != FileDigest(destinationExtended, lane.buffer))
                throw core::Error(copy_text::kDigestsDiffer);
        } catch (...) {
            VerificationFailed(
                queue_.JoinFile(choices_[queue_.ChoiceOf(queue_.FolderOf(index))].source, index),
                core::CurrentExceptionMessage());
        }
    }

    PrintersOutcome RunPrintersStep() {
        Publish(core::ProgressPhase::Printers, counts_.totalBytes, counts_.totalBytes,
                copy_text::kPrintersStart, counts_.processed, static_cast<int64_t>(queue_.size()));
        progress_.Flush();
        try {
            if (!environment_.printers) throw core::Error(L"Étape des imprimantes absente.");
            // The one step that needs administrator rights.
            const core::ActingAs ownRights = core::UserRights::ActWithOwnRights();
            environment_.printers(restoring_, p_.target, log_);
            return PrintersOutcome::Succeeded;
        } catch (...) {
            ++counts_.errors;
            const std::wstring failure =
                copy_text::Fill(copy_text::kPrintersFailed, {{L"message", core::CurrentExceptionMessage()}});
            failures_.push_back(failure);
            LogFailure(failure);
            return PrintersOutcome::Failed;
        }
    }

    const core::WorkerRequest& p_;
    const FilesCopyEnvironment& environment_;
    const bool restoring_;
    const bool overwrite_;
    const bool verify_;
    std::vector<FolderChoice> choices_;
    CopyQueue queue_;
    RunCounts counts_;
    std::vector<std::wstring> failures_;
    core::LogFile log_;
    ProgressPublisher progress_;
    uint32_t checkedFolder_ = CopyQueue::kNoFolder;
    std::wstring folderRefusal_;
    // Set before the lanes start, read by them.
    int64_t queued_ = 0;
    std::vector<std::wstring> extendedSources_, extendedDestinations_;
    std::vector<bool> networkDestinations_;
    // What the lanes share.
    core::SlimLock state_; // counts_, failures_, the log's lines, clock_, the order of progress states
    LoopProgressClock clock_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<uint64_t> lastStopTest_{0}; // the first test always looks
    std::wstring stopMessage_;
};

} // namespace

int InvokeFilesCopyWorker(const core::WorkerRequest& parameters,
                          const FilesCopyEnvironment& environment) noexcept {
    core::Record start =
        core::WorkerStartRecord(parameters.action, parameters, core::StartKeys::ActionLogTarget);
    start["Count"] = 0;
    start["Skipped"] = 0;
    const core::UserRights& rights = *environment.rights;
    return core::RunWorker(
        parameters, start,
        [&](const core::WorkerRequest&, core::Record& record) {
            // The whole run, its log and progress included, with the user's rights; the printers
            // step alone takes the worker's own back.
            const core::ActingAs asUser = rights.ActAsUser();
            FilesCopyRun run(parameters, environment);
            try {
                run.Execute(record);
            } catch (...) {
                record["Count"] = run.counts().copied;
                record["Skipped"] = run.counts().skipped;
                run.LogFailure(core::CurrentExceptionMessage());
                throw;
            }
            record["Count"] = run.counts().copied;
            record["Skipped"] = run.counts().skipped;
        },
        rights);
}

} // namespace orvane::personal
