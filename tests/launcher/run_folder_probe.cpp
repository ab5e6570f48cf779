// orvane_run_folder_probe FOLDER NAME...: tries, as another program of the same user would, to
// change the launcher's run folder while the toolbox runs, and reads back its access lists.
// Prints one JSON object (UTF-8):
//   {"user": "<SID of this user>",
//    "folder": {"rename": <code>, "dacl": "<SDDL>"},
//    "files": {"<NAME>": {"rename": <code>, "write": <code>, "replace": <code>, "delete": <code>,
//                         "read": <code>, "dacl": "<SDDL>"}, ...}}
// where each code is 0 when the operation succeeded (it is then undone where it can be) and the
// system's error code otherwise. "replace" moves a file of the temporary folder over NAME.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "core/text.h"
#include "core/unique_handle.h"

namespace {

using orvane::core::UniqueHandle;
using orvane::core::UniqueLocal;
using orvane::core::WideToUtf8;

DWORD Outcome(BOOL done) {
    return done ? 0 : ::GetLastError();
}

// Renames `path` aside and, when that worked, back.
DWORD Rename(const std::wstring& path) {
    const std::wstring aside = path + L".renamed";
    const DWORD code = Outcome(::MoveFileExW(path.c_str(), aside.c_str(), 0));
    if (code == 0) ::MoveFileExW(aside.c_str(), path.c_str(), 0);
    return code;
}

DWORD Open(const std::wstring& path, DWORD access, DWORD share) {
    UniqueHandle file(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? 0 : ::GetLastError();
}

DWORD Replace(const std::wstring& path) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring planted =
        std::wstring(temp, length) + L"orvane-planted-" + std::to_wstring(::GetCurrentProcessId());
    {
        UniqueHandle file(
            ::CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file) return ::GetLastError();
        DWORD written = 0;
        ::WriteFile(file.get(), "planted", 7, &written, nullptr);
    }
    const DWORD code = Outcome(::MoveFileExW(planted.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    ::DeleteFileW(planted.c_str());
    return code;
}

std::string AccessList(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    const UniqueLocal owner(descriptor);
    LPWSTR text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    const UniqueLocal textOwner(text);
    return WideToUtf8(text);
}

std::string UserSid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const UniqueHandle token(raw);
    unsigned char buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return {};
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return {};
    const UniqueLocal owner(text);
    return WideToUtf8(text);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: orvane_run_folder_probe FOLDER NAME...\n", stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    nlohmann::json files = nlohmann::json::object();
    for (int i = 2; i < argc; ++i) {
        const std::wstring path = folder + L"\\" + argv[i];
        files[WideToUtf8(argv[i])] = {
            {"rename", Rename(path)},
            {"write", Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)},
            {"replace", Replace(path)},
            {"delete", Outcome(::DeleteFileW(path.c_str()))},
            {"read", Open(path, GENERIC_READ, FILE_SHARE_READ)},
            {"dacl", AccessList(path)},
        };
    }
    const nlohmann::json report = {
        {"user", UserSid()},
        {"folder", {{"rename", Rename(folder)}, {"dacl", AccessList(folder)}}},
        {"files", files},
    };
    std::fputs(report.dump().c_str(), stdout);
    return 0;
}
