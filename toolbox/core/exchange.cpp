/*
 * Names and writes the files that the window and its workers use to talk to each other. Result,
 * progress and stop paths carry the job id, which ties one job's files together; a stop is
 * signalled by a file's mere existence. Stop files and receipts are written on a best-effort
 * basis: a failure is swallowed, so it cannot end the work around it.
 */
#include "core/exchange.h"

#include <windows.h>
#include <objbase.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::core {

std::wstring OrvaneDataFolder() {
    // Unverified, so the path is returned even if the folder does not exist on disk.
    return JoinPath(KnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY), L"Orvane");
}

std::wstring OrvaneLogFolder() {
    return JoinPath(OrvaneDataFolder(), L"Logs");
}

std::wstring NewJobId(const Instant& instant) {
    // The GUID digits tell apart jobs started within the same second.
    return NameStamp(instant) + L"_" + NewGuidText().substr(0, 7);
}

JobFiles JobFilesFor(Mode kind, std::wstring_view id, std::wstring_view target, std::wstring_view tempFolder,
                     std::wstring_view logFolder) {
    const std::wstring suffix(id);
    JobFiles files;
    files.result = JoinPath(tempFolder, L"Orvane_Result_" + suffix + L".json");
    files.progress = JoinPath(tempFolder, L"Orvane_Progress_" + suffix + L".json");
    files.stop = JoinPath(tempFolder, L"Orvane_Stop_" + suffix + L".flag");
    // A backup's log stays with the data it describes, under one fixed name per target; other
    // kinds get a log of their own per id.
    files.log =
        kind == Mode::Backup
            ? JoinPath(target, L"_Journal_Sauvegarde.txt")
            : JoinPath(logFolder, L"Orvane_" + std::wstring(ModeName(kind)) + L"_" + suffix + L".log");
    return files;
}

std::wstring TempExchangePath(std::wstring_view prefix, std::wstring_view extension) {
    return JoinPath(TempFolder(), std::wstring(prefix) + L"_" + NewGuidText() + std::wstring(extension));
}

void TestOrvaneCancel(const std::wstring& stopPath) {
    // An empty path means the job cannot be stopped this way.
    if (!stopPath.empty() && PathExists(stopPath)) throw Error(kCancelledMessage);
}

void WriteStopFile(const std::wstring& stopPath) noexcept {
    try {
        WriteWholeFile(stopPath, "STOP");
    } catch (...) {
    }
}

std::string ReceiptBytes(std::wstring_view category, bool success, bool verified, std::wstring_view notice,
                         std::wstring_view computer, const Instant& now) {
    Record receipt;
    receipt["Category"] = WideToUtf8(category);
    receipt["Success"] = success;
    receipt["Verified"] = verified;
    receipt["Date"] = IsoLocal(now);
    receipt["Notice"] = WideToUtf8(notice);
    receipt["Computer"] = WideToUtf8(computer);
    return RecordBytes(receipt);
}

void SaveOrvaneReceipt(const HeldFolder& folder, std::wstring_view category, bool success, bool verified,
                       std::wstring_view notice) noexcept {
    // The text is built inside the try as well: an exception leaving a noexcept function would end
    // the process.
    try {
        const std::wstring name = std::wstring(category) + L".json";
        const std::string bytes =
            ReceiptBytes(category, success, verified, notice, EnvironmentVariable(L"COMPUTERNAME"), Now());
        folder.Folder(kReceiptFolder, ChildFolder::OpenOrCreate).Write(name, bytes, name + L".partial");
    } catch (...) {
    }
}

void SaveOrvaneReceipt(const std::wstring& folder, std::wstring_view category, bool success, bool verified,
                       std::wstring_view notice) noexcept {
    try {
        CreateDirectories(folder);
        SaveOrvaneReceipt(HeldFolder::Open(folder), category, success, verified, notice);
    } catch (...) {
    }
}

} // namespace orvane::core
