// The few registry reads of the probes, from the 64-bit view of HKEY_LOCAL_MACHINE.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::diagnostics {

// Whether a key exists (a key that cannot be opened for another reason throws Error).
bool RegistryKeyExists(HKEY root, const std::wstring& path);

// The text of a REG_SZ or REG_EXPAND_SZ value; none when the value is absent. Throws Error
// when the key cannot be opened or the value has another type.
std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& path, const std::wstring& name);

// The strings of a REG_MULTI_SZ value (empty strings dropped); none when the key or the value
// is absent or cannot be read.
std::optional<std::vector<std::wstring>> RegistryMultiText(HKEY root, const std::wstring& path,
                                                           const std::wstring& name) noexcept;

} // namespace orvane::diagnostics
