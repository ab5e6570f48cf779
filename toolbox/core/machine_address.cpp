#include "core/machine_address.h"

#include <windows.h>
#include <winhttp.h>

#include "core/text.h"

namespace orvane::core {

std::optional<AddressParts> ReadAddressParts(std::wstring_view address) {
    if (address.empty()) return std::nullopt;
    const std::wstring text(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts)) return std::nullopt;
    AddressParts read;
    read.web = parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (parts.lpszHostName) read.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    read.userInfo = (parts.lpszUserName && parts.dwUserNameLength > 0) ||
                    (parts.lpszPassword && parts.dwPasswordLength > 0);
    return read;
}

bool NamesThisMachine(const AddressParts& parts) {
    if (!parts.web || parts.userInfo) return false;
    return EqualsIgnoringCase(parts.host, L"localhost") || parts.host == L"127.0.0.1";
}

bool IsThisMachineAddress(std::wstring_view address) {
    const std::optional<AddressParts> parts = ReadAddressParts(address);
    return parts && NamesThisMachine(*parts);
}

} // namespace orvane::core
