// Whether the test platform keeps access lists: Windows does; Wine may keep none and read back
// one made from the Unix permissions, and a test then cannot compare what it reads back.
#pragma once

#include <windows.h>

#include <string>

#include "core/access_list.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::test {

// True when a file given an access list in `folder` reads the same list back.
inline bool KeepsAccessLists(const std::wstring& folder) {
    const std::wstring probe = core::JoinPath(folder, L"acl-probe");
    const std::wstring list = L"D:P(A;;FA;;;BA)";
    core::UniqueHandle file(::CreateFileW(probe.c_str(), READ_CONTROL | WRITE_DAC | DELETE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) return false;
    try {
        core::SetProtectedAccessList(file.get(), list, probe);
        return core::AccessListText(file.get()) == list;
    } catch (...) {
        return false;
    }
}

} // namespace orvane::test
