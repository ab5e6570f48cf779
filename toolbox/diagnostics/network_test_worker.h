// Card 28's network test (worker mode NetworkTest): the adapter that carries the default route
// and its gateway, a TCP connection to the resolver address and to the web host, and the
// system resolver's answer for the web host, as a few lines of text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "diagnostics/probe_rules.h"
#include "diagnostics/probe_settings.h"

namespace orvane::diagnostics {

inline constexpr int kConnectTimeoutMs = 2500;

enum class ConnectResult { Connected, Failed, TimedOut };

// "OK", "Échec", "Délai dépassé".
std::wstring ConnectResultText(ConnectResult result);

// "{host}:{port} — {result}".
std::wstring TargetLine(const std::wstring& host, unsigned short port, ConnectResult result);

// "Carte : {alias}" and "Passerelle : {gateways}" for the first interface (up, neither loopback
// nor tunnel) with an IPv4 default gateway; nothing when none has one.
std::vector<std::wstring> RouteLines(const std::vector<NetInterface>& interfaces);

// What the system resolver answered: addresses, or the error's text.
struct Resolution {
    std::vector<std::wstring> addresses;
    std::optional<std::wstring> error;
};

// The DNS line, given the lines already written (for the "service web accessible" case).
std::wstring DnsLine(const Resolution& resolution, const std::vector<std::wstring>& lines,
                     const std::wstring& webHost, unsigned short port);

struct NetworkTestSources {
    // The interfaces with their gateways. Throws when they cannot be listed (the test fails).
    std::function<std::vector<NetInterface>()> interfaces;
    // A TCP connection bounded by kConnectTimeoutMs, closed before it returns. Throws Error
    // when the attempt cannot even start (no socket).
    std::function<ConnectResult(const std::wstring& host, unsigned short port)> connect;
    std::function<Resolution(const std::wstring& host)> resolve;
};

NetworkTestSources SystemNetworkTestSources();

// Winsock: the host resolved (GetAddrInfoW) and connected within the bound, address after address.
ConnectResult ConnectWithin(const std::wstring& host, unsigned short port, int timeoutMs);

// GetAddrInfoW of the host, both families, in the order returned.
Resolution ResolveHost(const std::wstring& host);

// The report's lines joined with CR LF. Throws Error (the stop request's message too).
std::wstring RunNetworkTest(const NetworkTestSources& sources, const ProbeSettings& settings,
                            const std::wstring& stopPath);

// Invoke-NetworkTestWorker with these sources; exits with 0 on success, 1 on failure.
int RunNetworkTestWorker(const core::WorkerRequest& parameters, const NetworkTestSources& sources,
                         const ProbeSettings& settings);

int InvokeNetworkTestWorker(const core::WorkerRequest& parameters);

} // namespace orvane::diagnostics
