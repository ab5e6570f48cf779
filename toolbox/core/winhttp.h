// WinHTTP: the owner of its handles and the reading of an address, for every part that talks
// HTTP (the connection probe, the outside installer's download). Failures of its calls carry
// WinHTTP's own texts (SystemMessage reads them from winhttp.dll).
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <optional>
#include <string>

#include "core/unique_handle.h"

namespace orvane::core {

// A session, a connection or a request.
using UniqueInternet = UniqueResource<BoolClosedTraits<HINTERNET, ::WinHttpCloseHandle>>;

// The parts of an address that WinHttpConnect and WinHttpOpenRequest take.
struct HttpAddress {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;   // path and query, "/" when the address has none
    bool secure = false;   // https
    bool userInfo = false; // a user name or a password before an '@'
};

// An http or https address read by WinHTTP; none when it cannot read it or when it names no host.
std::optional<HttpAddress> CrackHttpAddress(const std::wstring& address);

} // namespace orvane::core
