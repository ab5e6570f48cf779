#include "personal/file_copy.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/held_folder.h"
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

[[noreturn]] void ThrowStatus(NTSTATUS status) {
    throw core::SystemError(::RtlNtStatusToDosError(status));
}

// The temporary file, made in the held folder: written, renamed to its final name through its
// own handle, closed; on any failure marked for deletion on that handle, so nothing of it remains.
class TemporaryFile {
public:
    TemporaryFile(HANDLE folder, const std::wstring& name, std::wstring path)
        : folder_(folder), path_(std::move(path)) {
        const NTSTATUS status = core::OpenRelative(folder, name, GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                                   FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, handle_);
        if (!NT_SUCCESS(status)) ThrowStatus(status);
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
    void RenameTo(const std::wstring& name, bool replace) {
        const NTSTATUS status = core::RenameInto(handle_.get(), folder_, name, replace);
        if (!NT_SUCCESS(status)) ThrowStatus(status);
        renamed_ = true;
    }

    // The same by the target's full path, for a network drive, whose redirector may not take a
    // rename relative to a folder handle.
    void RenameToPath(const std::wstring& target, bool replace) {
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
    HANDLE folder_;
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

std::pair<std::wstring, std::wstring> SplitFolderAndName(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 == path.size()) throw core::SystemError(ERROR_INVALID_NAME);
    std::wstring folder = path.substr(0, cut);
    // A drive's root and a share's root keep their separator: "\\?\D:" names the volume itself.
    const std::wstring_view unc = L"\\\\?\\UNC\\";
    const bool driveRoot = !folder.empty() && folder.back() == L':';
    const bool shareRoot =
        folder.starts_with(unc) &&
        std::count(folder.begin() + static_cast<std::ptrdiff_t>(unc.size()), folder.end(), L'\\') == 1;
    if (driveRoot || shareRoot) folder += L'\\';
    return {std::move(folder), path.substr(cut + 1)};
}

HANDLE DestinationFolder::Hold(const std::wstring& extendedPath, const std::wstring& ordinaryPath) {
    if (handle_ && path_ == extendedPath) return handle_.get();
    handle_.reset();
    path_.clear();
    const auto open = [&] {
        handle_.reset(::CreateFileW(extendedPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return static_cast<bool>(handle_);
    };
    if (!open()) {
        const DWORD error = ::GetLastError();
        // The folder was there for an earlier file of the run and is gone: make it again, once.
        if ((error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND) || ordinaryPath.empty())
            throw core::SystemError(error);
        core::CreateDirectories(ordinaryPath);
        if (!open()) ThrowLastError();
    }
    path_ = extendedPath;
    return handle_.get();
}

void CopyThroughTemporary(const CopyRequest& request, std::span<std::byte> buffer, const ChunkHooks& hooks) {
    const auto [folderPath, temporaryName] = SplitFolderAndName(request.temporary);
    const auto [targetFolder, targetName] = SplitFolderAndName(request.to);
    if (targetFolder != folderPath) throw core::SystemError(ERROR_INVALID_PARAMETER);
    const core::UniqueHandle source = OpenForReading(request.from);
    DestinationFolder ownFolder;
    DestinationFolder& destination = request.destination ? *request.destination : ownFolder;
    TemporaryFile temporary(destination.Hold(folderPath, request.folder), temporaryName, request.temporary);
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
    if (request.networkDrive && !::FlushFileBuffers(temporary.get())) ThrowLastError();
    // The copy carries the queued last-write time and nothing else; a failure here is ignored.
    const FILETIME time = core::ToFileTime(request.writeTicks);
    ::SetFileTime(temporary.get(), nullptr, nullptr, &time);
    if (request.networkDrive)
        temporary.RenameToPath(request.to, request.replace);
    else
        temporary.RenameTo(targetName, request.replace);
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
