/*
 * Builds the three outside addresses from compiled defaults, each replaceable on its own by an
 * environment variable that names this machine.
 */
#include "maintenance/outside_addresses.h"

#include "core/files.h"
#include "core/machine_address.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kInstallerPath[] = L"/brave-chrome-vlc/ninite.exe";
constexpr wchar_t kLaunchScript[] = L"https://christitus.com/win";

} // namespace

// A localhost replacement wins; an empty one, or one naming another host, silently gives the
// compiled address.
std::wstring AddressSetting(std::wstring_view compiled, std::wstring_view replacement) {
    return std::wstring(core::IsThisMachineAddress(replacement) ? replacement : compiled);
}

OutsideAddresses OutsideWebAddresses() {
    // Both vendor addresses derive from this one prefix, so they keep the same domain.
    const std::wstring site = L"https://" + std::wstring(kInstallerVendorDomain);
    return {
        AddressSetting(site + L"/", core::EnvironmentVariable(kVendorHomeVariable)),
        AddressSetting(site + kInstallerPath, core::EnvironmentVariable(kInstallerVariable)),
        AddressSetting(kLaunchScript, core::EnvironmentVariable(kLaunchScriptVariable)),
    };
}

} // namespace orvane::maintenance
