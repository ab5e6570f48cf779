/*
 * Splits an http or https address into the pieces a WinHTTP connection and request need, and gives
 * nothing for any other scheme or a missing host.
 */
#include "core/winhttp.h"

namespace orvane::core {

std::optional<HttpAddress> CrackHttpAddress(const std::wstring& address) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into the address itself. Those pieces
    // are not null-terminated, so they are copied below by length, while the address is still
    // alive.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwUserNameLength = parts.dwPasswordLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts))
        return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    if (!parts.lpszHostName || parts.dwHostNameLength == 0) return std::nullopt;
    HttpAddress cracked;
    cracked.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    cracked.port = parts.nPort;
    if (parts.lpszUrlPath) cracked.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    // Path "/a" and extra part "?b=1" become "/a?b=1".
    if (parts.lpszExtraInfo) cracked.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (cracked.object.empty()) cracked.object = L"/";
    cracked.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    cracked.userInfo = (parts.lpszUserName && parts.dwUserNameLength > 0) ||
                       (parts.lpszPassword && parts.dwPasswordLength > 0);
    return cracked;
}

} // namespace orvane::core
