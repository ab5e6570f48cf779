/*
 * Runs one WinHTTP request on a detached thread and waits for it with an overall limit, the answer
 * or the exception coming back through a future. Each request opens a session, then a connection,
 * then a request handle, each made from the one before, and all three close when the function
 * leaves. No state is kept from one call to the next.
 */
#include "diagnostics/http_probe.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "core/error.h"
#include "core/unique_handle.h"
#include "core/winhttp.h"

namespace orvane::diagnostics {

namespace {

using core::UniqueInternet;

constexpr size_t kBodyLimit = 64 * 1024;

// Call it straight after the failed call: another API call could replace the thread's last error.
[[noreturn]] void Fail() {
    throw core::SystemError(::GetLastError());
}

} // namespace

namespace {

HttpAnswer RequestOnce(const std::wstring& method, const std::wstring& url) {
    const std::optional<core::HttpAddress> target = core::CrackHttpAddress(url);
    if (!target) throw core::Error(L"Adresse invalide : " + url);

    const UniqueInternet session(::WinHttpOpen(kProbeUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) Fail();
    if (!::WinHttpSetTimeouts(session.get(), kProbeTimeoutMs, kProbeTimeoutMs, kProbeTimeoutMs,
                              kProbeTimeoutMs))
        Fail();
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    ::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never)) Fail();

    const UniqueInternet connection(::WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (!connection) Fail();
    const UniqueInternet request(::WinHttpOpenRequest(
        connection.get(), method.c_str(), target->object.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, target->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) Fail();
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects))
        Fail();
    if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                              0))
        Fail();
    if (!::WinHttpReceiveResponse(request.get(), nullptr)) Fail();

    HttpAnswer answer;
    DWORD status = 0, size = sizeof status;
    // The number flag makes WinHTTP write the status as a DWORD instead of text, so the buffer is
    // the integer itself.
    if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        Fail();
    answer.status = status;
    if (method == L"HEAD") return answer;
    for (;;) {
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request.get(), &available)) Fail();
        // Zero available bytes mark the end of the body. A longer body is cut without an error:
        // with 65,000 bytes held and 4,096 available, the next chunk is 536 bytes, which stops the
        // body at exactly 65,536.
        if (available == 0 || answer.body.size() >= kBodyLimit) break;
        std::string chunk(std::min<size_t>(available, kBodyLimit - answer.body.size()), '\0');
        DWORD read = 0;
        if (!::WinHttpReadData(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read)) Fail();
        if (read == 0) break;
        answer.body.append(chunk.data(), read);
    }
    return answer;
}

} // namespace

// WinHTTP's own time-outs bound each step; the request also runs on a thread of its own that
// is given up on when the steps together overrun, so that no server can hold the probe longer.
HttpAnswer HttpRequest(const std::wstring& method, const std::wstring& url) {
    // The task is shared by this function and the thread, and the strings are captured by copy, so
    // a request that outlives the wait still has valid data to work on.
    auto task = std::make_shared<std::packaged_task<HttpAnswer()>>(
        [method, url] { return RequestOnce(method, url); });
    std::future<HttpAnswer> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    // The limit is 2 * 2,500 + 500 = 5,500 ms. Past it the thread goes on alone and its result is
    // dropped; the future of a packaged_task does not block when destroyed.
    if (answer.wait_for(std::chrono::milliseconds(2 * kProbeTimeoutMs + 500)) != std::future_status::ready)
        throw core::Error(L"Délai dépassé : " + url);
    // Rethrows here whatever RequestOnce threw on its thread.
    return answer.get();
}

} // namespace orvane::diagnostics
