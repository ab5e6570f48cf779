// The names the window and its workers make for themselves: a fresh GUID's digits, and how such
// a name is told from anything else in a shared folder.
#pragma once

#include <string>
#include <string_view>

namespace orvane::core {

// 32 lower-case hexadecimal digits of a fresh random GUID.
std::wstring NewGuidText();

// True when `name` is `prefix` followed by digits as NewGuidText gives them: how the names a
// worker or the window made for itself are told from anything else in a shared folder.
bool IsPrefixedGuidName(std::wstring_view name, std::wstring_view prefix) noexcept;

} // namespace orvane::core
