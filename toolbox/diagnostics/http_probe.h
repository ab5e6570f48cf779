// One small HTTP request through WinHTTP for the reachability probes: time-outs of 2,500 ms,
// redirects never followed (a redirect answer is the answer), the toolbox's User-Agent.
#pragma once

#include <string>

namespace orvane::diagnostics {

inline constexpr wchar_t kProbeUserAgent[] = L"OrvaneToolboxV16/1.0";
inline constexpr int kProbeTimeoutMs = 2500;

struct HttpAnswer {
    unsigned status = 0;
    std::string body; // the first 64 KiB at most; empty for HEAD
};

// Sends `method` ("GET" or "HEAD") to an http:// or https:// address and returns the status
// and body. Throws Error for a bad address and for any failure of resolution, connection,
// TLS, time-out or reading.
HttpAnswer HttpRequest(const std::wstring& method, const std::wstring& url);

} // namespace orvane::diagnostics
