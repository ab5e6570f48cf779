/*
 * Judges names and paths of the backup tree by their text, against a fixed set of roots. The path
 * checks bring both the target and the roots to one absolute form through AbsoluteWithSeparator
 * and only then compare, ignoring case, so spelling differences do not change the answer. The
 * search list and the allowed list are built separately from the same constants: a root added to
 * one is not thereby in the other.
 */
#include "destination/folder_name.h"

#include <windows.h>

#include <algorithm>

#include "core/files.h"
#include "core/text.h"

namespace orvane::destination {

namespace {

// Expects the part of a name before its first dot. Only four-character stems ending in 1 to 9 can
// be ports, so COM1 matches while COM0 and COM10 do not.
bool IsDeviceName(std::wstring_view stem) noexcept {
    for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (core::EqualsIgnoringCase(stem, device)) return true;
    if (stem.size() != 4 || stem[3] < L'1' || stem[3] > L'9') return false;
    return core::EqualsIgnoringCase(stem.substr(0, 3), L"COM") ||
           core::EqualsIgnoringCase(stem.substr(0, 3), L"LPT");
}

} // namespace

bool TestOrvaneFolderName(std::wstring_view name) noexcept {
    // Comes first because name.back() below needs a name that is not empty.
    if (core::IsBlank(name) || name.size() > kMaxFolderNameLength) return false;
    if (name.find_first_of(L"\\/:*?\"<>|") != std::wstring_view::npos) return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    // Without a dot, find gives npos and the whole name is the stem. "nul.tar.gz" is cut to "nul"
    // and refused; "console" passes.
    return !IsDeviceName(name.substr(0, name.find(L'.')));
}

bool IsBackupDrive(std::wstring_view drive) noexcept {
    return std::any_of(std::begin(kBackupDrives), std::end(kBackupDrives),
                       [&](std::wstring_view allowed) { return core::EqualsIgnoringCase(drive, allowed); });
}

std::wstring GetOrvaneDriveRoot(std::wstring_view drive) {
    return std::wstring(drive) + L"\\" + std::wstring(kRootFolderName);
}

std::vector<std::wstring> BackupRootCandidates(std::wstring_view currentRoot) {
    std::vector<std::wstring> candidates;
    const auto add = [&](std::wstring candidate) {
        const bool seen = std::any_of(candidates.begin(), candidates.end(), [&](const std::wstring& known) {
            return core::EqualsIgnoringCase(known, candidate);
        });
        // With E:'s root as the current root, the loop's own E: entry is dropped and seven
        // candidates remain, E: still first.
        if (!seen) candidates.push_back(std::move(candidate));
    };
    add(std::wstring(currentRoot));
    add(std::wstring(kOlderBackupRoot));
    add(std::wstring(kLegacyBackupRoot));
    for (const std::wstring_view drive : kBackupDrives)
        add(GetOrvaneDriveRoot(drive));
    return candidates;
}

std::vector<std::wstring> AllowedBackupRoots() {
    std::vector<std::wstring> roots = {
        GetOrvaneDriveRoot(kDefaultBackupDrive),
        std::wstring(kOlderBackupRoot),
        std::wstring(kLegacyBackupRoot),
    };
    for (const std::wstring_view drive : kBackupDrives)
        roots.push_back(GetOrvaneDriveRoot(drive));
    return roots;
}

std::wstring AbsoluteWithSeparator(std::wstring_view path) {
    std::wstring text = core::FullPath(path);
    while (!text.empty() && core::IsPathSeparator(text.back()))
        text.pop_back();
    text.push_back(L'\\');
    return text;
}

std::wstring AbsoluteFolder(std::wstring_view path) {
    std::wstring text = AbsoluteWithSeparator(path);
    // "D:\" has three characters and keeps its backslash, since "D:" alone means the current
    // folder of that drive; "D:\A\" becomes "D:\A".
    if (text.size() > 3) text.pop_back();
    return text;
}

bool IsPcFolderOfRoots(std::wstring_view target, const std::vector<std::wstring>& roots) {
    if (core::IsBlank(target)) return false;
    const std::wstring folder = AbsoluteFolder(target);
    const std::wstring_view name = core::LastPathComponent(folder);
    // Without a last component, or with nothing before it, there is no parent to compare.
    if (name.empty() || name.size() == folder.size()) return false;
    // The parent with its separator, as the roots are compared.
    const std::wstring parent = folder.substr(0, folder.size() - name.size());
    return std::any_of(roots.begin(), roots.end(), [&](const std::wstring& root) {
        return core::EqualsIgnoringCase(parent, AbsoluteWithSeparator(root));
    });
}

bool IsInsideAllowedRoot(std::wstring_view target, const std::vector<std::wstring>& roots) {
    // Made absolute before the comparison, so "D:\Sauvegardes Orvane\..\X" is judged as "D:\X\"
    // and does not pass as inside the older root.
    const std::wstring candidate = AbsoluteWithSeparator(target);
    return std::any_of(roots.begin(), roots.end(), [&](const std::wstring& root) {
        return StartsWithIgnoringCase(candidate, AbsoluteWithSeparator(root));
    });
}

} // namespace orvane::destination
