// Existing backups: the PC folders found under the root folders of the backup drives and of
// the older layouts, and the remembered destination on disk.
#pragma once

#include <string>
#include <vector>

#include "destination/destination.h"

namespace orvane::destination {

struct BackupEntry {
    std::wstring label; // "{name}  [{root folder name}]"
    std::wstring path;
    std::wstring name;
};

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

// Writes the state file (Drive, PC, Serial) in %LOCALAPPDATA%\Orvane. Never fails.
void SaveOrvaneDestination(const DestinationState& state, const Drives& drives) noexcept;

// Reads the state file and decides the destination; nothing when there is none to take.
std::optional<DestinationState> LoadOrvaneDestination(const Drives& drives) noexcept;

} // namespace orvane::destination
