// Test addresses: the settings that the tests may point at a server of their own are taken
// only when the address names this machine. What the address names is what WinHTTP, which
// later connects to it, reads from it (CrackHttpAddress), not a guess from its text.
#pragma once

#include <string_view>

#include "core/winhttp.h"

namespace orvane::core {

// True for an address read by WinHTTP whose host is exactly localhost (in any case) or
// 127.0.0.1, without a user name or password.
bool NamesThisMachine(const HttpAddress& address);

// Both: true when WinHTTP would connect to this machine alone.
bool IsThisMachineAddress(std::wstring_view address);

} // namespace orvane::core
