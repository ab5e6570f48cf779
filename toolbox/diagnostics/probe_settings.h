// The web endpoints of the network probes. Each has a compiled default, the real address, and
// an environment variable that can point it elsewhere (the tests point them at servers they
// start on 127.0.0.1). They can be pointed only at this machine (or, for the network test's
// hosts, at a reserved name that never resolves).
#pragma once

#include <string>
#include <string_view>

namespace orvane::diagnostics {

struct ProbeSettings {
    // Network panel: the connectivity test (plain HTTP GET) and the body it must answer, then
    // the operating-system vendor's home page (HTTPS HEAD).
    std::wstring connectTestUrl;  // ORVANE_CONNECT_TEST_URL
    std::wstring connectTestBody; // ORVANE_CONNECT_TEST_BODY
    std::wstring homePageUrl;     // ORVANE_HOME_PAGE_URL
    // Network test: a public resolver's IPv4 address and the vendor's web host, on port 443.
    std::wstring resolverAddress;  // ORVANE_RESOLVER_ADDRESS
    std::wstring webHost;          // ORVANE_WEB_HOST
    unsigned short testPort = 443; // ORVANE_NETWORK_TEST_PORT (tests only: a port they may open)
};

// True for a host a test may name: localhost, 127.0.0.1, or a name under the reserved domain
// .invalid (which never resolves).
bool IsTestHost(std::wstring_view host);

// The compiled defaults with the environment's overrides applied (an empty variable keeps the
// default; a web address that does not name this machine, core::IsThisMachineAddress, keeps
// it, and so does the connectivity test's body; the resolver and the web host keep theirs
// unless IsTestHost; a port that is not a number from 1 to 65535 keeps 443).
ProbeSettings LoadProbeSettings();

} // namespace orvane::diagnostics
