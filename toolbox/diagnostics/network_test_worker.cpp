/*
 * Tests the network in steps and joins the findings into one message: the first usable gateway, a
 * timed TCP connection to the resolver and to the web host, then a name resolution. The steps come
 * in as functions through the sources, so the order and wording are separate from the Winsock
 * calls. The worker entry writes the message, or the error text, to the log and puts the outcome
 * in the result record.
 */
#include "diagnostics/network_test_worker.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "core/worker.h"
#include "diagnostics/network_worker.h"

namespace orvane::diagnostics {

namespace {

constexpr wchar_t kSeparator[] = L" \u2014 ";

// Tells UniqueResource how to recognise and close a socket. The invalid value is INVALID_SOCKET
// and not 0, which Winsock allows as a real handle.
struct SocketTraits {
    using Type = SOCKET;
    static Type Invalid() noexcept { return INVALID_SOCKET; }
    static bool IsValid(Type s) noexcept { return s != INVALID_SOCKET; }
    static bool Close(Type s) noexcept { return ::closesocket(s) == 0; }
};
using UniqueSocket = core::UniqueResource<SocketTraits>;

struct AddrInfoTraits {
    using Type = ADDRINFOW*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static bool Close(Type p) noexcept {
        ::FreeAddrInfoW(p);
        return true;
    }
};
using UniqueAddrInfo = core::UniqueResource<AddrInfoTraits>;

// Winsock for this process, started once.
void StartWinsock() {
    // The static keeps the first result, so if the start fails each later call throws the same
    // error without trying again. WSAStartup returns its error code directly, which is why
    // WSAGetLastError is not used.
    static const int started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) throw core::SystemError(static_cast<DWORD>(started));
}

// Treats every family other than AF_INET as IPv6, so callers must pass only those two. Gives empty
// text when the conversion fails.
std::wstring AddressText(const sockaddr* address) {
    wchar_t text[INET6_ADDRSTRLEN] = {};
    const void* bytes =
        address->sa_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    if (!::InetNtopW(address->sa_family, bytes, text, INET6_ADDRSTRLEN)) return {};
    return text;
}

// Owns the address list, which is freed with the last shared pointer, even when the lookup ends
// after its caller has given up.
struct Lookup {
    UniqueAddrInfo list;
    int error = 0;
};

// The resolution, on a thread of its own so that it can be abandoned at the deadline.
std::shared_ptr<Lookup> LookUp(const std::wstring& host, unsigned short port) {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    auto lookup = std::make_shared<Lookup>();
    const std::wstring service = std::to_wstring(port);
    lookup->error = ::GetAddrInfoW(host.c_str(), service.c_str(), &hints, lookup->list.put());
    return lookup;
}

} // namespace

std::wstring ConnectResultText(ConnectResult result) {
    switch (result) {
    case ConnectResult::Connected:
        return L"OK";
    case ConnectResult::Failed:
        return L"Échec";
    // Also takes in any value that is neither Connected nor Failed.
    default:
        return L"Délai dépassé";
    }
}

std::wstring TargetLine(const std::wstring& host, unsigned short port, ConnectResult result) {
    return host + L":" + std::to_wstring(port) + kSeparator + ConnectResultText(result);
}

std::vector<std::wstring> RouteLines(const std::vector<NetInterface>& interfaces) {
    for (const NetInterface& item : KeptInterfaces(interfaces)) {
        if (!item.gateways) continue;
        std::wstring gateways;
        for (const std::wstring& gateway : *item.gateways) {
            if (gateway.empty() || gateway == L"0.0.0.0") continue;
            if (!gateways.empty()) gateways += L' ';
            gateways += gateway;
        }
        if (!gateways.empty()) return {L"Carte : " + item.name, L"Passerelle : " + gateways};
    }
    return {};
}

// A failed resolution is softened when the connection to the web host worked, since that
// connection had to look up the host too. At most two addresses are shown: of three, the third is
// left out.
std::wstring DnsLine(const Resolution& resolution, const std::vector<std::wstring>& lines,
                     const std::wstring& webHost, unsigned short port) {
    if (!resolution.error) {
        if (resolution.addresses.empty()) return L"DNS système : aucun résultat retourné";
        std::wstring shown = resolution.addresses[0];
        if (resolution.addresses.size() > 1) shown += L", " + resolution.addresses[1];
        return L"DNS système : OK (" + shown + L")";
    }
    // The match is on the whole text, so the line is rebuilt with the same TargetLine that wrote
    // it; a second way of formatting it would break the comparison.
    const std::wstring reached = TargetLine(webHost, port, ConnectResult::Connected);
    for (const std::wstring& line : lines)
        if (line == reached)
            return L"DNS système : service web accessible (résolution explicite non confirmée).";
    return L"DNS système : erreur - " + *resolution.error;
}

ConnectResult ConnectWithin(const std::wstring& host, unsigned short port, int timeoutMs) {
    StartWinsock();
    // One deadline covers the lookup and all the addresses: with 3,000 ms, a lookup of 1,000 ms
    // leaves 2,000 ms for every connection attempt together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // std::async copies the host and port, so a late lookup does not touch the caller's string.
    auto pending = std::async(std::launch::async, LookUp, host, port);
    // A future from std::async blocks in its destructor until its task ends. Returning with it
    // still here would defeat the deadline, so the wait is moved to a detached thread.
    if (pending.wait_until(deadline) != std::future_status::ready) {
        // The resolver has not answered: the thread is left to end on its own.
        std::thread([lookup = std::move(pending)]() mutable { lookup.wait(); }).detach();
        return ConnectResult::TimedOut;
    }
    const std::shared_ptr<Lookup> lookup = pending.get();
    if (lookup->error != 0) return ConnectResult::Failed;
    for (const ADDRINFOW* address = lookup->list.get(); address; address = address->ai_next) {
        UniqueSocket connection(::socket(address->ai_family, address->ai_socktype, address->ai_protocol));
        if (!connection) throw core::SystemError(static_cast<DWORD>(::WSAGetLastError()));
        // In blocking mode connect would wait for the system's own time-out; non-blocking, it
        // returns at once and select does the waiting.
        u_long nonBlocking = 1;
        if (::ioctlsocket(connection.get(), FIONBIO, &nonBlocking) != 0)
            throw core::SystemError(static_cast<DWORD>(::WSAGetLastError()));
        if (::connect(connection.get(), address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0)
            return ConnectResult::Connected;
        if (::WSAGetLastError() != WSAEWOULDBLOCK) continue; // refused at once: the next address
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        // Stops before a negative remainder can reach select, which would refuse it as a time-out.
        if (left.count() <= 0) return ConnectResult::TimedOut;
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(connection.get(), &writable);
        // Winsock reports a failed pending connection in the exception set, not the write set.
        // Without it, a refusal would last until the deadline and be taken for a time-out.
        FD_SET(connection.get(), &failed);
        // Splits the remainder into seconds and microseconds: 1,250,000 becomes 1 and 250,000.
        timeval wait{static_cast<long>(left.count() / 1000000), static_cast<long>(left.count() % 1000000)};
        const int ready = ::select(0, nullptr, &writable, &failed, &wait);
        if (ready == SOCKET_ERROR) throw core::SystemError(static_cast<DWORD>(::WSAGetLastError()));
        if (ready == 0) return ConnectResult::TimedOut; // closed while pending
        // If the socket is not writable, select woke for the failure: the loop closes this socket
        // and tries the next address with the time that is left.
        if (FD_ISSET(connection.get(), &writable)) return ConnectResult::Connected;
    }
    // Reached when each address was refused or the list was empty.
    return ConnectResult::Failed;
}

Resolution ResolveHost(const std::wstring& host) {
    StartWinsock();
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    UniqueAddrInfo list;
    Resolution resolution;
    // GetAddrInfoW returns its error directly, and that code is turned into text for DnsLine.
    const int error = ::GetAddrInfoW(host.c_str(), nullptr, &hints, list.put());
    if (error == WSANO_DATA) return resolution; // the name exists, with no address
    if (error != 0) {
        resolution.error = core::SystemMessage(static_cast<DWORD>(error));
        return resolution;
    }
    // Keeps the two families AddressText can read.
    for (const ADDRINFOW* address = list.get(); address; address = address->ai_next)
        if (address->ai_family == AF_INET || address->ai_family == AF_INET6)
            resolution.addresses.push_back(AddressText(address->ai_addr));
    return resolution;
}

NetworkTestSources SystemNetworkTestSources() {
    NetworkTestSources sources;
    sources.interfaces = SystemInterfaces;
    // RunNetworkTest passes no time limit, so it is fixed here for each target.
    sources.connect = [](const std::wstring& host, unsigned short port) {
        return ConnectWithin(host, port, kConnectTimeoutMs);
    };
    sources.resolve = ResolveHost;
    return sources;
}

std::wstring RunNetworkTest(const NetworkTestSources& sources, const ProbeSettings& settings,
                            const std::wstring& stopPath) {
    std::vector<std::wstring> lines = RouteLines(sources.interfaces());
    for (const std::wstring& host : {settings.resolverAddress, settings.webHost}) {
        // Checked before each connection; one already begun runs to its own result.
        core::TestOrvaneCancel(stopPath);
        lines.push_back(TargetLine(host, settings.testPort, sources.connect(host, settings.testPort)));
    }
    // Must come after the loop: DnsLine searches these lines for the web host's successful
    // connection.
    lines.push_back(DnsLine(sources.resolve(settings.webHost), lines, settings.webHost, settings.testPort));
    std::wstring message;
    for (const std::wstring& line : lines) {
        if (!message.empty()) message += L"\r\n";
        message += line;
    }
    return message;
}

namespace {

// The log holds the message alone: UTF-8 with a byte-order mark, replacing the file.
void WriteTestLog(const std::wstring& logPath, const std::wstring& message) noexcept {
    // A log that cannot be written must not change the test's outcome or replace the exception
    // being handled, so failures stop here. A blank path means no log.
    try {
        if (core::IsBlank(logPath)) return;
        core::WriteWholeFile(logPath, std::string(core::kUtf8Bom) + core::WideToUtf8(message));
    } catch (...) {
    }
}

} // namespace

int RunNetworkTestWorker(const core::WorkerRequest& parameters, const NetworkTestSources& sources,
                         const ProbeSettings& settings) {
    const core::Record start = core::WorkerStartRecord(core::Mode::NetworkTest, parameters);
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        std::wstring message;
        try {
            message = RunNetworkTest(sources, settings, p.stopPath);
        } catch (...) {
            // The error text goes to the log first, then the same exception is rethrown so that
            // RunWorker sees the failure.
            WriteTestLog(p.logPath, core::CurrentExceptionMessage());
            throw;
        }
        WriteTestLog(p.logPath, message);
        // Success means that the test ran to its end: a target that failed or timed out is told in
        // the message and still gives true.
        core::SetWorkerOutcome(record, true, message);
    });
}

int InvokeNetworkTestWorker(const core::WorkerRequest& parameters) {
    return RunNetworkTestWorker(parameters, SystemNetworkTestSources(), LoadProbeSettings());
}

} // namespace orvane::diagnostics
