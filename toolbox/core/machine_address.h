// Test addresses: the settings that the tests may point at a server of their own are taken
// only when the address names this machine. What the address names is what WinHTTP, which
// later connects to it, reads from it, not a guess from its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::core {

// The parts of a web address that decide which machine it names.
struct AddressParts {
    bool web = false;      // http:// or https://
    std::wstring host;     // as WinHTTP reads it
    bool userInfo = false; // a user name or a password before an '@'
};

// WinHTTP's own reading of `address` (WinHttpCrackUrl); nothing when it reads no address.
std::optional<AddressParts> ReadAddressParts(std::wstring_view address);

// True for an http or https address whose host is exactly localhost (in any case) or
// 127.0.0.1, without a user name or password.
bool NamesThisMachine(const AddressParts& parts);

// Both: true when WinHTTP would connect to this machine alone.
bool IsThisMachineAddress(std::wstring_view address);

} // namespace orvane::core
