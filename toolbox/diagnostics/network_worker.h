// The network probe's worker (mode Network): which interface carries the PC's traffic, whether
// the Internet answers, and the record the header's network panel is painted from.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "diagnostics/probe_rules.h"
#include "diagnostics/probe_settings.h"

namespace orvane::diagnostics {

// Where the worker's facts come from; tests replace some of them.
struct NetworkSources {
    // The system's interfaces in its order. Throws when they cannot be listed.
    std::function<std::vector<NetInterface>()> interfaces;
    // The output of netsh.exe wlan show interfaces. Throws when netsh cannot run.
    std::function<std::wstring()> wlanInterfaces;
    // The two reachability probes, in order: true when the probe succeeded. Never throw.
    std::function<bool()> connectTest;
    std::function<bool()> homePage;
};

// The system's own sources, with the endpoints of `settings`.
NetworkSources SystemNetworkSources(const ProbeSettings& settings);

// The interfaces from IP Helper (GetAdaptersAddresses with gateways).
std::vector<NetInterface> SystemInterfaces();

// netsh.exe from the system folder; its error output is discarded.
std::wstring RunWlanShowInterfaces();

// The network record from the sources; never throws (a failure of the interface list ends the
// gathering with "Vérification indisponible"). Numbers in the regional settings of `locale`
// (empty: the user's).
NetworkRecord GatherNetworkRecord(const NetworkSources& sources, const std::wstring& locale = {});

// Invoke-NetworkWorker: writes the record to -ResultPath; always exits with 0.
int InvokeNetworkWorker(const core::WorkerRequest& parameters);

} // namespace orvane::diagnostics
