// The files that the launcher carries inside its own executable, in unpacking order.
// The table is generated at build time; the bytes are embedded as read-only data.
#pragma once

#include <span>
#include <string_view>

namespace orvane::launcher {

struct CarriedFile {
    std::wstring_view name; // stored name, also the name written into the run folder
    const unsigned char* begin;
    const unsigned char* end;

    std::string_view bytes() const noexcept {
        return {reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin)};
    }
};

// The first file is the toolbox program, which the launcher starts.
std::span<const CarriedFile> CarriedFiles() noexcept;

} // namespace orvane::launcher
