/*
 * Takes the current time with its local offset and formats it for names, display and ISO text. An
 * Instant holds UTC ticks of 100 ns plus an offset in minutes; local forms add the offset through
 * LocalTicks and then split the sum into calendar fields as if it were UTC. Formatting therefore
 * uses the offset stored by Now, not the time zone in force when the text is made.
 */
#include "core/timestamps.h"

#include <cstdio>
#include <cstdlib>

namespace orvane::core {

namespace {

constexpr int64_t kTicksPerMinute = 600'000'000;

// The calendar fields of a tick count, plus its fraction of a second in 100 ns units.
SYSTEMTIME Fields(uint64_t ticks, unsigned& fraction) noexcept {
    const FILETIME time = ToFileTime(ticks);
    // Zeroed first, so a tick count the system refuses gives zero fields rather than random ones.
    SYSTEMTIME fields{};
    ::FileTimeToSystemTime(&time, &fields);
    // SYSTEMTIME stops at milliseconds, so the finer digits come from the ticks themselves, from 0
    // to 9,999,999.
    fraction = static_cast<unsigned>(ticks % 10'000'000);
    return fields;
}

uint64_t LocalTicks(const Instant& instant) noexcept {
    // A negative offset wraps in the unsigned sum and still subtracts correctly: -300 minutes
    // takes away 180,000,000,000 ticks.
    return instant.utcTicks + static_cast<int64_t>(instant.offsetMinutes) * kTicksPerMinute;
}

std::string Iso(uint64_t ticks) {
    unsigned fraction = 0;
    const SYSTEMTIME t = Fields(ticks, fraction);
    char text[40];
    // The fraction is padded to 7 digits, so 1234 ticks read .0001234; without the zeros it would
    // be a different fraction.
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%07u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, fraction);
    return text;
}

std::wstring Stamp(const Instant& instant, wchar_t separator) {
    unsigned fraction = 0;
    const SYSTEMTIME t = Fields(LocalTicks(instant), fraction);
    wchar_t text[24];
    std::swprintf(text, 24, L"%04u%02u%02u%lc%02u%02u%02u", t.wYear, t.wMonth, t.wDay, separator, t.wHour,
                  t.wMinute, t.wSecond);
    return text;
}

// yyyy-MM-dd, the separator, HH:mm:ss of the local time.
std::wstring DateAndTime(const Instant& instant, wchar_t separator) {
    unsigned fraction = 0;
    const SYSTEMTIME t = Fields(LocalTicks(instant), fraction);
    wchar_t text[24];
    std::swprintf(text, 24, L"%04u-%02u-%02u%lc%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, separator, t.wHour,
                  t.wMinute, t.wSecond);
    return text;
}

} // namespace

Instant Now() {
    FILETIME utc;
    ::GetSystemTimePreciseAsFileTime(&utc);
    SYSTEMTIME utcFields, localFields;
    ::FileTimeToSystemTime(&utc, &utcFields);
    // The offset stays 0 if the conversion to local time below fails.
    Instant instant{ToTicks(utc), 0};
    FILETIME local;
    // A null zone means the system's current one, and converting this very instant applies the
    // daylight saving in force at it.
    if (::SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &localFields) &&
        ::SystemTimeToFileTime(&localFields, &local)) {
        // Both sides lost the sub-millisecond part alike; round to whole minutes.
        const int64_t difference = static_cast<int64_t>(ToTicks(local)) -
                                   static_cast<int64_t>(instant.utcTicks - instant.utcTicks % 10'000);
        // Half a minute is added away from zero because the division truncates: for five hours
        // behind, -180,300,000,000 / 600,000,000 gives -300.
        instant.offsetMinutes = static_cast<int>(
            (difference + (difference >= 0 ? 1 : -1) * kTicksPerMinute / 2) / kTicksPerMinute);
    }
    return instant;
}

// Fixed-width fields with the largest first, such as 20240309_140507, let names sort by local
// time.
std::wstring NameStamp(const Instant& instant) {
    return Stamp(instant, L'_');
}

std::wstring LogNameStamp(const Instant& instant) {
    return Stamp(instant, L'-');
}

std::wstring ReadableLocal(const Instant& instant) {
    return DateAndTime(instant, L' ');
}

std::wstring SortableLocal(const Instant& instant) {
    return DateAndTime(instant, L'T');
}

std::string IsoUtc(const Instant& instant) {
    return Iso(instant.utcTicks) + "Z";
}

std::string IsoLocal(const Instant& instant) {
    // The sign is printed apart from the digits, so -330 gives -05:30 and not -05:-30, and -30
    // keeps its minus although its hours are 0.
    const int offset = std::abs(instant.offsetMinutes);
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%c%02d:%02d", instant.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return Iso(LocalTicks(instant)) + suffix;
}

} // namespace orvane::core
