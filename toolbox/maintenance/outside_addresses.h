// The web addresses of the outside programs the cards fetch or open: the installer vendor's
// home page, its permalink for the Brave + Chrome + VLC installer, and the outside utility's
// launch script. Compiled defaults; for the tests an environment variable can point each one
// at a server on this machine's loopback, and at nothing else.
#pragma once

#include <string>
#include <string_view>

namespace orvane::maintenance {

// The installer vendor's web-site domain: its home page and its installer's permalink are on
// it, card 23 shows it in capitals and card 06's failure names it.
inline constexpr std::wstring_view kInstallerVendorDomain = L"ninite.com";

struct OutsideAddresses {
    std::wstring vendorHome;
    std::wstring installer;
    std::wstring launchScript;
};

// The environment variables that may replace them.
inline constexpr wchar_t kVendorHomeVariable[] = L"ORVANE_VENDOR_HOME_URL";
inline constexpr wchar_t kInstallerVariable[] = L"ORVANE_INSTALLER_URL";
inline constexpr wchar_t kLaunchScriptVariable[] = L"ORVANE_LAUNCH_SCRIPT_URL";

// The addresses in use.
OutsideAddresses OutsideWebAddresses();

// `replacement` when it is an https:// or http:// address of this machine (core::IsThisMachineAddress:
// host localhost or 127.0.0.1, no user name or password, any port, any path), else `compiled`.
std::wstring AddressSetting(std::wstring_view compiled, std::wstring_view replacement);

} // namespace orvane::maintenance
