#include "core/machine_address.h"

#include "core/text.h"

namespace orvane::core {

bool NamesThisMachine(const HttpAddress& address) {
    if (address.userInfo) return false;
    return EqualsIgnoringCase(address.host, L"localhost") || address.host == L"127.0.0.1";
}

bool IsThisMachineAddress(std::wstring_view address) {
    if (address.empty()) return false;
    const std::optional<HttpAddress> read = CrackHttpAddress(std::wstring(address));
    return read && NamesThisMachine(*read);
}

} // namespace orvane::core
