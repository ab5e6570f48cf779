// The probe workers' gathering with stand-in sources: the network record for each shape of
// interface list, netsh answer and reachability; the status record's two writes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/error.h"
#include "core/text.h"
#include "diagnostics/network_worker.h"
#include "diagnostics/system_status_worker.h"

namespace orvane::diagnostics {
namespace {

// Runs GatherNetworkRecord and GatherSystemStatus on sources held in memory, then compares the
// records they yield as JSON text or field by field. For the network, a test fills a Scenario,
// Sources() wraps its fields in callbacks, and the call counters show which queries ran. For the
// status, FakeDisks and two lambdas answer while a callback collects each write in order. Sources
// on both sides can throw, and the tests expect a complete record even then.
NetInterface Up(std::wstring name, std::vector<std::wstring> gateways, std::vector<std::wstring> ipv4,
                unsigned long type = 6, int64_t speed = 1000000000) {
    NetInterface item;
    item.name = std::move(name);
    item.description = L"Carte réseau";
    item.type = type;
    item.up = true;
    item.speed = speed;
    item.gateways = std::move(gateways);
    item.ipv4 = std::move(ipv4);
    return item;
}

// The callbacks made by Sources() capture this, so the Scenario must outlive them, and a field
// changed later still shows in their answers. Left untouched, it describes a PC with no interface,
// a failing netsh and two probes that answer no.
struct Scenario {
    std::vector<NetInterface> interfaces;
    bool listFails = false;
    std::optional<std::wstring> netsh; // none: netsh fails
    bool connectTest = false, homePage = false;
    int netshCalls = 0, homePageCalls = 0;

    NetworkSources Sources() {
        NetworkSources sources;
        sources.interfaces = [this] {
            if (listFails) throw core::Error(L"liste indisponible");
            return interfaces;
        };
        sources.wlanInterfaces = [this] {
            // Counted before the throw, so a failed netsh call counts too.
            ++netshCalls;
            if (!netsh) throw core::Error(L"netsh absent");
            return *netsh;
        };
        sources.connectTest = [this] { return connectTest; };
        sources.homePage = [this] {
            ++homePageCalls;
            return homePage;
        };
        return sources;
    }
};

std::string Dump(const core::Record& record) {
    return record.dump();
}

TEST(NetworkWorker, RecordForEachShape) {
    {
        Scenario none;
        EXPECT_EQ(Dump(RecordOf(GatherNetworkRecord(none.Sources(), L"fr-FR"))),
                  R"({"Online":false,"Type":"Non détecté","SSID":"","Adapter":"—","Speed":"—","IPv4":"—",)"
                  R"("Message":"Réseau non détecté"})");
    }
    {
        Scenario ethernet;
        // The speed is in bits per second: 100000000 / 1000000 gives the expected "100 Mb/s". Both
        // probes stay false, so the message blames Internet and not the network, unlike the empty
        // list above.
        ethernet.interfaces = {Up(L"Ethernet", {L"192.168.1.1"}, {L"192.168.1.20"}, 6, 100000000)};
        EXPECT_EQ(
            Dump(RecordOf(GatherNetworkRecord(ethernet.Sources(), L"fr-FR"))),
            R"({"Online":false,"Type":"Ethernet / Réseau","SSID":"","Adapter":"Ethernet","Speed":"100 Mb/s",)"
            R"("IPv4":"192.168.1.20","Message":"Internet non détecté"})");
        EXPECT_EQ(ethernet.netshCalls, 0) << "netsh only for a Wi-Fi adapter";
    }
    {
        Scenario twoAdapters; // the gateway on the second, whose only address is link-local
        twoAdapters.interfaces = {Up(L"vEthernet", {}, {L"172.20.0.1"}),
                                  Up(L"Ethernet 2", {L"0.0.0.0", L"10.0.0.1"}, {L"169.254.7.7"}, 6, 0)};
        // connectTest stays false, so Online can only come from the home page, the second probe.
        twoAdapters.homePage = true;
        const core::Record record = RecordOf(GatherNetworkRecord(twoAdapters.Sources(), L"fr-FR"));
        EXPECT_EQ(record["Adapter"], "Ethernet 2");
        EXPECT_EQ(record["IPv4"], "—");
        EXPECT_EQ(record["Speed"], "—");
        EXPECT_EQ(record["Online"], true);
        EXPECT_EQ(record["Message"], "Internet connecté");
    }
}

TEST(NetworkWorker, WifiAndNetsh) {
    // The BSSID line comes first and contains the letters SSID, so a loose search would return the
    // hardware address instead of Maison.
    const std::wstring withSsid = L"    BSSID   : 01:02:03:04:05:06\r\n    SSID    : Maison\r\n";
    // A named network, an output with no SSID line, and a netsh that throws. The last two leave
    // SSID empty without touching Type or Online.
    const std::pair<std::optional<std::wstring>, const char*> cases[] = {
        {withSsid, "Maison"},
        {L"    Nom : Wi-Fi\r\n    État : déconnecté\r\n", ""},
        {std::nullopt, ""},
    };
    for (const auto& [output, ssid] : cases) {
        Scenario wifi;
        wifi.interfaces = {Up(L"Wi-Fi", {L"192.168.0.254"}, {L"192.168.0.12"}, 71)};
        wifi.netsh = output;
        wifi.connectTest = true;
        const core::Record record = RecordOf(GatherNetworkRecord(wifi.Sources(), L"fr-FR"));
        EXPECT_EQ(record["Type"], "Wi-Fi");
        EXPECT_EQ(record["SSID"], ssid);
        EXPECT_EQ(record["Online"], true);
        EXPECT_EQ(wifi.homePageCalls, 0) << "the first probe that succeeds ends the probing";
    }
}

TEST(NetworkWorker, FailedInterfaceListEndsTheGathering) {
    Scenario failing;
    failing.listFails = true;
    // The probe would answer true, so Online being false below shows that a failed list overrides
    // reachability.
    failing.connectTest = true;
    const core::Record record = RecordOf(GatherNetworkRecord(failing.Sources(), L"fr-FR"));
    EXPECT_EQ(record["Message"], "Vérification indisponible");
    EXPECT_EQ(record["Online"], false);
    // The same seven fields as a successful record, so a reader finds each key after a failure
    // too.
    EXPECT_EQ(record.size(), 7u);
}

class FakeDisks : public PhysicalDiskSource {
public:
    // No value makes List() throw; an empty vector would instead mean a listing that succeeds and
    // finds no disk.
    std::optional<std::vector<PhysicalDisk>> disks;
    std::vector<PhysicalDisk> List() override {
        if (!disks) throw core::Error(L"Get-PhysicalDisk indisponible");
        return *disks;
    }
};

TEST(SystemStatusWorker, WritesAfterTheDisksThenComplete) {
    FakeDisks fake;
    // Sizes are divided by 2^30 and rounded to nearest: 256060514304 gives 238.47, so 238, and
    // 1000204886016 gives 931.51, so 932. The single Warning is enough to turn Disk amber.
    fake.disks = {{L"SSD", 256060514304ULL, L"Healthy"}, {L"HDD", 1000204886016ULL, L"Warning"}};
    SystemStatusSources sources{&fake,
                                [] {
                                    // 2 GB in total and 1 GB free, hence Used 50. The LL suffix
                                    // matters, since 1 << 31 does not fit a 32-bit int.
                                    return std::vector<LogicalVolume>{{L"C:", 1LL << 31, 1LL << 30}};
                                },
                                [] { return true; }};
    std::vector<std::string> writes;
    // Each record is serialised inside the callback, so writes[0] keeps the state at that moment.
    GatherSystemStatus(sources,
                       [&](const SystemStatusRecord& record) { writes.push_back(RecordOf(record).dump()); });
    ASSERT_EQ(writes.size(), 2u);
    // The first write already carries the disks, while Reboot is still unknown and Volumes empty.
    EXPECT_EQ(writes[0],
              R"({"Disk":"amber","Reboot":"unknown","Disks":[{"Name":"SSD","Size":238,"Health":"Healthy"},)"
              R"({"Name":"HDD","Size":932,"Health":"Warning"}],"Volumes":[]})");
    EXPECT_EQ(writes[1],
              R"({"Disk":"amber","Reboot":"yes","Disks":[{"Name":"SSD","Size":238,"Health":"Healthy"},)"
              R"({"Name":"HDD","Size":932,"Health":"Warning"}],"Volumes":[{"Drive":"C:","Size":2,"Free":1,)"
              R"("Used":50}]})");
}

TEST(SystemStatusWorker, EachStepFailsAlone) {
    FakeDisks fake; // listing fails
    // One step throws core::Error and the other a standard exception; both must be contained for
    // the second write to happen.
    SystemStatusSources sources{&fake, []() -> std::vector<LogicalVolume> { throw core::Error(L"WMI"); },
                                []() -> bool { throw std::runtime_error("registre"); }};
    std::vector<std::string> writes;
    GatherSystemStatus(sources,
                       [&](const SystemStatusRecord& record) { writes.push_back(RecordOf(record).dump()); });
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], R"({"Disk":"unknown","Reboot":"unknown","Disks":[],"Volumes":[]})");
}

TEST(SystemStatusWorker, StorageHealthNames) {
    EXPECT_EQ(HealthStatusName(L"0"), L"Healthy");
    EXPECT_EQ(HealthStatusName(L"1"), L"Warning");
    EXPECT_EQ(HealthStatusName(L"2"), L"Unhealthy");
    EXPECT_EQ(HealthStatusName(L"5"), L"Unknown");
    // A code without a name comes back unchanged.
    EXPECT_EQ(HealthStatusName(L"7"), L"7");
}

} // namespace
} // namespace orvane::diagnostics
