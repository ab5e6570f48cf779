// The rules of the backup tree that need no disk: which names a PC folder may take, in
// which order the root folders are searched for existing backups, and which roots a worker
// may write into.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace orvane::destination {

inline constexpr std::wstring_view kRootFolderName = L"Sauvegarde Tools Orvane";
inline constexpr std::wstring_view kDefaultBackupDrive = L"D:";
inline constexpr std::wstring_view kOlderBackupRoot = L"D:\\Sauvegardes Orvane";
inline constexpr std::wstring_view kLegacyBackupRoot = L"D:\\Sauvegardes_Pilotes";
inline constexpr size_t kMaxFolderNameLength = 90;

// The backup drives, in the order every walk takes them.
inline constexpr std::wstring_view kBackupDrives[] = {L"D:", L"E:", L"F:", L"G:", L"H:"};

// True when the name may be a PC folder name: not blank, at most 90 UTF-16 code units, none
// of \ / : * ? " < > |, no final dot or space, and not a device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, any case) alone or followed by a dot.
bool TestOrvaneFolderName(std::wstring_view name) noexcept;

// True for D: to H: (either case).
bool IsBackupDrive(std::wstring_view drive) noexcept;

// letter + "\" + the root folder name.
std::wstring GetOrvaneDriveRoot(std::wstring_view drive);

// The candidate root folders in search order: the current root, the older and legacy
// roots, then the root on D: to H:; repeats dropped (ignoring case), the first one kept.
std::vector<std::wstring> BackupRootCandidates(std::wstring_view currentRoot);

// The roots a worker may write into or install from, in the order they are tested: the
// backup root every worker starts with (the root folder of D:), the older and legacy roots,
// then the root folder of D: to H:. Eight entries, seven distinct.
std::vector<std::wstring> AllowedBackupRoots();

// The absolute form of a path with its trailing backslashes replaced by exactly one.
std::wstring AbsoluteWithSeparator(std::wstring_view path);

// The absolute form of a folder's path as the system resolves it ("." and ".." gone, the dots
// and spaces that end a name dropped), without trailing backslashes (a drive root keeps its
// own). A worker checks and uses this form, never the text it received.
std::wstring AbsoluteFolder(std::wstring_view path);

// True when the target is a PC folder of the backup tree: a folder directly inside one of the
// roots, both made absolute (the root itself, a deeper folder and "E:\Sauvegarde Tools
// Orvane2\PC" are not).
bool IsPcFolderOfRoots(std::wstring_view target, const std::vector<std::wstring>& roots);

using core::StartsWithIgnoringCase;

// True when the target, made absolute with one trailing backslash, starts with one of the
// roots made the same way (a target equal to a root passes; "E:\Sauvegarde Tools Orvane2"
// is not inside "E:\Sauvegarde Tools Orvane").
bool IsInsideAllowedRoot(std::wstring_view target, const std::vector<std::wstring>& roots);

} // namespace orvane::destination
