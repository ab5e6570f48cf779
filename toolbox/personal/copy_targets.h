// Where the files copy worker may write: the allowed root folders of the backup tree and the
// path comparisons behind them and behind the nesting test of the folder choices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::personal {

// The eight entries the target is tested against (seven distinct): the worker's default
// backup root, the older and legacy roots, then "{letter}\Sauvegarde Tools Orvane" for D: to H:.
std::vector<std::wstring> AllowedRoots();

// The absolute form of a path with its trailing backslashes replaced by exactly one.
std::wstring AbsoluteWithSeparator(std::wstring_view path);

// The path without trailing backslashes, except that a drive root keeps its own ("E:\").
std::wstring WithoutTrailingSeparators(std::wstring_view path);

// Ordinal comparison of the start of `text` with `prefix`, letter case ignored.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) noexcept;

// True when the target, made absolute with one trailing backslash, starts with one of the
// roots made the same way (a target equal to a root passes).
bool IsInsideAllowedRoot(std::wstring_view target, const std::vector<std::wstring>& roots);

// The drive the target lies on ("E:\", "\\server\share\"); empty for a relative path, which
// names no drive.
std::wstring TargetDriveRoot(std::wstring_view target);

} // namespace orvane::personal
