#include "diagnostics/probe_settings.h"

#include <cwctype>

#include "core/files.h"
#include "core/machine_address.h"
#include "core/text.h"

namespace orvane::diagnostics {

namespace {

// A web address is replaced only by an address of this machine. True when it was.
bool OverrideAddress(std::wstring& setting, const wchar_t* variable) {
    std::wstring value = core::EnvironmentVariable(variable);
    if (!core::IsThisMachineAddress(value)) return false;
    setting = std::move(value);
    return true;
}

// A host is replaced only by a name of this machine or a reserved name that never resolves.
void OverrideHost(std::wstring& setting, const wchar_t* variable) {
    std::wstring value = core::EnvironmentVariable(variable);
    if (IsTestHost(value)) setting = std::move(value);
}

} // namespace

bool IsTestHost(std::wstring_view host) {
    if (core::EqualsIgnoringCase(host, L"localhost") || host == L"127.0.0.1") return true;
    // A name under the reserved top-level domain .invalid: a label before it, and only the
    // characters of host names.
    constexpr std::wstring_view kInvalid = L".invalid";
    if (host.size() <= kInvalid.size() ||
        !core::EqualsIgnoringCase(host.substr(host.size() - kInvalid.size()), kInvalid))
        return false;
    for (const wchar_t c : host.substr(0, host.size() - kInvalid.size()))
        if (!(std::iswalnum(c) && c < 0x80) && c != L'-' && c != L'.') return false;
    return host.front() != L'.' && host.front() != L'-';
}

ProbeSettings LoadProbeSettings() {
    ProbeSettings settings{
        .connectTestUrl = L"http://www.msftconnecttest.com/connecttest.txt",
        .connectTestBody = L"Microsoft Connect Test",
        .homePageUrl = L"https://www.microsoft.com/",
        .resolverAddress = L"1.1.1.1",
        .webHost = L"www.microsoft.com",
    };
    // The body the connectivity test must answer goes with its server: it is taken only for a
    // server of this machine.
    if (OverrideAddress(settings.connectTestUrl, L"ORVANE_CONNECT_TEST_URL")) {
        std::wstring body = core::EnvironmentVariable(L"ORVANE_CONNECT_TEST_BODY");
        if (!body.empty()) settings.connectTestBody = std::move(body);
    }
    OverrideAddress(settings.homePageUrl, L"ORVANE_HOME_PAGE_URL");
    OverrideHost(settings.resolverAddress, L"ORVANE_RESOLVER_ADDRESS");
    OverrideHost(settings.webHost, L"ORVANE_WEB_HOST");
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
