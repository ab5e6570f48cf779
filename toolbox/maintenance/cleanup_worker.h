// The worker mode Cleanup: files last written more than 7 days ago in two folders, the
// temporary folder of the window's user and the Windows temporary folder, and nothing else.
// Folders are never deleted, a drive root is never cleaned, the walk never enters a junction
// or a symbolic link, and a file in use is left where it is.
//
// The worker runs with administrator rights, but its target comes from the user's side, which
// any program of the user can change. So the target is cleaned only when its final path lies
// inside the user's profile folder (as the system's profile list gives it, not the environment),
// and there only files the user could delete go. {Windows}\Temp is cleaned with the worker's
// own rights.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/timestamps.h"

namespace orvane::maintenance {

// ---- decisions ----------------------------------------------------------------------------------

// Exactly 7 × 24 hours, in FILETIME units.
inline constexpr uint64_t kCleanupAgeTicks = 7ull * 24 * 3600 * 10'000'000;

struct CleanupLocation {
    std::wstring path;
    // True for the target from the user's side: walked only inside the user's profile folder,
    // and only what the user could delete goes. False for {windows folder}\Temp.
    bool userRights = false;

    bool operator==(const CleanupLocation&) const = default;
};

// The locations, in order: the target, then {windows folder}\Temp; the second is dropped when
// it names the same folder as the first (same text once trailing separators are left out,
// without regard to case), so that one folder is never walked twice: the target is then the
// Windows temporary folder, cleaned as such.
std::vector<CleanupLocation> CleanupLocations(std::wstring_view target, std::wstring_view windowsFolder);

// A profile list's folder value with %SystemDrive%, %SystemRoot% and %windir% (any letter case)
// replaced from the system's own Windows folder; none when it holds any other variable, whose
// value would come from the environment.
std::optional<std::wstring> ExpandProfilePath(std::wstring_view value, std::wstring_view windowsFolder);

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

// Whether the user may delete an old file, asked with the file open (for DELETE and
// READ_CONTROL) once its final path is known to lie inside the location.
using DeletePermission = std::function<bool(HANDLE file, const std::wstring& path)>;

struct CleanupLimits {
    // Not empty: the location is walked only when its final path lies inside this folder's.
    std::wstring within;
    // Set: an old file it refuses is left, Skipped + 1.
    DeletePermission mayDelete;
};

// Walks one location (a folder's full path) and deletes its old files, adding to the tally. A
// location that is not an existing folder named by an absolute path, that is a drive root, or
// whose final path lies outside `limits.within`, is passed over. Returns true when the location
// was cleaned (walked).
bool CleanLocation(const std::wstring& location, uint64_t cutoffTicks, CleanupTally& tally,
                   const CleanupLimits& limits = {});

// ---- the user's side, from the system ------------------------------------------------------------

// The string form ("S-1-5-21-...") of the user this process runs as.
std::wstring ProcessUserSid();

// The profile folder the system lists for a user (ProfileImagePath under
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\{sid}, 64-bit view); empty
// when it lists none or the value cannot be expanded from the system alone.
std::wstring ProfileFolderOf(const std::wstring& sid, std::wstring_view windowsFolder);

// Whether the user this process runs for could delete the open file without administrator
// rights: AccessCheck, with the token the user has without elevation (the elevated token's
// linked token; this process's own token when it has none), for DELETE on the file or
// FILE_DELETE_CHILD on the folder that holds it. False when the check cannot be made.
bool UserMayDelete(HANDLE file, const std::wstring& path);

// ---- the worker -----------------------------------------------------------------------------------

// What tests replace: the rights, the Windows folder (the system's, never %WINDIR%: the worker
// runs elevated), the clock, the user's profile folder (empty when unknown: the target is then
// passed over) and the user's permission to delete a file of the target.
struct CleanupSystem {
    std::function<bool()> isAdmin;
    std::function<std::wstring()> windowsFolder;
    std::function<core::Instant()> now;
    std::function<std::wstring()> profileFolder;
    DeletePermission userMayDelete;
};

CleanupSystem SystemCleanup();

// Invoke-CleanupWorker: -Target is the user's temporary folder, -LogPath the log. Writes the
// result record (Success, Action, Message, Count, Skipped, Bytes, Log); returns 0 or 1.
int InvokeCleanupWorker(const core::WorkerRequest& parameters);
int RunCleanupWorker(const core::WorkerRequest& parameters, const CleanupSystem& system);

} // namespace orvane::maintenance
