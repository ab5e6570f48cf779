// Fetching a file over HTTPS with the system's HTTP client (WinHTTP): TLS 1.2 allowed beside
// the protocols the system allows, time-outs on every step, redirects followed only from
// HTTPS to HTTPS.
#pragma once

#include <string>

namespace orvane::maintenance {

// Downloads an https:// address into `path`, creating the file or replacing what is there.
// Throws core::Error with a French text when the address is not HTTPS, the server cannot be
// reached, the connection is not secure (an untrusted certificate), the server answers other
// than 200, or the file cannot be written. A failed download leaves the file as far as it was
// written.
void DownloadFile(const std::wstring& address, const std::wstring& path);

} // namespace orvane::maintenance
