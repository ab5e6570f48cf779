/*
 * Saves the Bookmarks files of the chosen browsers into a backup tree or puts them back, one
 * browser after another, and reports the run as a log line and a result record. RunBrowserWorker
 * checks the target, gets its environment, resolves the selection and passes one BrowserRun
 * through the browsers, where the count and the warnings gather. A missing folder or missing
 * favourites adds a warning and the run goes on; an exception ends the run, and its message takes
 * the place of the summary. Either way the log is attempted before the outcome goes into the
 * record.
 */
#include "personal/browser_worker.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <vector>

#include "core/digest.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/modes.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/unique_handle.h"
#include "core/worker.h"
#include "personal/browser_rules.h"

namespace orvane::personal {

namespace {

// The tally shared by the browsers of one run. RunBrowserWorker holds it outside its try block, so
// profiles finished before an exception still count in the record.
struct BrowserRun {
    int count = 0;
    std::vector<std::wstring> warnings;
};

// The folders directly inside `folder`, in listing order; hidden ones are left out. Throws
// core::Error when the folder cannot be listed.
std::vector<std::wstring> VisibleFolders(const std::wstring& folder) {
    std::vector<std::wstring> names;
    const DWORD error = core::ForEachEntry(folder, [&](const core::FolderEntry& entry) {
        if (entry.IsFolder() && !(entry.attributes & FILE_ATTRIBUTE_HIDDEN)) names.emplace_back(entry.name);
        return true;
    });
    if (error != ERROR_SUCCESS) core::ThrowFileError(L"lister", folder, error);
    return names;
}

// Copies a file over `to`, waiting out a brief hold by another program (the browser writing
// its favourites).
void CopyReplacing(const std::wstring& from, const std::wstring& to) {
    const std::wstring source = core::ExtendedLengthPath(from), target = core::ExtendedLengthPath(to);
    const DWORD error =
        core::RetryWhileShared([&] { return ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE; });
    if (error != ERROR_SUCCESS) core::ThrowFileError(L"copier", from, error);
}

// Both paths must be on one volume: without MOVEFILE_COPY_ALLOWED a move across volumes fails
// instead of turning into a copy. BackupBrowser meets this by putting the partial file beside the
// final one.
void MoveReplacing(const std::wstring& from, const std::wstring& to) {
    const std::wstring source = core::ExtendedLengthPath(from), target = core::ExtendedLengthPath(to);
    const DWORD error = core::RetryWhileShared(
        [&] { return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; },
        core::kReplaceHold);
    if (error != ERROR_SUCCESS) core::ThrowFileError(L"remplacer", to, error);
}

// Each profile is copied to a partial file, compared by hash, then renamed, so an earlier backup
// stays in place until the new copy has proved equal. An exception leaves the profiles already
// moved into place, but no receipt is written for this browser.
void BackupBrowser(const BrowserSpec& browser, const std::wstring& target, BrowserRun& run) {
    if (!core::IsDirectory(browser.userData)) {
        run.warnings.push_back(BrowserAbsentWarning(browser.name));
        return;
    }
    std::vector<std::wstring> profiles;
    try {
        profiles = VisibleFolders(browser.userData);
    } catch (const core::Error&) {
        // An unreadable user data folder is a browser without favourites to save.
    }
    const std::wstring backupFolder = core::JoinPath(core::JoinPath(target, kBrowsersFolder), browser.name);
    int saved = 0;
    for (const std::wstring& profile : profiles) {
        // "Default" and "Profile 2" go on from here; a folder such as "Guest Profile" drops out.
        if (!IsSavedProfileName(profile)) continue;
        const std::wstring source = core::JoinPath(core::JoinPath(browser.userData, profile), kBookmarksFile);
        if (!core::IsRegularFile(source)) continue;
        const std::wstring folder = core::JoinPath(backupFolder, profile);
        core::CreateDirectories(folder);
        const std::wstring backup = core::JoinPath(folder, kBookmarksFile);
        const std::wstring partial = backup + kPartialSuffix;
        CopyReplacing(source, partial);
        // The source is read a second time, so favourites that change between the copy and this
        // check also end in the exception. The partial file then stays on disk, and a later backup
        // of the profile copies over it.
        if (core::FileSha256(source) != core::FileSha256(partial))
            throw core::Error(VerificationFailedMessage(browser.name));
        MoveReplacing(partial, backup);
        ++saved;
        ++run.count;
    }
    // Also reached when the listing failed, since the list of profiles is then empty.
    if (saved == 0) {
        run.warnings.push_back(NoBookmarksWarning(browser.name));
        return;
    }
    core::SaveOrvaneReceipt(target, BrowserReceiptCategory(browser.name), true, true,
                            BrowserReceiptNotice(saved));
}

// Takes the visible profile folders of the backup that hold a favourites file, without the name
// test used when saving.
void RestoreBrowser(const BrowserSpec& browser, const std::wstring& target,
                    const BrowserEnvironment& environment, BrowserRun& run) {
    const std::wstring backupFolder = core::JoinPath(core::JoinPath(target, kBrowsersFolder), browser.name);
    if (!core::IsDirectory(backupFolder)) {
        run.warnings.push_back(NoBackupWarning(browser.name));
        return;
    }
    // Checked before the first write, because a running browser could write the favourites it
    // holds in memory over the restored ones. The exception also ends the run for the browsers
    // after this one.
    if (environment.isRunning(browser.processName)) throw core::Error(BrowserRunningMessage(browser.name));
    for (const std::wstring& profile : VisibleFolders(backupFolder)) {
        const std::wstring saved = core::JoinPath(core::JoinPath(backupFolder, profile), kBookmarksFile);
        if (!core::IsRegularFile(saved)) continue;
        const std::wstring folder = core::JoinPath(browser.userData, profile);
        core::CreateDirectories(folder);
        const std::wstring current = core::JoinPath(folder, kBookmarksFile);
        // The order matters: if the safety copy fails, its exception leaves the current favourites
        // as they were. A profile without favourites has nothing to keep.
        if (core::PathExists(current))
            CopyReplacing(current, current + kSafetyCopyInfix + environment.stamp());
        CopyReplacing(saved, current);
        ++run.count;
    }
}

// The whole content of the log: the summary as one line, replacing the file. A log that cannot
// be written does not change the outcome.
void WriteBrowserLog(const std::wstring& logPath, const std::wstring& summary) noexcept {
    if (core::IsBlank(logPath)) return;
    try {
        core::WriteWholeFile(logPath, core::LogLineBytes(summary, true));
    } catch (...) {
    }
}

} // namespace

BrowserEnvironment SystemBrowserEnvironment() {
    // KF_FLAG_DONT_VERIFY gives the path without checking that the folder exists.
    return BrowserEnvironment{
        core::KnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY),
        [](std::wstring_view processName) { return IsProcessRunning(processName); },
        [] { return core::LogNameStamp(core::Now()); },
    };
}

bool IsProcessRunning(std::wstring_view processName) {
    core::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) throw core::SystemError(::GetLastError());
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry))
        if (ProcessNameMatches(entry.szExeFile, processName)) return true;
    // The loop ends on a failed call as well as at the end of the list. Only ERROR_NO_MORE_FILES
    // means that the whole list was seen; another error must not pass for "not running".
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) throw core::SystemError(error);
    return false;
}

int InvokeOrvaneBrowserWorker(const core::WorkerRequest& parameters) {
    return RunBrowserWorker(parameters, SystemBrowserEnvironment);
}

int RunBrowserWorker(const core::WorkerRequest& parameters,
                     const std::function<BrowserEnvironment()>& makeEnvironment) {
    core::Record start =
        core::WorkerStartRecord(parameters.action, parameters, core::StartKeys::ActionLogTarget);
    start["Count"] = 0;
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        BrowserRun run;
        std::wstring summary;
        bool success = false;
        try {
            if (core::IsBlank(p.target)) throw core::Error(kNoTargetMessage);
            const BrowserEnvironment environment = makeEnvironment();
            const auto browsers =
                ChosenBrowsers(p.selections, GetOrvaneBrowserSpec(environment.localAppData));
            for (const BrowserSpec& browser : browsers) {
                // Tested before each browser, not between the profiles of one.
                core::TestOrvaneCancel(p.stopPath);
                if (p.action == core::Mode::BrowserRestore)
                    RestoreBrowser(browser, p.target, environment, run);
                else
                    BackupBrowser(browser, p.target, run);
            }
            summary = BrowserSummary(run.count, run.warnings);
            // One warning is enough to fail the run: with two Chrome profiles saved and Brave
            // absent, Count is 2 but success stays false.
            success = run.warnings.empty();
        } catch (...) {
            summary = core::CurrentExceptionMessage();
        }
        WriteBrowserLog(p.logPath, summary);
        core::SetWorkerOutcome(record, success, summary);
        record["Count"] = run.count;
    });
}

} // namespace orvane::personal
