/*
 * Finds the interface that carries the machine's traffic, checks whether the Internet answers, and
 * saves both as one record. InvokeNetworkWorker builds the system sources from the probe settings
 * and hands them to GatherNetworkRecord, which asks for the interfaces first, then the Wi-Fi name
 * if the chosen adapter is wireless, then the reachability probes. The record starts from fallback
 * texts that readings replace one by one, so a failure along the way still leaves something to
 * save.
 */
#include "diagnostics/network_worker.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <array>
#include <memory>

#include "core/error.h"
#include "core/exchange.h"
#include "core/text.h"
#include "core/tool.h"
#include "diagnostics/http_probe.h"

namespace orvane::diagnostics {

namespace {

// Needs an address IsIPv4 has accepted, since the cast is not checked. sin_addr is held in network
// byte order, so its bytes read in memory order are already in dotted order: C0 A8 01 0A gives
// 192.168.1.10.
std::wstring IPv4Text(const SOCKADDR* address) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ipv4->sin_addr);
    return std::to_wstring(bytes[0]) + L"." + std::to_wstring(bytes[1]) + L"." + std::to_wstring(bytes[2]) +
           L"." + std::to_wstring(bytes[3]);
}

bool IsIPv4(const SOCKET_ADDRESS& address) {
    return address.lpSockaddr && address.lpSockaddr->sa_family == AF_INET;
}

// A probe that fails in any way has not succeeded.
template <typename Probe> std::function<bool()> Guarded(Probe probe) {
    return [probe]() noexcept {
        try {
            return probe();
        } catch (...) {
            return false;
        }
    };
}

} // namespace

std::vector<NetInterface> SystemInterfaces() {
    // Without the gateway flag no gateway list is filled in, and ChooseAdapter would fall back to
    // the first interface kept.
    constexpr ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                            GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::unique_ptr<unsigned char[]> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into size, so the next pass allocates enough.
    // Several passes are allowed because adapters can appear between two calls; a fourth overflow
    // ends in the throw below.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer = std::make_unique<unsigned char[]>(size);
        result = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    // No adapters at all is an answer, not a failure: the caller gets an empty list and the
    // reachability probes still run.
    if (result == ERROR_NO_DATA) return {};
    if (result != ERROR_SUCCESS) throw core::SystemError(result);

    std::vector<NetInterface> list;
    // The nodes and the strings they point to lie inside buffer, so it must stay alive until the
    // walk ends.
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter;
         adapter = adapter->Next) {
        NetInterface item;
        item.name = adapter->FriendlyName ? adapter->FriendlyName : L"";
        item.description = adapter->Description ? adapter->Description : L"";
        item.type = adapter->IfType;
        item.up = adapter->OperStatus == IfOperStatusUp;
        // A link speed above the signed range turns negative here, which SpeedText treats as
        // unknown.
        item.speed = static_cast<int64_t>(adapter->ReceiveLinkSpeed);
        std::vector<std::wstring> gateways, addresses;
        for (auto* gateway = adapter->FirstGatewayAddress; gateway; gateway = gateway->Next)
            if (IsIPv4(gateway->Address)) gateways.push_back(IPv4Text(gateway->Address.lpSockaddr));
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next)
            if (IsIPv4(unicast->Address)) addresses.push_back(IPv4Text(unicast->Address.lpSockaddr));
        item.gateways = std::move(gateways);
        item.ipv4 = std::move(addresses);
        list.push_back(std::move(item));
    }
    return list;
}

std::wstring RunWlanShowInterfaces() {
    const std::array<std::wstring, 3> arguments{L"wlan", L"show", L"interfaces"};
    core::ToolOptions options;
    options.streams = core::ToolStreams::Separate;
    const core::ToolRun run = core::RunTool(core::SystemToolPath(L"netsh.exe"), arguments, options);
    return core::ToolOutputText(run.output);
}

NetworkSources SystemNetworkSources(const ProbeSettings& settings) {
    NetworkSources sources;
    sources.interfaces = SystemInterfaces;
    sources.wlanInterfaces = RunWlanShowInterfaces;
    // The URL and expected body are copied into the closure, so the sources do not depend on the
    // lifetime of settings. Comparing the body matters: a sign-in portal that answers 200 with its
    // own page does not pass.
    sources.connectTest = Guarded([url = settings.connectTestUrl, expected = settings.connectTestBody] {
        const HttpAnswer answer = HttpRequest(L"GET", url);
        return answer.status >= 200 && answer.status < 400 &&
               core::TrimUnicodeSpace(core::Utf8ToWide(answer.body)) == expected;
    });
    sources.homePage = Guarded([url = settings.homePageUrl] {
        const HttpAnswer answer = HttpRequest(L"HEAD", url);
        return answer.status >= 200 && answer.status <= 399;
    });
    return sources;
}

NetworkRecord GatherNetworkRecord(const NetworkSources& sources, const std::wstring& locale) {
    NetworkRecord record = NetworkFallbackRecord();
    bool adapterChosen = false;
    try {
        const std::vector<NetInterface> kept = KeptInterfaces(sources.interfaces());
        if (const std::optional<size_t> chosen = ChooseAdapter(kept)) {
            const NetInterface& adapter = kept[*chosen];
            adapterChosen = true;
            record.adapter = adapter.name;
            if (const auto speed = SpeedText(adapter.speed, locale)) record.speed = *speed;
            if (adapter.ipv4)
                if (const auto address = UsableIPv4(*adapter.ipv4)) record.ipv4 = *address;
            if (IsWifiAdapter(adapter)) {
                record.type = L"Wi-Fi";
                // Has its own handler so that a netsh failure costs the SSID alone; the outer one
                // would end the gathering before the probes.
                try {
                    record.ssid = FindSsid(sources.wlanInterfaces());
                } catch (...) {
                    // no SSID: the panel shows the adapter's name
                }
            } else {
                record.type = L"Ethernet / Réseau";
            }
        }
    } catch (...) {
        record.message = kCheckUnavailableText;
        return record;
    }
    // The home page is asked only when the connect test fails. Both run even with no adapter
    // chosen, which affects the message alone.
    record.online = sources.connectTest() || sources.homePage();
    record.message = NetworkMessage(record.online, adapterChosen);
    return record;
}

int InvokeNetworkWorker(const core::WorkerRequest& parameters) {
    NetworkRecord record = NetworkFallbackRecord();
    try {
        record = GatherNetworkRecord(SystemNetworkSources(LoadProbeSettings()));
    } catch (...) {
        record.message = kCheckUnavailableText;
    }
    SaveProbeRecord(parameters.resultPath, record);
    return 0;
}

} // namespace orvane::diagnostics
