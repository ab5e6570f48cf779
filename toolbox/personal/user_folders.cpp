#include "personal/user_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::personal {

namespace {

// The Downloads known folder's identifier, the name of its value under User Shell Folders.
constexpr wchar_t kDownloadsValue[] = L"{374DE290-123F-4565-9164-39C4925E467B}";
constexpr wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::wstring text = SUCCEEDED(result) && path ? path : L"";
    ::CoTaskMemFree(path);
    return !text.empty() && core::IsDirectory(text) ? text : std::wstring();
}

std::wstring ExpandEnvironment(const std::wstring& value) {
    std::wstring expanded(value.size() + 256, L'\0');
    for (;;) {
        const DWORD needed =
            ::ExpandEnvironmentStringsW(value.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) return value;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.resize(needed);
    }
}

// The registry value, empty when it is missing, empty or unreadable.
std::wstring DownloadsFromRegistry() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    std::wstring value;
    DWORD type = 0, bytes = 0;
    if (::RegQueryValueExW(key, kDownloadsValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(wchar_t)) {
        value.resize(bytes / sizeof(wchar_t) + 1);
        DWORD size = bytes;
        if (::RegQueryValueExW(key, kDownloadsValue, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                               &size) == ERROR_SUCCESS) {
            value.resize(size / sizeof(wchar_t));
            while (!value.empty() && value.back() == L'\0')
                value.pop_back();
        } else {
            value.clear();
        }
    }
    ::RegCloseKey(key);
    return value.empty() ? value : ExpandEnvironment(value);
}

} // namespace

UserFolders GetOrvaneUserFolders() {
    UserFolders folders;
    folders[L"Bureau"] = KnownFolderPath(FOLDERID_Desktop);
    folders[L"Documents"] = KnownFolderPath(FOLDERID_Documents);
    folders[L"Images"] = KnownFolderPath(FOLDERID_Pictures);
    folders[L"Musique"] = KnownFolderPath(FOLDERID_Music);
    std::wstring downloads = core::JoinPath(core::EnvironmentVariable(L"USERPROFILE"), L"Downloads");
    try {
        const std::wstring configured = DownloadsFromRegistry();
        if (!configured.empty()) downloads = configured;
    } catch (...) {
        // Any failure to read the key leaves the default, silently.
    }
    folders[L"Telechargements"] = downloads;
    return folders;
}

} // namespace orvane::personal
