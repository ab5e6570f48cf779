/*
 * Wraps the Win32 file calls behind path helpers, folder walks, whole-file reads and writes, log
 * appends and replacement by rename. Paths are given the extended-length form before they reach
 * the file calls, so that long ones work. Failures either throw Error with the system's text or
 * come back as a code, false or nothing. Writes by path open the file through OpenOwnFile, which
 * refuses links before a byte changes; ReplaceThroughSideFile builds on that and on
 * RetryWhileShared, which waits while another program holds a file.
 */
#include "core/files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "core/com.h"
#include "core/error.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::core {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";

constexpr wchar_t kLinkedFileText[] =
    L"le fichier est un lien (lien symbolique, jonction ou lien physique) : "
    L"écriture refusée.";

// Expects an extended-length path. A missing file counts as removed. The listing's own error is
// not looked at: whatever it left behind keeps the folder non-empty, and RemoveDirectoryW then
// fails.
bool RemoveTreeExtended(const std::wstring& path) noexcept {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ::DeleteFileW(path.c_str()) != FALSE;

    // A junction or symbolic link to a folder is removed itself; what it points at is left alone.
    bool complete = true;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        try {
            ForEachEntry(path, [&](const FolderEntry& entry) {
                // The recursive call stands before complete, so one entry that cannot be removed
                // does not stop its siblings from being tried.
                complete = RemoveTreeExtended(JoinPath(path, entry.name)) && complete;
                return true;
            });
        } catch (...) { // no memory for a path
            complete = false;
        }
    }
    return ::RemoveDirectoryW(path.c_str()) != FALSE && complete;
}

} // namespace

bool IsPathSeparator(wchar_t c) noexcept {
    return c == L'\\' || c == L'/';
}

std::wstring_view LastPathComponent(std::wstring_view path) noexcept {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

std::wstring_view ParentPath(std::wstring_view path) noexcept {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring_view::npos ? std::wstring_view() : path.substr(0, cut);
}

// Calls fill with ever larger buffers. It must return 0 on failure, the length without the
// terminator when the text fits, and the buffer's size or more when it does not. An empty result
// therefore means a failure or an empty text, and the last error is preserved for the caller.
std::wstring GrowingBuffer(const std::function<DWORD(wchar_t* buffer, DWORD size)>& fill, size_t firstSize) {
    std::wstring buffer(std::max<size_t>(firstSize, 1), L'\0');
    for (;;) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            const DWORD error = ::GetLastError();
            buffer.clear();
            ::SetLastError(error);
            return buffer;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // With 260 characters offered and 300 asked for, the next size is max(301, 520) = 520.
        // Doubling also covers calls that only report the truncated size, as GetModuleFileNameW
        // does.
        buffer.resize(std::max<size_t>(static_cast<size_t>(length) + 1, buffer.size() * 2));
    }
}

// Returns ERROR_SUCCESS both after a full listing and when visit asks to stop by returning false;
// other codes come from the listing itself.
DWORD ForEachEntry(const std::wstring& folder, const std::function<bool(const FolderEntry&)>& visit,
                   std::wstring_view pattern) {
    WIN32_FIND_DATAW data;
    const UniqueFind find(::FindFirstFileExW(ExtendedLengthPath(JoinPath(folder, pattern)).c_str(),
                                             FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return ::GetLastError();
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        entry.name = name;
        entry.attributes = data.dwFileAttributes;
        // The listing gives a reparse point's tag in the first reserved field.
        entry.reparseTag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
        entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entry.lastWrite = data.ftLastWriteTime;
        if (!visit(entry)) return ERROR_SUCCESS;
    } while (::FindNextFileW(find.get(), &data));
    const DWORD error = ::GetLastError();
    return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
}

// Walks with an explicit stack instead of recursion, so depth costs heap rather than call stack. A
// folder's entries are all visited before the walk enters a subfolder, and the subfolder pushed
// last is listed first. Only the root's listing error is returned; one from a subfolder is dropped
// and the walk goes on.
DWORD WalkTree(const std::wstring& root,
               const std::function<WalkStep(const std::wstring& folder, const FolderEntry& entry)>& visit,
               const WalkOptions& options) {
    // Folders still to list; the first is the root, whose listing error is the walk's.
    std::vector<std::wstring> pending{root};
    bool first = true, stopped = false;
    DWORD rootError = ERROR_SUCCESS;
    while (!pending.empty() && !stopped) {
        const std::wstring folder = std::move(pending.back());
        pending.pop_back();
        const DWORD error = ForEachEntry(folder, [&](const FolderEntry& entry) {
            const WalkStep step = visit(folder, entry);
            if (step == WalkStep::Stop) {
                stopped = true;
                return false;
            }
            // Any answer but Continue keeps a folder out of the walk. Links to folders are entered
            // only on request, as they can lead outside the tree or back into it.
            if (step == WalkStep::Continue && entry.IsFolder() &&
                (!entry.IsReparsePoint() || options.followReparsePoints))
                pending.push_back(JoinPath(folder, entry.name));
            return true;
        });
        if (first) rootError = error;
        first = false;
    }
    return rootError;
}

std::wstring JoinPath(std::wstring_view dir, std::wstring_view name) {
    std::wstring path(dir);
    if (!path.empty() && !IsPathSeparator(path.back())) path.push_back(L'\\');
    path += name;
    return path;
}

// C:\data becomes \\?\C:\data and \\server\share becomes \\?\UNC\server\share. A relative path
// comes back unchanged, because the prefix switches off the resolving it needs.
std::wstring ExtendedLengthPath(std::wstring_view path) {
    if (path.starts_with(kExtendedPrefix)) return std::wstring(path);
    if (path.size() >= 3 && path[1] == L':' && IsPathSeparator(path[2])) {
        std::wstring extended(kExtendedPrefix);
        extended += path;
        return extended;
    }
    if (path.size() > 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]))
        return L"\\\\?\\UNC\\" + std::wstring(path.substr(2));
    return std::wstring(path);
}

std::wstring FullPath(std::wstring_view path) {
    const std::wstring input(path);
    std::wstring full = GrowingBuffer([&](wchar_t* buffer, DWORD size) {
        return ::GetFullPathNameW(input.c_str(), size, buffer, nullptr);
    });
    return full.empty() ? input : full;
}

// Gives the root with its closing backslash: C:\data\x yields C:\, and \\server\share\x yields
// \\server\share\. A path already in extended form, or a bare \\server, yields an empty string.
std::wstring PathRoot(std::wstring_view path) {
    const std::wstring full = FullPath(path);
    if (full.size() >= 3 && full[1] == L':' && IsPathSeparator(full[2])) return full.substr(0, 3);
    if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\?\\")) {
        const size_t server = full.find(L'\\', 2);
        if (server != std::wstring::npos) {
            const size_t share = full.find(L'\\', server + 1);
            return share == std::wstring::npos ? full + L"\\" : full.substr(0, share + 1);
        }
    }
    return {};
}

bool PathExists(const std::wstring& path) noexcept {
    return ::GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring& path) noexcept {
    const DWORD attributes = ::GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const std::wstring& path) noexcept {
    const DWORD attributes = ::GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateDirectories(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    // Create each missing level from the root down.
    std::vector<std::wstring> missing;
    std::wstring current = full;
    while (!current.empty() && !PathExists(current)) {
        missing.push_back(current);
        const size_t cut = ParentPath(current).size();
        // For C:\a\b with neither level present, C:\a\b and C:\a are collected; the next parent,
        // C:, is shorter than 3 and ends the climb before the drive itself.
        if (cut < 3) break;
        current.resize(cut);
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (::CreateDirectoryW(ExtendedLengthPath(*level).c_str(), nullptr)) continue;
        const DWORD error = ::GetLastError();
        // Another process may have made the folder since the check above; that counts as success.
        if (error == ERROR_ALREADY_EXISTS && IsDirectory(*level)) continue;
        ThrowFileError(L"créer", *level, error);
    }
    // A file where the folder should be is no folder.
    if (!IsDirectory(full))
        ThrowFileError(L"créer", full, PathExists(full) ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
}

bool RemoveTree(const std::wstring& path) noexcept {
    try {
        // Made absolute first: behind the prefix, Windows no longer resolves . and .. or relative
        // parts.
        return RemoveTreeExtended(ExtendedLengthPath(FullPath(path)));
    } catch (...) {
        return false;
    }
}

std::string ReadWholeFile(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ThrowFileError(L"lire", path, ::GetLastError());
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr))
            ThrowFileError(L"lire", path, ::GetLastError());
        if (read == 0) return content;
        content.append(buffer, read);
    }
}

// Opens or creates a file the program may write. The reparse flag opens a link itself rather than
// its target, and the checks run on the open handle, so the file examined is the one the caller
// gets. Nothing is truncated here: OPEN_ALWAYS keeps the old content.
UniqueHandle OpenOwnFile(const std::wstring& path, DWORD access, DWORD share) {
    const std::wstring extended = ExtendedLengthPath(path);
    UniqueHandle file;
    const DWORD error = RetryWhileShared([&] {
        file.reset(::CreateFileW(extended.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        return static_cast<bool>(file);
    });
    if (error != ERROR_SUCCESS) ThrowFileError(L"écrire", path, error);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information))
        ThrowFileError(L"écrire", path, ::GetLastError());
    // A hard link shows no mark in the attributes; only a link count above 1 reveals that the same
    // data has another name.
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        information.nNumberOfLinks > 1)
        throw Error(L"écrire " + path + L" : " + kLinkedFileText);
    return file;
}

void WriteWholeFile(const std::wstring& path, std::string_view bytes) {
    UniqueHandle file = OpenOwnFile(path, GENERIC_WRITE, FILE_SHARE_READ);
    // The fresh handle stands at offset 0, so this empties the file; without it a shorter text
    // would leave the old ending behind.
    if (!::SetEndOfFile(file.get())) ThrowFileError(L"écrire", path, ::GetLastError());
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
            ThrowFileError(L"écrire", path, ::GetLastError());
        bytes.remove_prefix(written);
    }
    // Closed here rather than by the destructor, so that a failing close is reported.
    if (!file.reset()) ThrowFileError(L"fermer", path, ::GetLastError());
}

// The byte-order mark goes in front of a log's first line only: the line ab gives 7 bytes in an
// empty log and 4 afterwards.
std::string LogLineBytes(std::wstring_view line, bool logIsEmpty) {
    std::string bytes = logIsEmpty ? std::string("\xEF\xBB\xBF") : std::string();
    bytes += WideToUtf8(line);
    bytes += "\r\n";
    return bytes;
}

void DeleteIfPresent(const std::wstring& path) noexcept {
    if (path.empty()) return;
    try {
        const std::wstring extended = ExtendedLengthPath(path);
        const DWORD attributes = ::GetFileAttributesW(extended.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        if (attributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(extended.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        ::DeleteFileW(extended.c_str());
    } catch (...) {
        // Out of memory for the extended form: nothing was deleted, as for any other failure.
    }
}

bool WaitsOut(DWORD error, const ShareRetry& retry) noexcept {
    return error == ERROR_SHARING_VIOLATION || (retry.lockViolation && error == ERROR_LOCK_VIOLATION) ||
           (retry.accessDenied && error == ERROR_ACCESS_DENIED);
}

// Calls attempt until it succeeds, fails with an error not worth waiting for, or reaches a limit.
// attempt must leave its error in GetLastError, which is read straight after. With firstWaitMs 10
// and longestWaitMs 50 the waits are 10, 20, 40, 50, 50.
DWORD RetryWhileShared(const std::function<bool()>& attempt, const ShareRetry& retry) {
    const ULONGLONG start = ::GetTickCount64();
    DWORD waitMs = retry.firstWaitMs;
    for (int call = 1;; ++call) {
        if (attempt()) return ERROR_SUCCESS;
        const DWORD error = ::GetLastError();
        if (call >= retry.attempts || !WaitsOut(error, retry)) return error;
        ::Sleep(waitMs);
        // Checked after the sleep: once the time is used up, the last error is returned without
        // another attempt. Zero means no time limit.
        if (retry.givingUpMs != 0 && ::GetTickCount64() - start >= retry.givingUpMs) return error;
        waitMs = std::min(waitMs * 2, retry.longestWaitMs);
    }
}

// Opened for appending only, so each write lands at the current end of the file and writers
// sharing the log do not overwrite one another's lines.
void AppendLogLine(const std::wstring& path, std::wstring_view line) {
    // Another program may hold the log for a moment (an indexer, a scanner, the window
    // opening it): OpenOwnFile tries again shortly before giving up.
    UniqueHandle log =
        OpenOwnFile(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    WriteLogLine(log.get(), path, line);
}

void WriteLogLine(HANDLE log, const std::wstring& path, std::wstring_view line) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(log, &size)) ThrowFileError(L"écrire", path, ::GetLastError());
    const std::string bytes = LogLineBytes(line, size.QuadPart == 0);
    DWORD written = 0;
    if (!::WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        ThrowFileError(L"écrire", path, ::GetLastError());
}

bool AppendUtf8Line(const std::wstring& path, std::wstring_view line) noexcept {
    try {
        AppendLogLine(path, line);
        return true;
    } catch (...) {
        return false;
    }
}

// The target is touched only by the final move, once the new content is complete beside it.
// sidePath must be on the same volume, as the move is not allowed to copy. On failure the side
// file is removed and the error is thrown.
void ReplaceThroughSideFile(const std::wstring& path, const std::wstring& sidePath, std::string_view bytes) {
    // Clears a leftover or a link under this name, which OpenOwnFile would refuse to write.
    DeleteIfPresent(sidePath);
    try {
        WriteWholeFile(sidePath, bytes);
    } catch (...) {
        DeleteIfPresent(sidePath);
        throw;
    }
    // A reader holding the target open blocks the move while it reads; on a busy machine that
    // can last a while, so the move is tried again for about a second.
    const std::wstring from = ExtendedLengthPath(sidePath), to = ExtendedLengthPath(path);
    const DWORD error = RetryWhileShared(
        [&] { return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; },
        kReplaceHold);
    if (error == ERROR_SUCCESS) return;
    DeleteIfPresent(sidePath);
    ThrowFileError(L"remplacer", path, error);
}

std::wstring KnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token) {
    UniqueCoTaskMem<wchar_t> path;
    const HRESULT result = ::SHGetKnownFolderPath(id, flags, token, path.put());
    std::wstring text = SUCCEEDED(result) && path ? path.get() : L"";
    if (text.empty())
        throw Error(L"Dossier système introuvable : " + SystemMessage(static_cast<DWORD>(result)));
    return text;
}

std::wstring TempFolder() {
    std::wstring buffer =
        GrowingBuffer([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); }, MAX_PATH + 1);
    while (buffer.size() > 3 && IsPathSeparator(buffer.back()))
        buffer.pop_back();
    return buffer;
}

std::wstring SystemFolder() {
    return GrowingBuffer([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); });
}

std::wstring ModuleDirectory() {
    const std::wstring path = GrowingBuffer(
        [](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
    return std::wstring(ParentPath(path));
}

std::wstring EnvironmentVariable(const wchar_t* name) {
    // A variable that is not set and one that is empty both give an empty string.
    return GrowingBuffer(
        [&](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(name, buffer, size); });
}

} // namespace orvane::core
