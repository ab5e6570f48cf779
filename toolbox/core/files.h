// File system helpers. Paths are never held in fixed MAX_PATH buffers; walks and
// removals use the extended-length form so paths past 260 characters work.
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/unique_handle.h"

namespace orvane::core {

// '\' or '/': the system takes either between the parts of a path.
bool IsPathSeparator(wchar_t c) noexcept;

// What follows the last separator of a path (a file or folder name); the whole path when it
// has no separator.
std::wstring_view LastPathComponent(std::wstring_view path) noexcept;

// What comes before the last separator of a path (the folder that holds it); empty when the
// path has no separator.
std::wstring_view ParentPath(std::wstring_view path) noexcept;

// dir + '\' + name, without doubling a separator already at the end of dir.
std::wstring JoinPath(std::wstring_view dir, std::wstring_view name);

// "\\?\C:\..." or "\\?\UNC\server\share\..." for an absolute path; other paths unchanged.
std::wstring ExtendedLengthPath(std::wstring_view path);

// The absolute form of a path (GetFullPathNameW); the path itself when that fails.
std::wstring FullPath(std::wstring_view path);

// The drive or share an absolute path lies on, with its final separator ("E:\", or
// "\\server\share\"); empty for other forms.
std::wstring PathRoot(std::wstring_view path);

// One entry of a folder, as a listing gives it.
struct FolderEntry {
    std::wstring_view name;
    DWORD attributes = 0;
    DWORD reparseTag = 0; // IO_REPARSE_TAG_* for a reparse point; 0 for other entries
    uint64_t size = 0;
    FILETIME lastWrite{};

    bool IsFolder() const noexcept { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // A link, a junction, a mount point, a placeholder of a cloud file ...
    bool IsReparsePoint() const noexcept { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// Calls `visit` for each entry directly inside `folder`, "." and ".." left out, in the system's
// order, until it returns false. The folder is listed through its extended-length form, so
// paths past 260 characters work. Returns ERROR_SUCCESS when every entry was visited or `visit`
// stopped the listing; otherwise the system's error, the entries visited before it standing:
// ERROR_FILE_NOT_FOUND for a folder that holds no entry at all, ERROR_PATH_NOT_FOUND,
// ERROR_DIRECTORY, ERROR_ACCESS_DENIED ... With a `pattern` ("*" and "?" as the system reads
// them; it may also match an entry's short name), only the entries it matches are visited.
DWORD ForEachEntry(const std::wstring& folder, const std::function<bool(const FolderEntry&)>& visit,
                   std::wstring_view pattern = L"*");

// What a walk does after an entry: go on (entering the entry when it is a folder), go on
// without entering it, or end the walk.
enum class WalkStep { Continue, Skip, Stop };

struct WalkOptions {
    // Folder links and junctions are reported; they are entered only when this is set (what
    // they lead to may lie outside the tree, or above it).
    bool followReparsePoints = false;
};

// Walks the tree below `root`: `visit` sees each entry with the folder that holds it (`root`
// as given, then root + '\' + names). A folder's sub-folders are entered after the folder
// has been listed, the last found first; a sub-folder that cannot be listed is passed over.
// Returns the error of listing `root` itself, as ForEachEntry does (ERROR_SUCCESS also when
// `visit` ended the walk).
DWORD WalkTree(const std::wstring& root,
               const std::function<WalkStep(const std::wstring& folder, const FolderEntry& entry)>& visit,
               const WalkOptions& options = {});

// Any kind of file system entry counts.
bool PathExists(const std::wstring& path) noexcept;

// A folder (or a drive root) / a file that is not a folder.
bool IsDirectory(const std::wstring& path) noexcept;
bool IsRegularFile(const std::wstring& path) noexcept;

// Creates a folder and its missing parents. Throws Error("créer {path} : {system text}").
void CreateDirectories(const std::wstring& path);

// Removes a folder with everything in it, or a file. Returns false when something
// remained; never throws.
bool RemoveTree(const std::wstring& path) noexcept;

// Deletes a file if there is one: a read-only file too, a long path too (the extended-length
// form is used). An empty path, a missing file and a folder are left alone; a failure is
// ignored. For clean-ups that must not throw.
void DeleteIfPresent(const std::wstring& path) noexcept;

// How long to wait for another program (an indexer, a virus scanner, a reader of the file)
// that holds a file for a moment. A sharing violation is always waited out; the other
// errors only where the caller knows they can be passing.
struct ShareRetry {
    int attempts = 10;         // calls at most, the first included
    DWORD firstWaitMs = 20;    // the wait after the first failed call, doubled after each next one...
    DWORD longestWaitMs = 20;  // ...up to this
    DWORD givingUpMs = 0;      // when not 0: no further call once this long has passed since the first
    bool lockViolation = true; // ERROR_LOCK_VIOLATION: part of the file is locked
    bool accessDenied = false; // ERROR_ACCESS_DENIED: also what replacing a file that a reader
                               // holds open, or that is being deleted, reports
};

// For appends and copies: ten calls 20 ms apart, on sharing and lock violations.
inline constexpr ShareRetry kBriefHold{};
// For replacing a file by a move, on sharing violations and access denied: about a second in
// all, tried again every millisecond or so, so that a reader polling the file (the window
// reading a worker's progress) cannot keep the replacement out for the whole second.
inline constexpr ShareRetry kReplaceHold{.attempts = 1000,
                                         .firstWaitMs = 1,
                                         .longestWaitMs = 1,
                                         .givingUpMs = 1000,
                                         .lockViolation = false,
                                         .accessDenied = true};

// True when `retry` waits out this error code.
bool WaitsOut(DWORD error, const ShareRetry& retry) noexcept;

// Calls `attempt` until it returns true, or until it fails with an error that `retry` does
// not wait out, or until `retry.attempts` calls have failed or `retry.givingUpMs` passed. `attempt` returns
// false with the reason in GetLastError(). Returns ERROR_SUCCESS when a call succeeded, else the last error.
DWORD RetryWhileShared(const std::function<bool()>& attempt, const ShareRetry& retry = kBriefHold);

// Calls a system function that writes text into a buffer of `size` characters and returns the
// length it wrote (terminating null excluded); when the buffer is too small, it returns the size
// it needs, or fills the buffer and returns its size (GetModuleFileNameW); 0 on failure. The
// buffer grows until the text fits. Returns the text; empty on failure, with the system's
// reason still in GetLastError().
std::wstring GrowingBuffer(const std::function<DWORD(wchar_t* buffer, DWORD size)>& fill,
                           size_t firstSize = MAX_PATH);

// The whole content of a file. Throws Error("lire {path} : {system text}").
std::string ReadWholeFile(const std::wstring& path);

// Opens a file to write it, creating it when missing, without following a link in the last
// component of its path: the entry itself is opened (FILE_FLAG_OPEN_REPARSE_POINT) and refused
// when it is a reparse point, a folder, or a file with more than one name (a hard link would
// carry the writes into another file). Nothing is written or truncated before these checks.
// `access` is added to the reading of the file's attributes; `share` is the sharing mode.
// Sharing violations are waited out briefly. Throws Error("écrire {path} : {reason}").
UniqueHandle OpenOwnFile(const std::wstring& path, DWORD access, DWORD share);

// Creates or replaces a small file with the given bytes, through OpenOwnFile. Throws on failure.
void WriteWholeFile(const std::wstring& path, std::string_view bytes);

// The bytes of one log line: UTF-8 and CR LF, after a byte-order mark when the log is empty.
std::string LogLineBytes(std::wstring_view line, bool logIsEmpty);

// Writes one line's bytes (LogLineBytes) where an open log's handle stands (its end, for a
// handle that appends), the byte-order mark first when the log is empty. Throws Error("écrire {path} : ...").
void WriteLogLine(HANDLE log, const std::wstring& path, std::wstring_view line);

// Appends one line to a log file, creating it when missing, through OpenOwnFile. For the
// window's occasional lines; a worker keeps its log open (core::LogFile). Throws
// Error("écrire {path} : ...").
void AppendLogLine(const std::wstring& path, std::wstring_view line);

// The same, for failure paths: false when the line could not be written; never throws.
bool AppendUtf8Line(const std::wstring& path, std::wstring_view line) noexcept;

// Writes the bytes to `sidePath` (a fresh file: an entry already there, a link too, is removed
// first), then moves that file over `path` in one step, so a reader sees either the previous
// complete file or the new one; the move replaces a link at `path` itself, never what it points at. Throws on
// failure (the side file is then removed).
void ReplaceThroughSideFile(const std::wstring& path, const std::wstring& sidePath, std::string_view bytes);

// A known folder of the current user or of the system: SHGetKnownFolderPath with `flags`
// (KF_FLAG_* values; 0 is KF_FLAG_DEFAULT, which checks that the folder exists), for the user of
// `token` when one is given. Throws Error("Dossier système introuvable : {system text}") when the
// system gives no path.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id, DWORD flags = 0, HANDLE token = nullptr);

// The user's temporary folder, as the system reports it, without a trailing separator.
std::wstring TempFolder();

// The system folder (System32): Windows tools are run from there by full path, never
// through a search that could find a file planted beside the program.
std::wstring SystemFolder();

// The folder that holds the running executable.
std::wstring ModuleDirectory();

// The value of an environment variable; empty when unset.
std::wstring EnvironmentVariable(const wchar_t* name);

} // namespace orvane::core
