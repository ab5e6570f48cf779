#include "core/guid_names.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cwchar>

#include "core/error.h"

namespace orvane::core {

std::wstring NewGuidText() {
    GUID guid{};
    if (FAILED(::CoCreateGuid(&guid))) throw Error(L"Impossible de créer un identifiant unique.");
    wchar_t text[33];
    std::swprintf(text, 33, L"%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool IsPrefixedGuidName(std::wstring_view name, std::wstring_view prefix) noexcept {
    if (name.size() != prefix.size() + 32 || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<ptrdiff_t>(prefix.size()), name.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

} // namespace orvane::core
