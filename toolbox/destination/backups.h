// Existing backups: the PC folders found under the root folders of the backup drives and of
// the older layouts, and the remembered destination on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "destination/destination.h"

namespace orvane::destination {

struct BackupEntry {
    std::wstring label; // "{name}  [{root folder name}]"
    std::wstring path;
    std::wstring name;
};

// The files whose name ends in ".inf" (any case) anywhere below `folder`, links not
// followed; counting stops at `limit`. 0 when the folder cannot be read.
int64_t CountInfFiles(const std::wstring& folder, int64_t limit = INT64_MAX);
bool HoldsInfFile(const std::wstring& folder);

// The folders directly inside `root`, in the order the file system gives them, hidden ones
// left out; empty when the root cannot be read.
std::vector<std::wstring> FolderNamesUnder(const std::wstring& root);

// The candidate roots that exist as folders, in search order.
std::vector<std::wstring> GetOrvaneBackupRoots(const DestinationState& state);

// The PC folders directly inside each root (hidden ones left out), each root's sorted by name
// ignoring case; with onlyDrivers, only folders with an INF file somewhere below them. A
// folder that cannot be read contributes nothing.
std::vector<BackupEntry> ListBackups(const std::vector<std::wstring>& roots, bool onlyDrivers);

std::vector<BackupEntry> GetOrvaneAvailableBackups(const DestinationState& state, bool onlyDrivers = false);

// The destination a folder chosen for a restore stands for: its drive (D: to H:, without
// the final backslash) and its own name, when that name may be a PC folder name.
struct ChosenDestination {
    std::wstring drive;
    std::wstring name;
};
std::optional<ChosenDestination> DestinationOfChosenFolder(const std::wstring& folder);

// Where drivers are restored from, for a chosen folder: its "Drivers" folder when that
// holds an INF file, else the folder itself (older layouts, folders found by browsing).
std::wstring DriverRestoreSource(const std::wstring& chosen);

// Writes the state file (Drive, PC, Serial) in %LOCALAPPDATA%\Orvane. Never fails.
void SaveOrvaneDestination(const DestinationState& state, const Drives& drives) noexcept;

// Reads the state file and decides the destination; nothing when there is none to take.
std::optional<DestinationState> LoadOrvaneDestination(const Drives& drives) noexcept;

} // namespace orvane::destination
