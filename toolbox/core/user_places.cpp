/*
 * Finds the temporary and desktop folders of the user behind a token, or of the process's own user
 * when the token is null. The temporary folder comes from the first non-empty variable of an
 * environment block built for that user, then from the user's local application data. The desktop
 * comes from the shell, then from the profile folder. No state is kept between calls.
 */
#include "core/user_places.h"

#include <windows.h>
#include <shlobj.h>
#include <userenv.h>

#include <cwchar>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::core {

namespace {

std::wstring WithoutTrailingSeparators(std::wstring path) {
    // A drive root has three characters and stays whole, since "C:" alone would mean that drive's
    // current folder; "C:\Temp\\" becomes "C:\Temp".
    while (path.size() > 3 && IsPathSeparator(path.back()))
        path.pop_back();
    return path;
}

// The environment the system builds for the token's user (its profile's variables, expanded).
std::wstring UserEnvironmentTemp(HANDLE token) {
    void* block = nullptr;
    // FALSE keeps this process's own variables out of the block. A failure gives an empty result,
    // which sends UserTempFolder to its fallback.
    if (!::CreateEnvironmentBlock(&block, token, FALSE) || block == nullptr) return {};
    std::wstring temp;
    try {
        temp = TempFolderOfEnvironment(static_cast<const wchar_t*>(block));
    } catch (...) {
        ::DestroyEnvironmentBlock(block);
        throw;
    }
    ::DestroyEnvironmentBlock(block);
    return temp;
}

} // namespace

std::wstring EnvironmentBlockValue(const wchar_t* block, std::wstring_view name) {
    if (block == nullptr) return {};
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // Entries such as "=C:=C:\x" name a drive's current folder: their '=' comes first.
        const size_t equals = text.find(L'=', 1);
        if (equals != std::wstring_view::npos && EqualsIgnoringCase(text.substr(0, equals), name))
            return std::wstring(text.substr(equals + 1));
    }
    return {};
}

std::wstring TempFolderOfEnvironment(const wchar_t* block) {
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        const std::wstring value = EnvironmentBlockValue(block, name);
        // A variable set to nothing counts as missing: with "TMP=" and "TEMP=D:\t\" the answer is
        // "D:\t".
        if (!value.empty()) return WithoutTrailingSeparators(value);
    }
    return {};
}

std::wstring UserTempFolder(HANDLE token) {
    if (token == nullptr) return TempFolder();
    const std::wstring temp = UserEnvironmentTemp(token);
    if (!temp.empty()) return temp;
    return JoinPath(KnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, token), L"Temp");
}

std::wstring UserDesktopFolder(HANDLE token) {
    try {
        return KnownFolderPath(FOLDERID_Desktop, KF_FLAG_DONT_VERIFY, token);
    } catch (...) {
        // The shell gave no answer, so the folder is built by name under the profile, still that
        // of the token's user when there is a token.
        if (token == nullptr) return JoinPath(EnvironmentVariable(L"USERPROFILE"), L"Desktop");
        return JoinPath(KnownFolderPath(FOLDERID_Profile, KF_FLAG_DONT_VERIFY, token), L"Desktop");
    }
}

} // namespace orvane::core
