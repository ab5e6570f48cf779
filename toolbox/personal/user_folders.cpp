#include "personal/user_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"
#include "destination/catalogue.h"

namespace orvane::personal {

namespace {

// The Downloads known folder's identifier, the name of its value under User Shell Folders.
constexpr wchar_t kDownloadsValue[] = L"{374DE290-123F-4565-9164-39C4925E467B}";
constexpr wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The folder, empty when the system gives none or it does not exist.
std::wstring ExistingKnownFolder(REFKNOWNFOLDERID id) {
    std::wstring path;
    try {
        path = core::KnownFolderPath(id, KF_FLAG_DEFAULT);
    } catch (const core::Error&) {
        return {};
    }
    return core::IsDirectory(path) ? path : std::wstring();
}

std::wstring ExpandEnvironment(const std::wstring& value) {
    // The call counts the terminating null in what it wrote too.
    const std::wstring expanded = core::GrowingBuffer(
        [&](wchar_t* buffer, DWORD size) {
            const DWORD needed = ::ExpandEnvironmentStringsW(value.c_str(), buffer, size);
            return needed != 0 && needed <= size ? needed - 1 : needed;
        },
        value.size() + 256);
    return expanded.empty() ? value : expanded;
}

// The registry value, empty when it is missing, empty or unreadable.
std::wstring DownloadsFromRegistry() {
    core::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return {};
    std::wstring value;
    DWORD type = 0, bytes = 0;
    if (::RegQueryValueExW(key.get(), kDownloadsValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(wchar_t)) {
        value.resize(bytes / sizeof(wchar_t) + 1);
        DWORD size = bytes;
        if (::RegQueryValueExW(key.get(), kDownloadsValue, nullptr, &type,
                               reinterpret_cast<BYTE*>(value.data()), &size) == ERROR_SUCCESS) {
            value.resize(size / sizeof(wchar_t));
            while (!value.empty() && value.back() == L'\0')
                value.pop_back();
        } else {
            value.clear();
        }
    }
    return value.empty() ? value : ExpandEnvironment(value);
}

} // namespace

UserFolders GetOrvaneUserFolders() {
    UserFolders folders;
    using destination::CatalogueEntry;
    folders[std::wstring(CatalogueEntry(L"Bureau").key)] = ExistingKnownFolder(FOLDERID_Desktop);
    folders[std::wstring(CatalogueEntry(L"Documents").key)] = ExistingKnownFolder(FOLDERID_Documents);
    folders[std::wstring(CatalogueEntry(L"Images").key)] = ExistingKnownFolder(FOLDERID_Pictures);
    folders[std::wstring(CatalogueEntry(L"Musique").key)] = ExistingKnownFolder(FOLDERID_Music);
    std::wstring downloads = core::JoinPath(core::EnvironmentVariable(L"USERPROFILE"), L"Downloads");
    try {
        const std::wstring configured = DownloadsFromRegistry();
        if (!configured.empty()) downloads = configured;
    } catch (...) {
        // Any failure to read the key leaves the default, silently.
    }
    folders[std::wstring(CatalogueEntry(L"Telechargements").key)] = downloads;
    return folders;
}

} // namespace orvane::personal
