#include "diagnostics/probe_settings.h"

#include <cwctype>

#include "core/files.h"
#include "core/machine_address.h"

namespace orvane::diagnostics {

namespace {

void Override(std::wstring& setting, const wchar_t* variable) {
    std::wstring value = core::EnvironmentVariable(variable);
    if (!value.empty()) setting = std::move(value);
}

// A web address is replaced only by an address of this machine.
void OverrideAddress(std::wstring& setting, const wchar_t* variable) {
    std::wstring value = core::EnvironmentVariable(variable);
    if (core::IsThisMachineAddress(value)) setting = std::move(value);
}

} // namespace

ProbeSettings LoadProbeSettings() {
    ProbeSettings settings{
        .connectTestUrl = L"http://www.msftconnecttest.com/connecttest.txt",
        .connectTestBody = L"Microsoft Connect Test",
        .homePageUrl = L"https://www.microsoft.com/",
        .resolverAddress = L"1.1.1.1",
        .webHost = L"www.microsoft.com",
    };
    OverrideAddress(settings.connectTestUrl, L"ORVANE_CONNECT_TEST_URL");
    Override(settings.connectTestBody, L"ORVANE_CONNECT_TEST_BODY");
    OverrideAddress(settings.homePageUrl, L"ORVANE_HOME_PAGE_URL");
    Override(settings.resolverAddress, L"ORVANE_RESOLVER_ADDRESS");
    Override(settings.webHost, L"ORVANE_WEB_HOST");
    const std::wstring port = core::EnvironmentVariable(L"ORVANE_NETWORK_TEST_PORT");
    if (!port.empty() && port.size() <= 5) {
        bool digits = true;
        for (const wchar_t c : port)
            digits = digits && std::iswdigit(c);
        const unsigned long value = digits ? std::wcstoul(port.c_str(), nullptr, 10) : 0;
        if (value >= 1 && value <= 65535) settings.testPort = static_cast<unsigned short>(value);
    }
    return settings;
}

} // namespace orvane::diagnostics
