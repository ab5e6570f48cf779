#include "personal/file_copy.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/timestamps.h"
#include "core/unique_handle.h"

namespace orvane::personal {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void ThrowLastError() {
    throw core::SystemError(::GetLastError());
}

core::UniqueHandle OpenForReading(const std::wstring& path, DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN) {
    core::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file) ThrowLastError();
    return file;
}

// The temporary file: written, renamed to its final name through its own handle, closed; on
// any failure marked for deletion on that handle, so nothing of it remains.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& path) : path_(path) {
        handle_.reset(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!handle_) ThrowLastError();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (renamed_) return;
        FILE_DISPOSITION_INFO dispose{TRUE};
        const bool marked = handle_ && ::SetFileInformationByHandle(handle_.get(), FileDispositionInfo,
                                                                    &dispose, sizeof dispose);
        handle_.reset();
        if (!marked) ::DeleteFileW(path_.c_str());
    }

    HANDLE get() const noexcept { return handle_.get(); }

    // Gives the still open file its final name: replacing a file there, or never overwriting.
    // The file is complete by then: every write has returned (and, on a network drive, been
    // flushed), so the final name never shows a partial file.
    void RenameTo(const std::wstring& target, bool replace) {
        const size_t nameBytes = target.size() * sizeof(wchar_t);
        std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = replace ? TRUE : FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(info->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
        if (!::SetFileInformationByHandle(handle_.get(), FileRenameInfo, info,
                                          static_cast<DWORD>(buffer.size())))
            ThrowLastError();
        renamed_ = true;
    }

    void Close() {
        if (!handle_.reset()) ThrowLastError();
    }

private:
    std::wstring path_;
    core::UniqueHandle handle_;
    bool renamed_ = false;
};

void WriteAll(HANDLE file, const std::byte* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, data, size, &written, nullptr)) ThrowLastError();
        if (written == 0) throw core::SystemError(ERROR_WRITE_FAULT);
        data += written;
        size -= written;
    }
}

} // namespace

void CopyThroughTemporary(const CopyRequest& request, std::span<std::byte> buffer, const ChunkHooks& hooks) {
    const core::UniqueHandle source = OpenForReading(request.from);
    std::optional<TemporaryFile> made;
    try {
        made.emplace(request.temporary);
    } catch (const core::SystemError& error) {
        // The folder was there for an earlier file of the run and is gone: make it again, once.
        if (error.code() != ERROR_PATH_NOT_FOUND || request.folder.empty()) throw;
        core::CreateDirectories(request.folder);
        made.emplace(request.temporary);
    }
    TemporaryFile& temporary = *made;
    const DWORD chunk = static_cast<DWORD>(buffer.size());
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source.get(), buffer.data(), chunk, &got, nullptr)) ThrowLastError();
        if (got == 0) break;
        if (request.sourceDigest) request.sourceDigest->Add(buffer.data(), got);
        hooks.beforeWrite();
        WriteAll(temporary.get(), buffer.data(), got);
        hooks.written(got);
    }
    // A network drive may hold writes back and report their failure only when flushed or
    // closed: flush before the file takes its name.
    if (request.flushBeforeRename && !::FlushFileBuffers(temporary.get())) ThrowLastError();
    // The copy carries the queued last-write time and nothing else; a failure here is ignored.
    const FILETIME time = core::ToFileTime(request.writeTicks);
    ::SetFileTime(temporary.get(), nullptr, nullptr, &time);
    temporary.RenameTo(request.to, request.replace);
    temporary.Close();
}

core::Sha256Digest FileDigest(const std::wstring& extendedPath, std::span<std::byte> buffer,
                              DigestRead read) {
    const core::UniqueHandle file = OpenForReading(
        extendedPath, read == DigestRead::Unbuffered ? FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN
                                                     : FILE_FLAG_SEQUENTIAL_SCAN);
    core::Sha256 sha;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            ThrowLastError();
        if (got == 0) break;
        sha.Add(buffer.data(), got);
    }
    return sha.Finish();
}

bool IsNetworkPath(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\") || (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\")))
        return true;
    const std::wstring plain = path.starts_with(L"\\\\?\\") ? path.substr(4) : path;
    if (plain.size() < 2 || plain[1] != L':') return false;
    const std::wstring root = plain.substr(0, 2) + L"\\";
    return ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

} // namespace orvane::personal
