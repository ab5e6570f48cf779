// File system helpers. Paths are never held in fixed MAX_PATH buffers; walks and
// removals use the extended-length form so paths past 260 characters work.
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <functional>
#include <string>
#include <string_view>

namespace orvane::core {

// dir + '\' + name, without doubling a separator already at the end of dir.
std::wstring JoinPath(std::wstring_view dir, std::wstring_view name);

// "\\?\C:\..." or "\\?\UNC\server\share\..." for an absolute path; other paths unchanged.
std::wstring ExtendedLengthPath(std::wstring_view path);

// The absolute form of a path (GetFullPathNameW); the path itself when that fails.
std::wstring FullPath(std::wstring_view path);

// The drive or share an absolute path lies on, with its final separator ("E:\", or
// "\\server\share\"); empty for other forms.
std::wstring PathRoot(std::wstring_view path);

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

// The whole content of a file. Throws Error("lire {path} : {system text}").
std::string ReadWholeFile(const std::wstring& path);

// Creates or replaces a small file with the given bytes. Throws on failure.
void WriteWholeFile(const std::wstring& path, std::string_view bytes);

// The bytes of one log line: UTF-8 and CR LF, after a byte-order mark when the log is empty.
std::string LogLineBytes(std::wstring_view line, bool logIsEmpty);

// Appends one line to a log file, creating it when missing. Throws Error("écrire {path} : ...").
void AppendLogLine(const std::wstring& path, std::wstring_view line);

// The same, for failure paths: false when the line could not be written; never throws.
bool AppendUtf8Line(const std::wstring& path, std::wstring_view line) noexcept;

// Writes the bytes to `sidePath`, then moves that file over `path` in one step, so a
// reader sees either the previous complete file or the new one. Throws on failure (the
// side file is then removed).
void ReplaceThroughSideFile(const std::wstring& path, const std::wstring& sidePath, std::string_view bytes);

// A known folder of the current user or of the system: SHGetKnownFolderPath with `flags`
// (KF_FLAG_* values; 0 is KF_FLAG_DEFAULT, which checks that the folder exists). Throws Error("Dossier
// système introuvable : {system text}") when the system gives no path.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id, DWORD flags = 0);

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
