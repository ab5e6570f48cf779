// Sizes as the system shows them: bytes in "Go" (bytes divided by 2^30).
#pragma once

#include <cstdint>
#include <string>

namespace orvane::core {

// Bytes as gigabytes (÷ 1,073,741,824) rounded exactly to 2 decimals, ties to even, with a
// decimal point and no trailing zeros: "0", "1.5", "2.25", "0.01". Exact for every 64-bit count.
std::wstring FormatGigabytes(int64_t bytes);

} // namespace orvane::core
