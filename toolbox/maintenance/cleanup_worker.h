// The worker mode Cleanup: files last written more than 7 days ago in two folders, the
// temporary folder of the window's user and the Windows temporary folder, and nothing else.
// Folders are never deleted, a drive root is never cleaned, the walk never enters a junction
// or a symbolic link, and a file in use is left where it is.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/timestamps.h"

namespace orvane::maintenance {

// ---- decisions ----------------------------------------------------------------------------------

// Exactly 7 × 24 hours, in FILETIME units.
inline constexpr uint64_t kCleanupAgeTicks = 7ull * 24 * 3600 * 10'000'000;

// The locations, in order: the target, then {windows folder}\Temp; the second is dropped when
// it names the same folder as the first (same text once trailing separators are left out,
// without regard to case), so that one folder is never walked twice.
std::vector<std::wstring> CleanupLocations(std::wstring_view target, std::wstring_view windowsFolder);

// A location's root: its full path without trailing separators, plus one separator.
std::wstring CleanupRoot(std::wstring_view fullPath);

// True when a root is only a drive ("C:\") or a share ("\\server\share\"): such a root is
// never cleaned.
bool IsDriveRoot(std::wstring_view root);

enum class FileVerdict {
    Recent, // written at or after the cut-off: left, not counted
    Skip,   // old but not ours to delete (a link, or outside the root): left, Skipped + 1
    Delete, // old: deleted (Skipped + 1 when that fails)
};

// The walk's decision for one file, in this order: recent, a reparse point, outside the root
// (ordinal, without regard to case), else delete.
FileVerdict DecideCleanupFile(uint64_t lastWriteTicks, uint64_t cutoffTicks, bool reparsePoint,
                              std::wstring_view fullPath, std::wstring_view root);

// True when a file's final path (what the system reports for the open file) lies below the
// location's final path; both in any form core::ComparablePath accepts, letter case ignored.
bool IsInsideFinalRoot(std::wstring_view fileFinal, std::wstring_view rootFinal);

// Bytes / 1048576 rounded to one decimal (halves away from zero), with a dot and without a
// zero decimal: "0", "3", "12.5".
std::wstring MegabytesText(uint64_t bytes);

// "{count} fichiers temporaires de plus de 7 jours supprimés. Espace récupéré : {megabytes} Mo.
// Fichiers ignorés : {skipped}."
std::wstring CleanupMessage(int64_t count, uint64_t bytes, int64_t skipped);

// The four lines of the log.
std::wstring CleanupLogText(const core::Instant& now, std::wstring_view message,
                            const std::vector<std::wstring>& locations);

// ---- the walk -----------------------------------------------------------------------------------

struct CleanupTally {
    int64_t count = 0;
    int64_t skipped = 0;
    uint64_t bytes = 0;
};

// Walks one location (a folder's full path) and deletes its old files, adding to the tally. A
// location that is not an existing folder named by an absolute path, or that is a drive root, is
// passed over. Returns true when the
// location was cleaned (walked).
bool CleanLocation(const std::wstring& location, uint64_t cutoffTicks, CleanupTally& tally);

// ---- the worker -----------------------------------------------------------------------------------

// What tests replace: the rights, the Windows folder (the system's, never %WINDIR%: the worker
// runs elevated) and the clock.
struct CleanupSystem {
    std::function<bool()> isAdmin;
    std::function<std::wstring()> windowsFolder;
    std::function<core::Instant()> now;
};

CleanupSystem SystemCleanup();

// Invoke-CleanupWorker: -Target is the user's temporary folder, -LogPath the log. Writes the
// result record (Success, Action, Message, Count, Skipped, Bytes, Log); returns 0 or 1.
int InvokeCleanupWorker(const core::WorkerRequest& parameters);
int RunCleanupWorker(const core::WorkerRequest& parameters, const CleanupSystem& system);

} // namespace orvane::maintenance
