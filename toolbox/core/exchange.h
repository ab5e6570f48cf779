// The files through which the window and its workers exchange results, progress, stop
// requests and receipts, and where they live. The result and progress records have modules of
// their own (core/result_record.h, core/progress_record.h).
#pragma once

#include <string>
#include <string_view>

#include "core/guid_names.h"
#include "core/held_folder.h"
#include "core/modes.h"
#include "core/records.h"
#include "core/timestamps.h"

namespace orvane::core {

// ---- places --------------------------------------------------------------------------

// %LOCALAPPDATA%\Orvane: what the toolbox remembers between runs.
std::wstring OrvaneDataFolder();

// %LOCALAPPDATA%\Orvane\Logs: start-up logs and worker logs.
std::wstring OrvaneLogFolder();

// ---- names ---------------------------------------------------------------------------

// yyyyMMdd_HHmmss (local), an underscore and the first 7 digits of a fresh GUID.
std::wstring NewJobId(const Instant& instant);

// The files of one job.
struct JobFiles {
    std::wstring result;   // %TEMP%\Orvane_Result_{id}.json
    std::wstring progress; // %TEMP%\Orvane_Progress_{id}.json
    std::wstring stop;     // %TEMP%\Orvane_Stop_{id}.flag
    std::wstring log;      // {target}\_Journal_Sauvegarde.txt for Backup, else Logs\Orvane_{kind}_{id}.log
};

JobFiles JobFilesFor(Mode kind, std::wstring_view id, std::wstring_view target, std::wstring_view tempFolder,
                     std::wstring_view logFolder);

// %TEMP%\{prefix}_{guid}{extension}: probe results (Orvane_Net, Orvane_PC, Orvane_Status,
// .json) and password files (Orvane_WiFiKey, Orvane_Key, .dat).
std::wstring TempExchangePath(std::wstring_view prefix, std::wstring_view extension);

// ---- stop ------------------------------------------------------------------------------

inline constexpr wchar_t kCancelledMessage[] = L"Opération annulée par l'utilisateur.";

// Throws Error(kCancelledMessage) when `stopPath` is not empty and a file exists there.
void TestOrvaneCancel(const std::wstring& stopPath);

// The window's stop request: "STOP", UTF-8 without byte-order mark. Never fails.
void WriteStopFile(const std::wstring& stopPath) noexcept;

// ---- receipts ----------------------------------------------------------------------------

inline constexpr wchar_t kReceiptFolder[] = L".Orvane-Controles";

std::string ReceiptBytes(std::wstring_view category, bool success, bool verified, std::wstring_view notice,
                         std::wstring_view computer, const Instant& now);

// Writes {folder}\.Orvane-Controles\{category}.json through "{category}.json.partial" and one
// rename, replacing an earlier receipt, relative to the held folder (a link planted under
// either name is replaced, never written through). Never fails.
void SaveOrvaneReceipt(const HeldFolder& folder, std::wstring_view category, bool success, bool verified,
                       std::wstring_view notice) noexcept;

// The same for a folder given by its path (made when missing), held for the write.
void SaveOrvaneReceipt(const std::wstring& folder, std::wstring_view category, bool success, bool verified,
                       std::wstring_view notice) noexcept;

} // namespace orvane::core
