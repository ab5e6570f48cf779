// The bench's own programs (the UI driver, the fake tool, the stand-in toolbox) print UTF-8: these
// write it to a standard handle as bytes, whatever the handle is (a file, a pipe, or none).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/text.h"

namespace orvane::testbench {

inline std::string Utf8(std::wstring_view text) {
    return core::WideToUtf8(text);
}

// Writes the bytes to the standard handle; without a handle, or once a write fails, the rest is
// dropped: the caller's output is a report, not a result.
inline void WriteStd(DWORD stdHandle, std::string_view bytes) {
    const HANDLE out = ::GetStdHandle(stdHandle);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    while (!bytes.empty() && ::WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
           written)
        bytes.remove_prefix(written);
}

} // namespace orvane::testbench
