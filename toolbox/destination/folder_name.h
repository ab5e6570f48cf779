// The rules of the backup tree that need no disk: which names a PC folder may take, and in
// which order the root folders are searched for existing backups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::destination {

inline constexpr std::wstring_view kRootFolderName = L"Sauvegarde Tools Orvane";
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

} // namespace orvane::destination
