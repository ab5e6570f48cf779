// The probes' decisions: edition, build and version rules, processor names, numbers in the
// user's regional settings, adapter choice, SSID, disk levels and the records' shapes.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/error.h"
#include "core/text.h"
#include "diagnostics/probe_rules.h"
#include "diagnostics/probe_settings.h"
#include "scratch.h"

namespace orvane::diagnostics {
namespace {

// Asks Windows for the separator instead of writing it down, because the French one is a kind of
// no-break space that differs between Windows versions.
std::wstring Thousands(const wchar_t* locale) {
    wchar_t text[8] = {};
    ::GetLocaleInfoEx(locale, LOCALE_STHOUSAND, text, 8);
    return text;
}

// The build decides between 10 and 11, with 22000 as the first build of 11; the edition gives the
// second word and the version the end.
TEST(PCSummaryRules, WindowsTextFromBuildEditionAndVersion) {
    struct Case {
        const wchar_t *build, *edition;
        // Absent and empty are separate inputs with the same result, "version inconnue".
        std::optional<std::wstring_view> version;
        const wchar_t* expected;
    };
    // 21999 and 22000 stand on either side of the limit. Longer edition names take the word of
    // their family: ProfessionalWorkstation gives Pro, CoreSingleLanguage gives Famille,
    // EnterpriseS gives Entreprise. IoTEnterprise only ends with a known word, so it is shown as
    // it stands, like ServerStandard. Case does not matter, as "education" shows. An empty edition
    // leaves two spaces before the dash.
    const Case cases[] = {
        {L"22631", L"Professional", L"23H2", L"Windows 11 Pro \u2014 23H2"},
        {L"22000", L"Core", L"21H2", L"Windows 11 Famille \u2014 21H2"},
        {L"21999", L"Core", L"21H2", L"Windows 10 Famille \u2014 21H2"},
        {L"19045", L"ProfessionalWorkstation", L"22H2", L"Windows 10 Pro \u2014 22H2"},
        {L"19045", L"CoreSingleLanguage", std::nullopt, L"Windows 10 Famille \u2014 version inconnue"},
        {L"19045", L"EnterpriseS", L"", L"Windows 10 Entreprise \u2014 version inconnue"},
        {L"22621", L"education", L"22H2", L"Windows 11 Éducation \u2014 22H2"},
        {L"22621", L"IoTEnterprise", L"22H2", L"Windows 11 IoTEnterprise \u2014 22H2"},
        {L"20348", L"ServerStandard", L"21H2", L"Windows 10 ServerStandard \u2014 21H2"},
        {L"abc", L"Professional", L"23H2", L"Windows 10 Pro \u2014 23H2"}, // a build that does not parse is 0
        {L"", L"", L"", L"Windows 10  \u2014 version inconnue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsText(c.build, c.edition, c.version), c.expected) << c.build << L" " << c.edition;
}

TEST(PCSummaryRules, ProcessorNameCleaning) {
    // The (R), (TM) and (C) marks go in either case, and "CPU @ 1.90GHz" goes with or without
    // spaces, but "CPU" stays when no clock follows it. Runs of spaces and tabs become one space.
    // A longer name is cut to 44 characters plus the ellipsis, 45 in all.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz", L"Intel Core i7-8650U"},
        {L"AMD Ryzen 7 5800X 8-Core Processor             ", L"AMD Ryzen 7 5800X 8-Core Processor"},
        {L"Intel(r) Pentium(tm) (c) cpu@2.0GHz", L"Intel Pentium"},
        {L"  Intel   Xeon\tE5  ", L"Intel Xeon E5"},
        {L"Some CPU without clock", L"Some CPU without clock"},
        {L"A processor name that is much longer than forty-five characters",
         L"A processor name that is much longer than fo\u2026"},
        {L"", L""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(CleanProcessorName(name), expected) << name;
    // The limit itself: cutting here would lose a character for nothing.
    EXPECT_EQ(CleanProcessorName(L"123456789012345678901234567890123456789012345"),
              L"123456789012345678901234567890123456789012345"); // exactly 45 stays whole
}

TEST(PCSummaryRules, MemoryAndDriveInTheRegionalSettings) {
    // The divisor is 2^30: 16000000000 / 1073741824 = 14.901, shown as 14,9 or 14.9 by the locale
    // passed in, not by the machine's own.
    EXPECT_EQ(RamText(16000000000ULL, L"fr-FR"), L"14,9 Go de RAM");
    EXPECT_EQ(RamText(16000000000ULL, L"en-US"), L"14.9 Go de RAM");
    // A whole result carries no decimal: 16, not 16,0.
    EXPECT_EQ(RamText(16ULL << 30, L"fr-FR"), L"16 Go de RAM");
    EXPECT_EQ(RamText(8589934592ULL + 53687091ULL, L"fr-FR"), L"8 Go de RAM"); // 8.05 rounds to 8.0
    EXPECT_EQ(DriveText(120ULL << 30, 476ULL << 30, L"fr-FR"), L"120 Go libres sur 476 Go");
    // No digit grouping in the memory and drive texts ("0.#" and "0").
    EXPECT_EQ(DriveText(2048ULL << 30, 4096ULL << 30, L"fr-FR"), L"2048 Go libres sur 4096 Go");
}

// 2.5 and 0.25 are exact in binary, so they are true ties. Rounding halves away from zero, as
// std::round does, would give 3 and 0.3 and fail here.
TEST(Numbers, HalvesGoToTheEvenNeighbour) {
    EXPECT_DOUBLE_EQ(RoundHalfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RoundHalfEven(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(RoundHalfEven(14.901161, 1), 14.9);
    // Scaled by ten this is 2.5, whose even neighbour is 2, hence 0.2.
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.25, 1), 0.2);
}

TEST(NetworkRules, SpeedIsGroupedInTheLocale) {
    // Bits per second divided by one million: 1000000000 gives 1000, grouped as "1", separator,
    // "000".
    EXPECT_EQ(SpeedText(1000000000, L"fr-FR"), L"1" + Thousands(L"fr-FR") + L"000 Mb/s");
    EXPECT_EQ(SpeedText(1000000000, L"en-US"), L"1,000 Mb/s");
    EXPECT_EQ(SpeedText(100000000, L"fr-FR"), L"100 Mb/s");
    // Zero and negative speeds give no text at all, so the caller has to choose what to show
    // instead.
    EXPECT_EQ(SpeedText(0, L"fr-FR"), std::nullopt);
    EXPECT_EQ(SpeedText(-1, L"fr-FR"), std::nullopt);
}

// The gateways passed in always count as read, even when the list is empty; a test that needs them
// unreadable resets the member afterwards.
NetInterface Adapter(std::wstring name, std::vector<std::wstring> gateways, unsigned long type = 6,
                     bool up = true) {
    NetInterface item;
    item.name = std::move(name);
    item.type = type;
    item.up = up;
    item.gateways = std::move(gateways);
    item.ipv4 = std::vector<std::wstring>{};
    return item;
}

TEST(NetworkRules, AdapterChoice) {
    // Down, loopback and tunnel interfaces are dropped; other virtual adapters stay.
    const std::vector<NetInterface> all = {Adapter(L"down", {L"10.0.0.1"}, 6, false), Adapter(L"lo", {}, 24),
                                           Adapter(L"teredo", {L"1.2.3.4"}, 131), Adapter(L"vpn", {}, 53),
                                           Adapter(L"eth", {L"0.0.0.0"})};
    // Type 24 is the loopback and 131 the tunnel; type 53 is virtual but stays. The order of the
    // input is kept, so vpn comes before eth.
    const std::vector<NetInterface> kept = KeptInterfaces(all);
    // An ASSERT, since kept[0] below needs an element.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, L"vpn");
    EXPECT_EQ(ChooseAdapter(kept), 0u) << "neither has a gateway: the first";

    std::vector<NetInterface> second = {Adapter(L"a", {}), Adapter(L"b", {L"192.168.1.1"})};
    EXPECT_EQ(ChooseAdapter(second), 1u) << "the gateway on the second";
    second[1].gateways.reset(); // its properties cannot be read: skipped
    // With b unreadable, a is chosen although it has no gateway.
    EXPECT_EQ(ChooseAdapter(second), 0u);
    // No adapters gives no index, rather than a 0 that would point into an empty list.
    EXPECT_EQ(ChooseAdapter({}), std::nullopt);
}

TEST(NetworkRules, AddressesAndWifi) {
    // 169.254.x.x addresses are the ones Windows gives itself when no DHCP server answers. They
    // are skipped wherever they stand, so the second list gives its second address.
    EXPECT_EQ(UsableIPv4({L"169.254.3.4"}), std::nullopt);
    EXPECT_EQ(UsableIPv4({L"169.254.3.4", L"192.168.1.20"}), L"192.168.1.20");
    // Columns are name, description, interface type and expected answer. Type 71 is enough alone;
    // otherwise a known word in the name or the description decides, whatever its case. A wireless
    // description wins over the name "Ethernet". "sans fil" needs its space, so "sansfil" does not
    // match.
    const std::tuple<const wchar_t*, const wchar_t*, unsigned long, bool> cases[] = {
        {L"Ethernet", L"Realtek PCIe GbE", 6, false},
        {L"Wi-Fi", L"", 6, true},
        {L"wifi 2", L"", 6, true},
        {L"Connexion réseau sans fil", L"", 6, true},
        {L"Réseau", L"Intel(R) Wireless-AC 9560", 6, true},
        {L"Réseau", L"Qualcomm 802.11ac", 6, true},
        {L"eth1", L"USB adapter", 71, true},
        {L"Ethernet", L"Wireless", 6, true},
        {L"WLAN", L"", 6, true},
        {L"sansfil", L"", 6, false},
    };
    for (const auto& [name, description, type, wifi] : cases) {
        NetInterface item = Adapter(name, {}, type);
        item.description = description;
        EXPECT_EQ(IsWifiAdapter(item), wifi) << name << L" / " << description;
    }
}

TEST(NetworkRules, SsidFromNetsh) {
    // The SSID here is followed by a space, which must not reach the panel.
    const std::wstring connected =
        L"\nIl existe 1 interface sur le système :\n\n    Nom                    : Wi-Fi\n"
        L"    État                   : connecté\n    SSID                   : Maison 5G \n"
        L"    BSSID                  : aa:bb:cc:dd:ee:ff\n";
    // "BSSID" contains "SSID", so a plain search for the word would stop on this first line and
    // return the hardware address.
    const std::wstring bssidFirst = L"    BSSID                  : aa:bb:cc:dd:ee:ff\n    SSID  :  Bureau\n";
    const std::wstring disconnected =
        L"    Nom                    : Wi-Fi\n    État                   : déconnecté\n";
    EXPECT_EQ(FindSsid(connected), L"Maison 5G");
    EXPECT_EQ(FindSsid(bssidFirst), L"Bureau");
    EXPECT_EQ(FindSsid(disconnected), L"");
    // With several interfaces the first SSID wins.
    EXPECT_EQ(FindSsid(L"SSID : first\nSSID : second"), L"first");
    EXPECT_EQ(FindSsid(L""), L"");
}

TEST(NetworkRules, PanelFromRecord) {
    // The same record is changed step by step below, so each panel also carries the values set
    // earlier.
    NetworkRecord record = NetworkFallbackRecord();
    NetworkPanel panel = NetworkPanelFor(record);
    EXPECT_EQ(panel.colour, LedColour::Red);
    EXPECT_EQ(panel.state, L"Réseau non détecté");
    EXPECT_EQ(panel.mode, L"Connexion : Non détecté");
    // Without an SSID this line shows the adapter; once one is set, it becomes "Wi-Fi : Maison".
    EXPECT_EQ(panel.ssid, L"Carte : \u2014");
    EXPECT_EQ(panel.speed, L"Vitesse de liaison : \u2014");
    EXPECT_EQ(panel.ip, L"Adresse IP : \u2014");

    record.online = true;
    record.ssid = L"Maison";
    record.message = kOnlineText;
    panel = NetworkPanelFor(record);
    EXPECT_EQ(panel.colour, LedColour::Green);
    EXPECT_EQ(panel.ssid, L"Wi-Fi : Maison");

    // The message counts as well as the online flag: offline gives red, but offline with the check
    // unavailable gives amber, since the state is then not known.
    record.online = false;
    record.message = kCheckUnavailableText;
    EXPECT_EQ(NetworkPanelFor(record).colour, LedColour::Amber);
}

TEST(PCSummaryRules, PanelFromRecord) {
    // The model and Windows lines show their value bare, while the other three put a label before
    // it.
    const PCPanel fallback = PCPanelFor(PCSummaryFallbackRecord());
    EXPECT_EQ(fallback.model, L"Vérification...");
    EXPECT_EQ(fallback.cpu, L"Processeur : \u2014");
    EXPECT_EQ(fallback.ram, L"Mémoire : \u2014");
    EXPECT_EQ(fallback.windows, L"Windows");
    EXPECT_EQ(fallback.drive, L"Disque C: \u2014");
}

TEST(StatusRules, DiskLevels) {
    // Case is ignored but the word must match whole: "Healthy " with its trailing space is
    // Unknown, as is a word outside the three known ones.
    const std::pair<const wchar_t*, DiskLevel> levels[] = {
        {L"Healthy", DiskLevel::Green},    {L"healthy", DiskLevel::Green},    {L"Warning", DiskLevel::Amber},
        {L"UNHEALTHY", DiskLevel::Red},    {L"Unknown", DiskLevel::Unknown},  {L"", DiskLevel::Unknown},
        {L"Healthy ", DiskLevel::Unknown}, {L"Degraded", DiskLevel::Unknown},
    };
    for (const auto& [health, level] : levels)
        EXPECT_EQ(DiskHealthLevel(health), level) << health;

    // Name and size are the same for each disk, so only the health can change the level.
    const auto disks = [](std::initializer_list<const wchar_t*> health) {
        std::vector<PhysicalDisk> list;
        for (const wchar_t* h : health)
            list.push_back({L"disk", 0, h});
        return list;
    };
    // The worst disk decides, in the order red, amber, unknown, green. One disk of unknown health
    // is enough to withhold green, yet it does not hide a warning. No disks at all is unknown, not
    // green.
    EXPECT_EQ(OverallDiskLevel({}), DiskLevel::Unknown);
    EXPECT_EQ(OverallDiskLevel(disks({L"Healthy"})), DiskLevel::Green);
    EXPECT_EQ(OverallDiskLevel(disks({L"Healthy", L"Unknown"})), DiskLevel::Unknown);
    EXPECT_EQ(OverallDiskLevel(disks({L"Unknown", L"Warning"})), DiskLevel::Amber);
    EXPECT_EQ(OverallDiskLevel(disks({L"Warning", L"Unhealthy", L"Healthy"})), DiskLevel::Red);
}

TEST(StatusRules, EntriesOfTheRecord) {
    SystemStatusRecord status;
    // 500107862016 / 2^30 = 465.76, stored as the whole number 466.
    status.disks = DiskEntries({{L"Samsung SSD 970", 500107862016ULL, L"Healthy"}});
    // For C:, 255332298752 / 2^30 = 237.797 gives 237.8 and the free space 94.188 gives 94.2; the
    // used part is 60.39 %, stored as 60. D:, E: and F: have a zero, absent or negative size, from
    // which no percentage can be worked out, so they are left out.
    status.volumes = VolumeEntries({{L"C:", 255332298752LL, 101133357056LL},
                                    {L"D:", 0, 0},
                                    {L"E:", std::nullopt, 0},
                                    {L"F:", -5, 0},
                                    {L"G:", 1LL << 30, 1LL << 29}});
    // Disk still reads "unknown" although the one disk is healthy: filling the entries does not
    // set the overall level.
    EXPECT_EQ(RecordOf(status).dump(),
              R"({"Disk":"unknown","Reboot":"unknown","Disks":[{"Name":"Samsung SSD 970","Size":466,)"
              R"("Health":"Healthy"}],"Volumes":[{"Drive":"C:","Size":237.8,"Free":94.2,"Used":60},)"
              R"({"Drive":"G:","Size":1,"Free":0.5,"Used":50}]})");
    // Empty lists are written as [], so both keys are present in the record.
    EXPECT_EQ(RecordOf(SystemStatusRecord{}).dump(),
              R"({"Disk":"unknown","Reboot":"unknown","Disks":[],"Volumes":[]})");
}

TEST(StatusRules, WhatTheWindowShows) {
    EXPECT_EQ(RestartLabelFor(RebootState::Yes).text, L"\u25CF Redémarrer");
    EXPECT_EQ(RestartLabelFor(RebootState::Yes).g, 178);
    EXPECT_EQ(RestartLabelFor(RebootState::No).text, L"\u25CF Redémarrage : non");
    EXPECT_EQ(RestartLabelFor(RebootState::No).r, 76);
    EXPECT_EQ(RestartLabelFor(RebootState::Unknown).text, L"\u25CF Redémarrage : ?");
    EXPECT_EQ(RestartLabelFor(static_cast<RebootState>(42)).b, 186);
    EXPECT_EQ(DiskVerdictText(DiskLevel::Green), L"\U0001F7E2 Aucun problème signalé");
    EXPECT_EQ(DiskVerdictText(DiskLevel::Amber), L"\U0001F7E0 Attention");
    EXPECT_EQ(DiskVerdictText(DiskLevel::Red), L"\U0001F534 Alerte critique");
    EXPECT_EQ(DiskVerdictText(DiskLevel::Unknown), L"\u26AA État non vérifiable");
    // The decimal sign is a point here, with no locale passed, unlike RamText and DriveText.
    EXPECT_EQ(PlainNumber(237.8), L"237.8");
    EXPECT_EQ(PlainNumber(512), L"512");
    EXPECT_EQ(PlainNumber(512.0), L"512");
    // An absent number gives an empty text, not a 0 that could pass for a measured value.
    EXPECT_EQ(PlainNumber(std::nullopt), L"");
}

} // namespace
} // namespace orvane::diagnostics

namespace orvane::diagnostics {
namespace {

TEST(ProbeSettings, RealAddressesUnlessTheEnvironmentSaysOtherwise) {
    // Read before the variables below are set; the ORVANE_ variables used here must not already be
    // set in the environment that runs the tests.
    const ProbeSettings defaults = LoadProbeSettings();
    EXPECT_EQ(defaults.connectTestUrl, L"http://www.msftconnecttest.com/connecttest.txt");
    EXPECT_EQ(defaults.connectTestBody, L"Microsoft Connect Test");
    EXPECT_EQ(defaults.homePageUrl, L"https://www.microsoft.com/");
    EXPECT_EQ(defaults.webHost, L"www.microsoft.com");
    EXPECT_EQ(defaults.testPort, 443);

    const test::ScopedVariable url(L"ORVANE_CONNECT_TEST_URL", L"http://127.0.0.1:8080/ok");
    const test::ScopedVariable host(L"ORVANE_WEB_HOST", L"localhost");
    // Only a whole number from 1 to 65535 is taken. 65536 would wrap to 0 in an unsigned short,
    // and "44x" must not be read as 44; such values leave 443 in place.
    const std::pair<const wchar_t*, unsigned short> ports[] = {
        {L"8443", 8443}, {L"0", 443}, {L"65536", 443}, {L"44x", 443}, {L"-1", 443}};
    for (const auto& [value, port] : ports) {
        const test::ScopedVariable variable(L"ORVANE_NETWORK_TEST_PORT", value);
        // Loaded again after each change, because the environment is read at the call.
        const ProbeSettings settings = LoadProbeSettings();
        EXPECT_EQ(settings.testPort, port) << value;
        EXPECT_EQ(settings.connectTestUrl, L"http://127.0.0.1:8080/ok");
        EXPECT_EQ(settings.webHost, L"localhost");
        // A setting whose variable is not set keeps its default, whatever the others do.
        EXPECT_EQ(settings.homePageUrl, defaults.homePageUrl);
    }

    // The web addresses can be pointed at this machine only.
    const struct {
        const wchar_t* value;
        bool taken;
    } addresses[] = {
        {L"https://localhost:8443/home", true},
        {L"http://127.0.0.1:8080/ok", true},
        {L"https://localhost:1@elsewhere.example/", false},
        {L"https://elsewhere.example/", false},
    };
    for (const auto& c : addresses) {
        const test::ScopedVariable connect(L"ORVANE_CONNECT_TEST_URL", c.value);
        const test::ScopedVariable home(L"ORVANE_HOME_PAGE_URL", c.value);
        const ProbeSettings settings = LoadProbeSettings();
        EXPECT_EQ(settings.connectTestUrl, c.taken ? c.value : defaults.connectTestUrl);
        EXPECT_EQ(settings.homePageUrl, c.taken ? c.value : defaults.homePageUrl);
    }
}

// The network test's hosts and the connectivity test's body can be changed for a test only.
TEST(ProbeSettings, HostsAndBodyOnlyForTests) {
    const ProbeSettings defaults = LoadProbeSettings();
    const struct {
        const wchar_t* value;
        bool taken;
    } hosts[] = {
        {L"127.0.0.1", true},         {L"LocalHost", true},          {L"orvane-test.invalid", true},
        {L"a.b.INVALID", true},       {L"8.8.8.8", false},           {L"evil.example", false},
        {L".invalid", false},         {L"x.invalid.example", false}, {L"x y.invalid", false},
        {L"127.0.0.1.invalid", true}, {L"-x.invalid", false},
    };
    for (const auto& c : hosts) {
        const test::ScopedVariable resolver(L"ORVANE_RESOLVER_ADDRESS", c.value);
        const test::ScopedVariable host(L"ORVANE_WEB_HOST", c.value);
        const ProbeSettings settings = LoadProbeSettings();
        // A value that is taken is kept as written: "LocalHost" is not put into lower case.
        EXPECT_EQ(settings.resolverAddress, c.taken ? c.value : defaults.resolverAddress)
            << core::WideToUtf8(c.value);
        EXPECT_EQ(settings.webHost, c.taken ? c.value : defaults.webHost) << core::WideToUtf8(c.value);
    }

    // The body follows the address: it is taken only while the connectivity test itself is pointed
    // at this machine. Here only the body is set, so it is ignored.
    const test::ScopedVariable body(L"ORVANE_CONNECT_TEST_BODY", L"Réponse de test");
    EXPECT_EQ(LoadProbeSettings().connectTestBody, defaults.connectTestBody) << "the real server's body";
    {
        // Held in its own block so that this address is gone before the next one is set.
        const test::ScopedVariable url(L"ORVANE_CONNECT_TEST_URL", L"http://127.0.0.1:8080/ok");
        EXPECT_EQ(LoadProbeSettings().connectTestBody, L"Réponse de test");
    }
    // This address is refused, so the real server is still asked, and the changed body must be
    // refused with it or the comparison would fail.
    const test::ScopedVariable elsewhere(L"ORVANE_CONNECT_TEST_URL", L"http://elsewhere.example/ok");
    EXPECT_EQ(LoadProbeSettings().connectTestBody, defaults.connectTestBody);
}

} // namespace
} // namespace orvane::diagnostics
