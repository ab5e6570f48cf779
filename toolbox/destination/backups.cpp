/*
 * Finds the backups on disk and reads and writes the remembered destination. Listing goes from the
 * candidate roots to those that exist, then to the folders in each, and can keep only those with
 * an INF file below. Other functions turn a folder picked by the user into a drive and name, or
 * into the place its drivers are restored from. Failures to load or save the state file stay
 * inside this code: the caller gets no destination, or simply carries on.
 */
#include "destination/backups.h"

#include <windows.h>

#include <algorithm>

#include "core/exchange.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "destination/folder_name.h"

namespace orvane::destination {

namespace {

std::wstring StateFilePath() {
    return core::JoinPath(core::OrvaneDataFolder(), kStateFileName);
}

} // namespace

int64_t CountInfFiles(const std::wstring& folder, int64_t limit) {
    // Links are not followed: a backup is what lies in the tree itself.
    int64_t count = 0;
    core::WalkTree(folder, [&](const std::wstring&, const core::FolderEntry& entry) {
        const std::wstring_view name = entry.name;
        // The size test comes first because the subtraction would wrap on a shorter name and make
        // substr throw. For "a.INF" the last four characters start at index 1 and match.
        if (!entry.IsFolder() && name.size() >= 4 &&
            core::EqualsIgnoringCase(name.substr(name.size() - 4), L".inf"))
            ++count;
        // Tested after counting, so a limit of 1 ends the walk at the first INF file; HoldsInfFile
        // depends on this to avoid reading a whole tree.
        return count < limit ? core::WalkStep::Continue : core::WalkStep::Stop;
    });
    return count;
}

bool HoldsInfFile(const std::wstring& folder) {
    return CountInfFiles(folder, 1) > 0;
}

std::vector<std::wstring> FolderNamesUnder(const std::wstring& root) {
    std::vector<std::wstring> names;
    core::ForEachEntry(root, [&](const core::FolderEntry& entry) {
        if (entry.IsFolder() && !(entry.attributes & FILE_ATTRIBUTE_HIDDEN)) names.emplace_back(entry.name);
        return true;
    });
    return names;
}

std::vector<std::wstring> GetOrvaneBackupRoots(const DestinationState& state) {
    std::vector<std::wstring> roots;
    for (auto& candidate : BackupRootCandidates(state.backupRoot))
        if (core::IsDirectory(candidate)) roots.push_back(std::move(candidate));
    return roots;
}

std::vector<BackupEntry> ListBackups(const std::vector<std::wstring>& roots, bool onlyDrivers) {
    std::vector<BackupEntry> entries;
    for (const std::wstring& root : roots) {
        std::vector<std::wstring> names = FolderNamesUnder(root);
        // The sort is within one root, so entries stay grouped in the order of the roots given. A
        // name present under two roots gives two entries, which the root's name in the label tells
        // apart.
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& a, const std::wstring& b) { return core::LessIgnoringCase(a, b); });
        for (const std::wstring& name : names) {
            const std::wstring path = core::JoinPath(root, name);
            // A folder with no INF file is walked to its end before it is left out, so this option
            // can take long on large backups.
            if (onlyDrivers && !HoldsInfFile(path)) continue;
            entries.push_back(
                {name + L"  [" + std::wstring(core::LastPathComponent(root)) + L"]", path, name});
        }
    }
    return entries;
}

std::vector<BackupEntry> GetOrvaneAvailableBackups(const DestinationState& state, bool onlyDrivers) {
    return ListBackups(GetOrvaneBackupRoots(state), onlyDrivers);
}

std::optional<ChosenDestination> DestinationOfChosenFolder(const std::wstring& folder) {
    std::wstring drive = core::PathRoot(folder);
    // The drive is compared without its separator: "D:\Orvane\PC1\" gives the drive "D:" and, once
    // the path is trimmed below, the name "PC1".
    if (drive.ends_with(L'\\')) drive.pop_back();
    if (!IsBackupDrive(drive)) return std::nullopt;
    std::wstring path = folder;
    // Stops at three characters so that "D:\" keeps its separator; a path that short is a bare
    // drive with no folder name, and is refused below.
    while (path.size() > 3 && core::IsPathSeparator(path.back()))
        path.pop_back();
    const std::wstring name(core::LastPathComponent(path));
    if (path.size() <= 3 || !TestOrvaneFolderName(name)) return std::nullopt;
    return ChosenDestination{drive, name};
}

std::wstring DriverRestoreSource(const std::wstring& chosen) {
    const std::wstring drivers = core::JoinPath(chosen, L"Drivers");
    // The folder test spares a walk when "Drivers" is missing. The fallback is not checked: the
    // chosen folder comes back even when it holds no INF file.
    return core::IsDirectory(drivers) && HoldsInfFile(drivers) ? drivers : chosen;
}

void SaveOrvaneDestination(const DestinationState& state, const Drives& drives) noexcept {
    try {
        // A file cannot be created in a missing folder, so the data folder is made before the
        // write.
        core::CreateDirectories(core::OrvaneDataFolder());
        core::WriteWholeFile(StateFilePath(), StateFileBytes(state, drives.serial(state.backupDrive)));
    } catch (...) {
        // the destination stays active for this run, without being remembered
    }
}

std::optional<DestinationState> LoadOrvaneDestination(const Drives& drives) noexcept {
    try {
        const std::wstring path = StateFilePath();
        if (!core::PathExists(path)) return std::nullopt;
        return LoadDecision(core::ReadWholeFile(path), drives);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane::destination
