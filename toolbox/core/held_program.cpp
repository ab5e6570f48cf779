/*
 * Opens a program file with sharing that shuts out writers, checks through the handle that it is
 * neither a folder nor a link, and later derives the start path from that same handle. The volume
 * is judged on the final path, not on the path the caller gave, so a folder link on the way cannot
 * hide a share or removable drive.
 */
#include "core/held_program.h"

#include <windows.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/write_target.h"

namespace orvane::core {

namespace {

// The mount point of the volume `path` lies on ("C:\", or a folder a volume is mounted in).
std::wstring VolumeRoot(const std::wstring& path) {
    // Room for a root as long as the path, plus a closing backslash and the terminator: "C:" needs
    // 4 characters for "C:\".
    std::wstring root(path.size() + 2, L'\0');
    if (!::GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())))
        ThrowFileError(L"situer", path, ::GetLastError());
    root.resize(::wcslen(root.c_str()));
    return root;
}

} // namespace

std::wstring RemovableStartMessage(std::wstring_view path) {
    return L"Lancement refusé : " + std::wstring(path) +
           L" se trouve sur un support amovible ou un partage réseau.";
}

bool MayStartFrom(std::wstring_view finalPath, UINT driveType) noexcept {
    const std::wstring ordinary = ComparablePath(finalPath);
    // A share named by its server, whatever drive type its root reports.
    if (ordinary.starts_with(L"\\\\")) return false;
    return driveType == DRIVE_FIXED || driveType == DRIVE_RAMDISK;
}

std::wstring StartPathOf(HANDLE file, const std::wstring& path) {
    const std::wstring finalPath = FinalPathOf(file, path);
    const std::wstring ordinary = ComparablePath(finalPath);
    // A share is settled by its prefix, with no volume lookup.
    const UINT driveType =
        ordinary.starts_with(L"\\\\") ? DRIVE_REMOTE : ::GetDriveTypeW(VolumeRoot(finalPath).c_str());
    if (!MayStartFrom(finalPath, driveType)) throw Error(RemovableStartMessage(ordinary));
    // The size leaves out the terminator: 259 characters still fit in MAX_PATH (260), 260 do not.
    return ordinary.size() < MAX_PATH ? ordinary : finalPath;
}

HeldProgram HeldProgram::Open(const std::wstring& path) {
    HeldProgram held;
    held.path_ = path;
    // The reparse flag opens a link itself, so the attribute check below sees the link and not its
    // target.
    held.file_.reset(::CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held.file_) ThrowFileError(L"ouvrir", path, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(held.file_.get(), &information))
        ThrowFileError(L"ouvrir", path, ::GetLastError());
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        ThrowFileError(L"ouvrir", path, ERROR_BAD_EXE_FORMAT);
    return held;
}

std::wstring HeldProgram::StartPath() const {
    if (!file_) ThrowFileError(L"ouvrir", path_, ERROR_INVALID_HANDLE);
    return StartPathOf(file_.get(), path_);
}

const HeldProgram& ThisProgram() {
    // If the initializer throws, the static stays uninitialized and the next call runs it again.
    static const HeldProgram program = [] {
        const std::wstring path = GrowingBuffer(
            [](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
        if (path.empty()) throw SystemError(::GetLastError());
        return HeldProgram::Open(path);
    }();
    return program;
}

} // namespace orvane::core
