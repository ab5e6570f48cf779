// A folder of its own for each test, under the user's temporary folder, removed after it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/exchange.h"
#include "core/files.h"

namespace orvane::test {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& name)
        : path_(core::JoinPath(core::TempFolder(),
                               L"orvane-test-" + name + L"-" + std::to_wstring(::GetCurrentProcessId()))) {
        core::RemoveTree(path_);
        core::CreateDirectories(path_);
    }
    ~ScratchFolder() { core::RemoveTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return core::JoinPath(path_, name); }

private:
    std::wstring path_;
};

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

} // namespace orvane::test
