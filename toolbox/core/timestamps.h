// Every date format the system writes, in one place.
//   names:  yyyyMMdd_HHmmss (job ids, report names), yyyyMMdd-HHmmss (start-up log), local time
//   text:   yyyy-MM-dd HH:mm:ss, local time (information files, reports)
//   logs:   yyyy-MM-ddTHH:mm:ss, local time (the sortable form of the worker logs)
//   JSON:   yyyy-MM-ddTHH:mm:ss.fffffff followed by Z (UTC) or by the UTC offset +hh:mm / -hh:mm
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace orvane::core {

// One instant: UTC in 100 ns units since 1601 (a FILETIME), and the local offset from UTC
// in minutes at that instant.
struct Instant {
    uint64_t utcTicks = 0;
    int offsetMinutes = 0;
};

Instant Now();

// A FILETIME as one count of 100 ns units (since 1601 for a point in time), and back.
constexpr uint64_t ToTicks(const FILETIME& time) noexcept {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
constexpr FILETIME ToFileTime(uint64_t ticks) noexcept {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// yyyyMMdd_HHmmss of the local time.
std::wstring NameStamp(const Instant& instant);

// yyyyMMdd-HHmmss of the local time.
std::wstring LogNameStamp(const Instant& instant);

// yyyy-MM-dd HH:mm:ss of the local time.
std::wstring ReadableLocal(const Instant& instant);
// yyyy-MM-ddTHH:mm:ss of the local time.
std::wstring SortableLocal(const Instant& instant);

// yyyy-MM-ddTHH:mm:ss.fffffffZ
std::string IsoUtc(const Instant& instant);

// yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm of the local time.
std::string IsoLocal(const Instant& instant);

} // namespace orvane::core
