// Card 28's network test: its lines for each answer of the adapters, the targets and the
// resolver, the stop between targets, the record and the log; and the real Winsock side
// against ports of this machine.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "core/error.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "diagnostics/network_test_worker.h"
#include "scratch.h"

namespace orvane::diagnostics {
namespace {

// Each adapter is up and of type 6, so only the name and the gateways differ between cases.
NetInterface WithGateways(std::wstring name, std::vector<std::wstring> gateways) {
    NetInterface item;
    item.name = std::move(name);
    item.type = 6;
    item.up = true;
    item.gateways = std::move(gateways);
    return item;
}

// Only the two hosts are set. The port stays as ProbeSettings gives it, and the expected lines
// below show it as 443.
ProbeSettings Targets() {
    ProbeSettings settings;
    settings.resolverAddress = L"1.1.1.1";
    settings.webHost = L"www.example.org";
    return settings;
}

TEST(NetworkTest, DnsLines) {
    const std::vector<std::wstring> reached = {L"www.example.org:443 \u2014 OK"};
    const std::vector<std::wstring> failed = {L"www.example.org:443 \u2014 Échec"};
    struct Case {
        Resolution resolution;
        std::vector<std::wstring> lines;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {{{L"93.184.216.34"}, std::nullopt}, failed, L"DNS système : OK (93.184.216.34)"},
        {{{L"2606:2800::1", L"93.184.216.34", L"10.0.0.3"}, std::nullopt},
         failed,
         L"DNS système : OK (2606:2800::1, 93.184.216.34)"},
        {{{}, std::nullopt}, reached, L"DNS système : aucun résultat retourné"},
        {{{}, L"Hôte inconnu."},
         reached,
         L"DNS système : service web accessible (résolution explicite non confirmée)."},
        {{{}, L"Hôte inconnu."}, failed, L"DNS système : erreur - Hôte inconnu."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DnsLine(c.resolution, c.lines, L"www.example.org", 443), c.expected);
}

TEST(NetworkTest, RouteLines) {
    // An adapter without a gateway gives no line at all, not even its name.
    EXPECT_EQ(RouteLines({WithGateways(L"Ethernet", {})}), std::vector<std::wstring>{});
    const std::vector<std::wstring> expected = {L"Carte : Wi-Fi", L"Passerelle : 192.168.1.1 192.168.1.2"};
    EXPECT_EQ(RouteLines({WithGateways(L"Ethernet", {L"0.0.0.0"}),
                          WithGateways(L"Wi-Fi", {L"192.168.1.1", L"192.168.1.2"})}),
              expected);
}

// The lambdas made by Sources() capture this, so a FakeNetwork must outlive the sources taken from
// it, and a change to its fields shows at the next call.
struct FakeNetwork {
    // Hosts in the order they were tried, which lets a test show that a target was not reached.
    std::vector<std::wstring> connected;
    std::function<ConnectResult(const std::wstring&)> answer = [](const std::wstring&) {
        return ConnectResult::Connected;
    };
    Resolution resolution{{L"93.184.216.34"}, std::nullopt};
    bool interfacesFail = false;

    NetworkTestSources Sources() {
        NetworkTestSources sources;
        sources.interfaces = [this] {
            if (interfacesFail) throw core::Error(L"Get-NetIPConfiguration a échoué.");
            return std::vector<NetInterface>{WithGateways(L"Ethernet", {L"192.168.1.1"})};
        };
        sources.connect = [this](const std::wstring& host, unsigned short) {
            // Noted before the answer runs, so a host whose answer asks for the stop is still in
            // the list.
            connected.push_back(host);
            return answer(host);
        };
        sources.resolve = [this](const std::wstring&) { return resolution; };
        return sources;
    }
};

TEST(NetworkTest, Report) {
    FakeNetwork network;
    // The two targets fail differently and each keeps its own wording. The resolver still answers,
    // so the DNS line is OK although neither target was reached.
    network.answer = [](const std::wstring& host) {
        return host == L"1.1.1.1" ? ConnectResult::TimedOut : ConnectResult::Failed;
    };
    EXPECT_EQ(RunNetworkTest(network.Sources(), Targets(), L""),
              L"Carte : Ethernet\r\nPasserelle : 192.168.1.1\r\n1.1.1.1:443 \u2014 Délai dépassé\r\n"
              L"www.example.org:443 \u2014 Échec\r\nDNS système : OK (93.184.216.34)");
    // A failure to read the adapters leaves RunNetworkTest as an exception instead of becoming a
    // line of the report.
    network.interfacesFail = true;
    EXPECT_THROW(RunNetworkTest(network.Sources(), Targets(), L""), core::Error);
}

TEST(NetworkTest, WorkerRecordLogAndStop) {
    test::ScratchFolder scratch(L"nettest");
    core::WorkerRequest parameters;
    parameters.action = core::Mode::NetworkTest;
    parameters.resultPath = scratch / L"result.json";
    parameters.logPath = scratch / L"test.log";
    parameters.stopPath = scratch / L"stop.flag";

    FakeNetwork network;
    // Both targets connect by default, so the resolver's error gives the accessible text and the
    // run still counts as a success.
    network.resolution = {{}, L"Hôte inconnu."};
    EXPECT_EQ(RunNetworkTestWorker(parameters, network.Sources(), Targets()), 0);
    const std::string message =
        "Carte : Ethernet\r\nPasserelle : 192.168.1.1\r\n1.1.1.1:443 — OK\r\nwww.example.org:443 — OK\r\n"
        "DNS système : service web accessible (résolution explicite non confirmée).";
    core::Record record = core::ReadRecord(parameters.resultPath);
    EXPECT_EQ(record["Success"], true);
    EXPECT_EQ(record["Action"], "NetworkTest");
    EXPECT_EQ(record["Message"], message);
    EXPECT_EQ(record["Log"], core::WideToUtf8(parameters.logPath));
    // The comparison is exact: a byte-order mark, then the message, with no line break at the end.
    EXPECT_EQ(core::ReadWholeFile(parameters.logPath), "\xEF\xBB\xBF" + message);

    // The stop button pressed while the first target was tried.
    FakeNetwork stopped;
    stopped.answer = [&](const std::wstring&) {
        core::WriteStopFile(parameters.stopPath);
        return ConnectResult::Connected;
    };
    // The stop file is noticed before the second target. This run uses the same paths as the
    // first, so the exact comparison of the log also shows that the old text is replaced, not
    // added to.
    EXPECT_EQ(RunNetworkTestWorker(parameters, stopped.Sources(), Targets()), 1);
    record = core::ReadRecord(parameters.resultPath);
    EXPECT_EQ(record["Success"], false);
    EXPECT_EQ(record["Message"], "Opération annulée par l'utilisateur.");
    EXPECT_EQ(stopped.connected, std::vector<std::wstring>{L"1.1.1.1"});
    EXPECT_EQ(core::ReadWholeFile(parameters.logPath), "\xEF\xBB\xBFOpération annulée par l'utilisateur.");
}

// A listening port of this machine, and one just closed.
class Listener {
public:
    Listener() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Zeroing leaves sin_port at 0, which asks the system for a free port; getsockname then
        // reads back the one it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        int size = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { Close(); }
    // Runs twice for a listener closed by hand, the second time from the destructor. Resetting the
    // socket keeps that second call from closing a handle value that the system may have reused.
    void Close() {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    unsigned short port() const { return port_; }

private:
    SOCKET socket_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

TEST(NetworkTest, WinsockConnectAndResolve) {
    Listener open;
    // No accept is needed: the system completes the connection into the listen queue.
    EXPECT_EQ(ConnectWithin(L"127.0.0.1", open.port(), 2500), ConnectResult::Connected);
    // localhost may also resolve to ::1, while the listener takes IPv4 only, so the connection has
    // to reach 127.0.0.1.
    EXPECT_EQ(ConnectWithin(L"localhost", open.port(), 2500), ConnectResult::Connected);
    Listener closed;
    // This port was free a moment ago and nothing listens on it once closed, so the attempt must
    // end as Failed and not as TimedOut.
    const unsigned short port = closed.port();
    closed.Close();
    EXPECT_EQ(ConnectWithin(L"127.0.0.1", port, 2500), ConnectResult::Failed);
    // The .invalid domain is reserved and never resolves, so a name that cannot be resolved also
    // counts as Failed.
    EXPECT_EQ(ConnectWithin(L"name.invalid", port, 2500), ConnectResult::Failed);

    const Resolution local = ResolveHost(L"localhost");
    EXPECT_FALSE(local.error.has_value());
    ASSERT_FALSE(local.addresses.empty());
    const Resolution missing = ResolveHost(L"name.invalid");
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_FALSE(missing.error->empty());
}

} // namespace
} // namespace orvane::diagnostics
