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

// Calls `visit` for each entry of a folder but "." and "..".
template <typename Visit> void ForEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW entry;
    core::UniqueFind find(::FindFirstFileExW(core::ExtendedLengthPath(core::JoinPath(folder, L"*")).c_str(),
                                             FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (!visit(entry)) return;
    } while (::FindNextFileW(find.get(), &entry));
}

// Adds the INF files below `folder` to `count`, stopping once it reaches `limit`.
void CountInfInto(const std::wstring& folder, int64_t limit, int64_t& count) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Links are not followed: a backup is what lies in the tree itself.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                CountInfInto(core::JoinPath(folder, entry.cFileName), limit, count);
        } else {
            const std::wstring_view name = entry.cFileName;
            if (name.size() >= 4 && core::EqualsIgnoringCase(name.substr(name.size() - 4), L".inf")) ++count;
        }
        return count < limit;
    });
}

std::wstring LastComponent(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring StateFilePath() {
    return core::JoinPath(core::OrvaneDataFolder(), kStateFileName);
}

} // namespace

int64_t CountInfFiles(const std::wstring& folder, int64_t limit) {
    int64_t count = 0;
    CountInfInto(folder, limit, count);
    return count;
}

bool HoldsInfFile(const std::wstring& folder) {
    return CountInfFiles(folder, 1) > 0;
}

std::vector<std::wstring> FolderNamesUnder(const std::wstring& root) {
    std::vector<std::wstring> names;
    ForEachEntry(root, [&](const WIN32_FIND_DATAW& entry) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            names.emplace_back(entry.cFileName);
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
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& a, const std::wstring& b) { return core::LessIgnoringCase(a, b); });
        for (const std::wstring& name : names) {
            const std::wstring path = core::JoinPath(root, name);
            if (onlyDrivers && !HoldsInfFile(path)) continue;
            entries.push_back({name + L"  [" + LastComponent(root) + L"]", path, name});
        }
    }
    return entries;
}

std::vector<BackupEntry> GetOrvaneAvailableBackups(const DestinationState& state, bool onlyDrivers) {
    return ListBackups(GetOrvaneBackupRoots(state), onlyDrivers);
}

std::optional<ChosenDestination> DestinationOfChosenFolder(const std::wstring& folder) {
    std::wstring drive = core::PathRoot(folder);
    if (drive.ends_with(L'\\')) drive.pop_back();
    if (!IsBackupDrive(drive)) return std::nullopt;
    std::wstring path = folder;
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    const std::wstring name = LastComponent(path);
    if (path.size() <= 3 || !TestOrvaneFolderName(name)) return std::nullopt;
    return ChosenDestination{drive, name};
}

std::wstring DriverRestoreSource(const std::wstring& chosen) {
    const std::wstring drivers = core::JoinPath(chosen, L"Drivers");
    return core::IsDirectory(drivers) && HoldsInfFile(drivers) ? drivers : chosen;
}

void SaveOrvaneDestination(const DestinationState& state, const Drives& drives) noexcept {
    try {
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
