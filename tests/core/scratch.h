// What the core tests share: a folder of its own for each test, scoped variables, Unix links.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "core/exchange.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::test {

// An environment variable of this process (children inherit it) set until the end of the
// scope, then given back its earlier value or its absence.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        if (const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0); size > 0) {
            std::wstring old(size, L'\0');
            old.resize(::GetEnvironmentVariableW(name, old.data(), size));
            previous_ = old;
        }
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, previous_ ? previous_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> previous_;
};

// Starts one of the platform's own programs on the Unix names of `paths`. Wine hands a Unix
// program over without waiting for it: the caller watches for the program's effect.
inline bool StartUnixProgram(const wchar_t* program, std::initializer_list<std::wstring> paths) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    std::wstring command = program;
    for (const std::wstring& path : paths) {
        char* name = unixName(path.c_str());
        if (!name) return false;
        command += L" \"" + core::Utf8ToWide(name) + L"\""; // Unix names are UTF-8
        ::HeapFree(::GetProcessHeap(), 0, name);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &started))
        return false;
    const core::UniqueHandle process(started.hProcess), thread(started.hThread);
    return true;
}

// Makes `link` a Unix symbolic link to `target` with the platform's own ln; Wine lists such a
// folder as a reparse point and reports the place it leads to. False where that cannot be done.
inline bool MakeUnixFolderLink(const std::wstring& target, const std::wstring& link) {
    if (!StartUnixProgram(L"Z:\\bin\\ln -s", {target, link})) return false;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const DWORD attributes = ::GetFileAttributesW(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        ::Sleep(50);
    }
    return false;
}

// Removes a tree that the system's own removal left standing because it holds a Unix link
// (Wine cannot delete one), with the platform's rm, which removes links without following them.
inline void RemoveTreeWithUnixLinks(const std::wstring& path) {
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (!StartUnixProgram(L"Z:\\bin\\rm -rf", {path})) return;
    for (int attempt = 0; attempt < 200 && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
         ++attempt)
        ::Sleep(50);
}

// A folder of its own for each test, under the user's temporary folder, removed after it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name)
        : path_(core::JoinPath(core::TempFolder(),
                               L"orvane-test-" + name + L"-" + std::to_wstring(::GetCurrentProcessId()))) {
        Remove();
        core::CreateDirectories(path_);
    }
    ~ScratchFolder() { Remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return core::JoinPath(path_, name); }

private:
    void Remove() {
        core::RemoveTree(path_);
        RemoveTreeWithUnixLinks(path_);
    }

    std::wstring path_;
};

} // namespace orvane::test
