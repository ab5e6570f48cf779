// The Wi-Fi archive and ZIP code as a command-line program, for the checks against independent
// Python readers and writers and for the bench. The password comes from a UTF-8 file, never
// from the command line.
//
//   wifi_tool protect-file     PLAIN ARCHIVE PASSWORD_FILE
//   wifi_tool unprotect-file   ARCHIVE PLAIN PASSWORD_FILE
//   wifi_tool protect-memory   PLAIN ARCHIVE PASSWORD_FILE   (the bytes returned, written here)
//   wifi_tool unprotect-memory ARCHIVE PLAIN PASSWORD_FILE   (the bytes returned, written here)
//   wifi_tool zip-write        ZIP FOLDER   (every file below FOLDER, by relative name, '/' between
//                                           folders, in the order of a sorted walk)
//   wifi_tool zip-extract      ZIP FOLDER
//   wifi_tool protect-secret   PASSWORD_FILE OUT   (the window's password file: DPAPI, this user)
//   wifi_tool time-open        ARCHIVE PASSWORD_FILE ROUNDS   (prints the milliseconds of each
//                                           Unprotect-OrvaneWifiMemory, one per line)
//   wifi_tool list-profiles    PASSWORD_FILE OUT ARCHIVE...   (the archive editor's reading of each
//                                           archive: Unprotect-OrvaneWifiMemory, then
//                                           Read-OrvaneWifiZipEntries; OUT gets a UTF-8 JSON array,
//                                           per archive {"archive", "records": [{"file", "name",
//                                           "security", "key"}]} or {"archive", "error"})
//
// Exit 0 on success; 1 with the error's message (UTF-8) on standard error; 2 for bad usage.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/access_list.h"
#include "core/files.h"
#include "core/secret.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "personal/wifi_archive.h"
#include "personal/wifi_profiles.h"
#include "personal/zip.h"

namespace {

using namespace orvane;

void WriteError(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

void AddFolder(personal::ZipWriter& writer, const std::wstring& folder, const std::wstring& prefix) {
    std::vector<std::pair<std::wstring, bool>> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW(core::JoinPath(folder, L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    for (const auto& [name, isFolder] : names) {
        if (isFolder)
            AddFolder(writer, core::JoinPath(folder, name), prefix + name + L"/");
        else
            writer.Add(prefix + name, core::ReadWholeFile(core::JoinPath(folder, name)));
    }
}

// The editor's reading of each archive, one entry of the array per archive, in argument order;
// a reading that fails gives its message instead of records.
void ListProfiles(const std::vector<std::wstring>& args) {
    const std::wstring password = core::Utf8ToWide(core::ReadWholeFile(args[2]));
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (size_t i = 4; i < args.size(); ++i) {
        nlohmann::ordered_json item{{"archive", core::WideToUtf8(args[i])}};
        try {
            const personal::WipedBytes zip = personal::UnprotectOrvaneWifiMemory(args[i], password);
            nlohmann::ordered_json records = nlohmann::ordered_json::array();
            for (const auto& record : personal::ReadOrvaneWifiZipEntries(zip.view()))
                records.push_back({{"file", core::WideToUtf8(record.file)},
                                   {"name", core::WideToUtf8(record.name)},
                                   {"security", core::WideToUtf8(record.security)},
                                   {"key", core::WideToUtf8(record.key)}});
            item["records"] = std::move(records);
        } catch (const core::Error& error) {
            item["error"] = core::WideToUtf8(error.message());
        }
        out.push_back(std::move(item));
    }
    core::WriteWholeFile(args[3], out.dump());
}

int Run(const std::vector<std::wstring>& args) {
    if (args.size() >= 5 && args[1] == L"list-profiles") {
        ListProfiles(args);
        return 0;
    }
    if (args.size() == 4 && args[1] == L"zip-write") {
        personal::ZipWriter writer;
        AddFolder(writer, args[3], L"");
        core::WriteWholeFile(args[2], writer.Finish());
        return 0;
    }
    if (args.size() == 5 && args[1] == L"time-open") {
        const std::wstring password = core::Utf8ToWide(core::ReadWholeFile(args[3]));
        LARGE_INTEGER frequency, start, end;
        ::QueryPerformanceFrequency(&frequency);
        std::string lines;
        for (int round = 0, rounds = std::stoi(args[4]); round < rounds; ++round) {
            ::QueryPerformanceCounter(&start);
            personal::UnprotectOrvaneWifiMemory(args[2], password);
            ::QueryPerformanceCounter(&end);
            lines +=
                std::to_string(1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart)) +
                "\n";
        }
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), lines.data(), DWORD(lines.size()), &written, nullptr);
        return 0;
    }
    if (args.size() == 4 && args[1] == L"protect-secret") {
        core::WriteOrvaneSecret(args[3], core::Utf8ToWide(core::ReadWholeFile(args[2])));
        return 0;
    }
    if (args.size() == 4 && args[1] == L"access-list") {
        // The folder's access list and this user's SID, one per line, into a file.
        const core::UniqueHandle folder(::CreateFileW(args[2].c_str(), READ_CONTROL,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder) return 1;
        core::WriteWholeFile(args[3], core::WideToUtf8(core::AccessListText(folder.get()) + L"\n" +
                                                       core::CurrentUserSid() + L"\n"));
        return 0;
    }
    if (args.size() == 4 && args[1] == L"zip-extract") {
        personal::ExtractZip(core::ReadWholeFile(args[2]), args[3]);
        return 0;
    }
    if (args.size() < 2) return 2;
    const std::wstring& op = args[1];
    if (args.size() == 5 && op.find(L"protect-") != std::wstring::npos) {
        const std::wstring password = core::Utf8ToWide(core::ReadWholeFile(args[4]));
        if (op == L"protect-file") {
            personal::ProtectOrvaneFile(args[2], args[3], password);
        } else if (op == L"unprotect-file") {
            personal::UnprotectOrvaneFile(args[2], args[3], password);
        } else if (op == L"protect-memory") {
            core::WriteWholeFile(args[3],
                                 personal::ProtectOrvaneWifiMemory(core::ReadWholeFile(args[2]), password));
        } else if (op == L"unprotect-memory") {
            core::WriteWholeFile(args[3], personal::UnprotectOrvaneWifiMemory(args[2], password).view());
        } else {
            return 2;
        }
        return 0;
    }
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args(argv, argv + argc);
    try {
        const int code = Run(args);
        if (code == 2) WriteError("usage: see the head of wifi_tool.cpp\n");
        return code;
    } catch (const core::Error& error) {
        WriteError(core::WideToUtf8(error.message()) + "\n");
    } catch (const std::exception& error) {
        WriteError(std::string(error.what()) + "\n");
    }
    return 1;
}
