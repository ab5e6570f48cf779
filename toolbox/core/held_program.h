// What the toolbox starts is what it holds. A program file (the toolbox itself for its workers and
// probes, the carried or downloaded installer, the downloaded launch script) is held open from the
// moment it is checked until it has started, shared for reading only: no other program can
// rewrite, rename or delete it. It is then started by the final path of that handle, never by a
// path through a folder link or junction that a user can re-point in between (a %TEMP% set
// through a link in the user's own environment). A file on a removable volume or a network share
// is not started at all: whoever holds that medium or that server can change it under the handle.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/unique_handle.h"

namespace orvane::core {

// "Lancement refusé : {path} se trouve sur un support amovible ou un partage réseau."
std::wstring RemovableStartMessage(std::wstring_view path);

// Whether a file whose final path is `finalPath` (as GetFinalPathNameByHandleW writes it, or
// its ordinary form) on a volume of the drive type `driveType` (GetDriveTypeW of its root) may
// be started: a drive of fixed disks or a RAM disk, never a removable drive, a CD, a network
// drive or a share named by its server (\\server\share, \\?\UNC\...).
bool MayStartFrom(std::wstring_view finalPath, UINT driveType) noexcept;

// The path to start the file (or find the folder) open as `file` by: its final path, in the ordinary form
// ("C:\...") when it fits in MAX_PATH, else in the "\\?\" form. `path` names it in errors. Throws Error
// (RemovableStartMessage) for a file on a removable volume or a share, and a file error when the
// system cannot tell where the file is.
std::wstring StartPathOf(HANDLE file, const std::wstring& path);

// A program file held from its opening until this object goes away.
class HeldProgram {
public:
    HeldProgram() = default;
    HeldProgram(HeldProgram&&) noexcept = default;
    HeldProgram& operator=(HeldProgram&&) noexcept = default;

    // Opens the regular file at `path` for reading, shared for reading only, never through a link
    // in its last component. Throws Error.
    static HeldProgram Open(const std::wstring& path);

    HANDLE Handle() const noexcept { return file_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(file_); }
    // The path it was opened by, for messages.
    const std::wstring& OpenedPath() const noexcept { return path_; }
    // StartPathOf the held file.
    std::wstring StartPath() const;

private:
    UniqueHandle file_;
    std::wstring path_;
};

// The running executable, held from the first call until the process ends. The window makes
// this call before it shows, so the file it holds is the one it was started from (the launcher
// starts it by a final path). Throws Error when it cannot be opened (and again at the next call).
const HeldProgram& ThisProgram();

} // namespace orvane::core
