// Small helpers of the files tests: files with given content and times, listings, digests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::test {

// Puts files with chosen content and times on disk for tests, and reads back times, names and
// digests to compare. The path needs a folder part, which is created first. Ticks are FILETIME
// units, the same that WriteTicksOf returns, and 0 leaves the time the write gave.
inline void WriteFileAt(const std::wstring& path, const std::string& content, uint64_t writeTicks = 0) {
    const size_t cut = path.find_last_of(L'\\');
    core::CreateDirectories(path.substr(0, cut));
    core::WriteWholeFile(path, content);
    if (writeTicks) {
        // The time is set after the content, since writing would change it again.
        core::UniqueHandle file(::CreateFileW(core::ExtendedLengthPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                              nullptr));
        // Low half first: 0x0000000200000003 gives {3, 2}.
        FILETIME time{static_cast<DWORD>(writeTicks), static_cast<DWORD>(writeTicks >> 32)};
        if (!file || !::SetFileTime(file.get(), nullptr, nullptr, &time))
            throw core::SystemError(::GetLastError());
    }
}

// Returns 0 when the attributes cannot be read, as for a missing file.
inline uint64_t WriteTicksOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(core::ExtendedLengthPath(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Widened before the shift, because a DWORD has only 32 bits.
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// Names directly in a folder, "." and ".." left out.
inline std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    core::ForEachEntry(folder, [&](const core::FolderEntry& entry) {
        names.emplace_back(entry.name);
        return true;
    });
    return names;
}

// Depends on the content alone, so equal files match whatever their names or times.
inline std::string Digest(const std::wstring& path) {
    return core::DigestHex(core::FileSha256(path));
}

} // namespace orvane::test
