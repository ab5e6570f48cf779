// A folder of its own for each test, under the user's temporary folder, removed after it.
#pragma once

#include <windows.h>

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

} // namespace orvane::test
