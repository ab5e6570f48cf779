#include "personal/files_worker.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/user_rights.h"
#include "core/worker.h"
#include "core/write_target.h"
#include "destination/folder_name.h"
#include "personal/copy_analysis.h"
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

// Where the printers step of a backup writes its archive, inside the PC folder.
constexpr wchar_t kPrintersFolder[] = L"Imprimantes";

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

    void StopTest() {
        try {
            core::TestOrvaneCancel(p_.stopPath);
        } catch (const core::Error& error) {
            throw StopRequested(error.message());
        }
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

    void Copy() {
        const int64_t queued = static_cast<int64_t>(queue_.size());
        Publish(core::ProgressPhase::Copy, 0, counts_.totalBytes, copy_text::kCopyStart, 0, queued);

        // The one copy buffer of the run.
        const auto buffer = std::make_unique<std::byte[]>(kCopyBufferSize);
        const std::span<std::byte> chunk(buffer.get(), kCopyBufferSize);
        std::vector<std::wstring> extendedSources, extendedDestinations;
        std::vector<bool> networkDestinations;
        for (const FolderChoice& choice : choices_) {
            extendedSources.push_back(core::ExtendedLengthPath(choice.source));
            extendedDestinations.push_back(core::ExtendedLengthPath(choice.destination));
            networkDestinations.push_back(IsNetworkPath(choice.destination));
        }
        LoopProgressClock clock(::GetTickCount64());
        // The files of one folder follow one another: the destination folder is read once.
        uint32_t listedFolder = CopyQueue::kNoFolder;
        DestinationListing listing;

        for (size_t index = 0; index < queue_.size(); ++index) {
            StopTest();
            ++counts_.processed;
            const uint32_t folder = queue_.FolderOf(index);
            const uint32_t choice = queue_.ChoiceOf(folder);
            const FileStamp stamp = queue_.Stamp(index);
            const std::wstring source = queue_.JoinFile(choices_[choice].source, index);
            const std::wstring sourceExtended = queue_.JoinFile(extendedSources[choice], index);
            const std::wstring destinationExtended = queue_.JoinFile(extendedDestinations[choice], index);
            int64_t added = 0;

            try {
                if (folder != listedFolder) {
                    listing.Load(queue_.JoinFolder(extendedDestinations[choice], folder));
                    listedFolder = folder;
                }
                if (DecideFile(restoring_, overwrite_, listing.ExistingFile(queue_.Name(index)), stamp) ==
                    FileDecision::Skip) {
                    ++counts_.skipped;
                } else {
                    const std::wstring destinationFolder =
                        queue_.JoinFolder(choices_[choice].destination, folder);
                    if (!restoring_) CheckCopyFolder(folder, destinationFolder);
                    if (!listing.FolderExists()) {
                        core::CreateDirectories(destinationFolder);
                        listing.NoteFolderMade();
                    }
                    CopyRequest request;
                    request.from = sourceExtended;
                    request.temporary =
                        core::JoinPath(queue_.JoinFolder(extendedDestinations[choice], folder),
                                       TemporaryFileName(core::NewGuidText()));
                    request.to = destinationExtended;
                    request.folder = destinationFolder;
                    request.replace = !restoring_ || overwrite_;
                    request.flushBeforeRename = networkDestinations[choice];
                    request.writeTicks = stamp.writeTicks;
                    ChunkHooks hooks;
                    hooks.beforeWrite = [this] { StopTest(); };
                    hooks.written = [&](uint32_t bytes) {
                        added += bytes;
                        counts_.bytesDone += bytes;
                        if (clock.Due(::GetTickCount64()))
                            Publish(core::ProgressPhase::Copy, counts_.bytesDone, counts_.totalBytes, source,
                                    counts_.processed, queued);
                    };
                    CopyThroughTemporary(request, chunk, hooks);
                    listing.NoteFile(queue_.Name(index), stamp);
                    ++counts_.copied;
                    counts_.bytesCopied += stamp.size;
                }
            } catch (const StopRequested&) {
                throw; // the temporary file is gone; this file is neither counted nor verified
            } catch (...) {
                const std::wstring message = core::CurrentExceptionMessage();
                ++counts_.errors;
                failures_.push_back(
                    copy_text::Fill(copy_text::kCopyFailed, {{L"source", source}, {L"message", message}}));
                log_.TryLine(
                    copy_text::Fill(copy_text::kCopyFailedLog,
                                    {{L"source", source},
                                     {L"destination", queue_.JoinFile(choices_[choice].destination, index)},
                                     {L"message", message}}));
            }

            if (added < stamp.size) counts_.bytesDone += stamp.size - added;
            if (verify_ && core::IsRegularFile(destinationExtended))
                Verify(source, sourceExtended, destinationExtended, chunk);
            Publish(core::ProgressPhase::Copy, counts_.bytesDone, counts_.totalBytes, source,
                    counts_.processed, queued);
        }
    }

    void Verify(const std::wstring& source, const std::wstring& sourceExtended,
                const std::wstring& destinationExtended, std::span<std::byte> buffer) {
        try {
            if (FileDigest(sourceExtended, buffer) != FileDigest(destinationExtended, buffer))
                throw core::Error(copy_text::kDigestsDiffer);
        } catch (...) {
            ++counts_.errors;
            failures_.push_back(
                copy_text::Fill(copy_text::kVerificationFailed,
                                {{L"source", source}, {L"message", core::CurrentExceptionMessage()}}));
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
