/*
 * Reads registry values through two shared helpers: one opens the key, the other fetches the
 * value's data, and the public functions turn that data into a string or a list. Failures travel
 * as exceptions carrying the Windows status, while an absent value travels as an empty optional.
 * The callers differ in what they let through: the single-text read lets exceptions out, the
 * multi-string read turns them into none.
 */
#include "diagnostics/registry_values.h"

#include "core/error.h"
#include "core/unique_handle.h"

namespace orvane::diagnostics {

namespace {

// Without KEY_WOW64_64KEY, a 32-bit process would be redirected to the 32-bit view of some keys.
constexpr REGSAM kRead = KEY_QUERY_VALUE | KEY_WOW64_64KEY;

// The raw bytes of a value, or none when it is absent.
std::optional<std::wstring> ValueBytes(HKEY key, const std::wstring& name, DWORD& type) {
    DWORD bytes = 0;
    LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) throw core::SystemError(static_cast<DWORD>(status));
    // The spare character covers an odd byte count: 7 bytes give 3 + 1 characters, room for 8
    // bytes. The final resize drops it, using the size the second query reports.
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status =
        ::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (status != ERROR_SUCCESS) throw core::SystemError(static_cast<DWORD>(status));
    data.resize(bytes / sizeof(wchar_t));
    return data;
}

core::UniqueRegKey OpenKey(HKEY root, const std::wstring& path) {
    core::UniqueRegKey key;
    const LSTATUS status = ::RegOpenKeyExW(root, path.c_str(), 0, kRead, key.put());
    if (status != ERROR_SUCCESS) throw core::SystemError(static_cast<DWORD>(status));
    return key;
}

} // namespace

bool RegistryKeyExists(HKEY root, const std::wstring& path) {
    core::UniqueRegKey key;
    const LSTATUS status = ::RegOpenKeyExW(root, path.c_str(), 0, kRead, key.put());
    if (status == ERROR_SUCCESS) return true;
    if (status == ERROR_FILE_NOT_FOUND) return false;
    throw core::SystemError(static_cast<DWORD>(status));
}

std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& path, const std::wstring& name) {
    const core::UniqueRegKey key = OpenKey(root, path);
    DWORD type = 0;
    std::optional<std::wstring> data = ValueBytes(key.get(), name, type);
    if (!data) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw core::Error(L"Valeur de registre inattendue : " + name);
    // The stored data may or may not include its terminator: "Pro" saved as 8 bytes arrives as 4
    // characters and leaves as 3.
    while (!data->empty() && data->back() == L'\0')
        data->pop_back();
    return data;
}

std::optional<std::vector<std::wstring>> RegistryMultiText(HKEY root, const std::wstring& path,
                                                           const std::wstring& name) noexcept {
    try {
        const core::UniqueRegKey key = OpenKey(root, path);
        DWORD type = 0;
        const std::optional<std::wstring> data = ValueBytes(key.get(), name, type);
        if (!data) return std::nullopt;
        std::vector<std::wstring> strings;
        size_t start = 0;
        // For "a\0b\0\0" the pieces start at 0, 2 and 4; the last is empty and skipped, and start
        // reaches 5, which ends the loop. A final string without a terminator is still kept.
        while (start < data->size()) {
            size_t end = data->find(L'\0', start);
            if (end == std::wstring::npos) end = data->size();
            if (end > start) strings.push_back(data->substr(start, end - start));
            start = end + 1;
        }
        return strings;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane::diagnostics
