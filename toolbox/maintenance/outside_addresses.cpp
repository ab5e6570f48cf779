#include "maintenance/outside_addresses.h"

#include "core/files.h"
#include "core/text.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kVendorHome[] = L"https://ninite.com/";
constexpr wchar_t kInstaller[] = L"https://ninite.com/brave-chrome-vlc/ninite.exe";
constexpr wchar_t kLaunchScript[] = L"https://christitus.com/win";

// True for an address whose host is the loopback: scheme, host, then a port, a path or nothing.
bool IsLoopbackAddress(std::wstring_view address) {
    for (std::wstring_view scheme : {L"https://", L"http://"}) {
        if (!core::StartsWithIgnoringCase(address, scheme)) continue;
        const std::wstring_view rest = address.substr(scheme.size());
        for (std::wstring_view host : {L"127.0.0.1", L"localhost"}) {
            if (!core::StartsWithIgnoringCase(rest, host)) continue;
            if (rest.size() == host.size()) return true;
            const wchar_t next = rest[host.size()];
            if (next == L':' || next == L'/') return true;
        }
    }
    return false;
}

} // namespace

std::wstring AddressSetting(std::wstring_view compiled, std::wstring_view replacement) {
    return std::wstring(IsLoopbackAddress(replacement) ? replacement : compiled);
}

OutsideAddresses OutsideWebAddresses() {
    return {
        AddressSetting(kVendorHome, core::EnvironmentVariable(kVendorHomeVariable)),
        AddressSetting(kInstaller, core::EnvironmentVariable(kInstallerVariable)),
        AddressSetting(kLaunchScript, core::EnvironmentVariable(kLaunchScriptVariable)),
    };
}

} // namespace orvane::maintenance
