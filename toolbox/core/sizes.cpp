#include "core/sizes.h"

namespace orvane::core {

std::wstring FormatGigabytes(int64_t bytes) {
    constexpr uint64_t kGigabyte = 1ull << 30;
    // The magnitude, exact even for the most negative value.
    const uint64_t magnitude = bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    // Hundredths of a gigabyte: whole part times 100 plus the remainder's hundredths; all of it
    // fits in 64 bits (the remainder times 100 stays below 2^37).
    const uint64_t scaledRemainder = (magnitude % kGigabyte) * 100;
    uint64_t hundredths = magnitude / kGigabyte * 100 + scaledRemainder / kGigabyte;
    const uint64_t rest = scaledRemainder % kGigabyte;
    if (rest > kGigabyte / 2 || (rest == kGigabyte / 2 && hundredths % 2 == 1)) ++hundredths;

    std::wstring text = (bytes < 0 && hundredths != 0) ? L"-" : L"";
    text += std::to_wstring(hundredths / 100);
    const auto cents = static_cast<unsigned>(hundredths % 100);
    if (cents != 0) {
        text += L'.';
        text += static_cast<wchar_t>(L'0' + cents / 10);
        if (cents % 10 != 0) text += static_cast<wchar_t>(L'0' + cents % 10);
    }
    return text;
}

} // namespace orvane::core
