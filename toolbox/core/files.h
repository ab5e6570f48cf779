// File system helpers. Paths are never held in fixed MAX_PATH buffers; walks and
// removals use the extended-length form so paths past 260 characters work.
#pragma once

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
