#include "maintenance/outside_addresses.h"

#include "core/files.h"
#include "core/machine_address.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kVendorHome[] = L"https://ninite.com/";
constexpr wchar_t kInstaller[] = L"https://ninite.com/brave-chrome-vlc/ninite.exe";
constexpr wchar_t kLaunchScript[] = L"https://christitus.com/win";

} // namespace

std::wstring AddressSetting(std::wstring_view compiled, std::wstring_view replacement) {
    return std::wstring(core::IsThisMachineAddress(replacement) ? replacement : compiled);
}

OutsideAddresses OutsideWebAddresses() {
    return {
        AddressSetting(kVendorHome, core::EnvironmentVariable(kVendorHomeVariable)),
        AddressSetting(kInstaller, core::EnvironmentVariable(kInstallerVariable)),
        AddressSetting(kLaunchScript, core::EnvironmentVariable(kLaunchScriptVariable)),
    };
}

} // namespace orvane::maintenance
