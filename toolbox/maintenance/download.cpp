#include "maintenance/download.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "core/error.h"
#include "core/unique_handle.h"
#include "core/winhttp.h"

namespace orvane::maintenance {

namespace {

using core::UniqueInternet;

constexpr int kResolveMs = 15000, kConnectMs = 15000, kSendMs = 30000, kReceiveMs = 60000;

// The system's text for a WinHTTP failure (its messages live in winhttp.dll).
[[noreturn]] void ThrowHttpError(const wchar_t* what) {
    const DWORD code = ::GetLastError();
    throw core::SystemError(code, std::wstring(what) + L" : " + core::SystemMessage(code));
}

void Check(BOOL ok, const wchar_t* what) {
    if (!ok) ThrowHttpError(what);
}

} // namespace

void DownloadFile(const std::wstring& address, const std::wstring& path) {
    const std::optional<core::HttpAddress> target = core::CrackHttpAddress(address);
    if (!target || !target->secure)
        throw core::Error(L"Adresse de téléchargement non sécurisée ou invalide : " + address);

    UniqueInternet session(::WinHttpOpen(L"Orvane-Toolbox/16", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                         WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        session.reset(::WinHttpOpen(L"Orvane-Toolbox/16", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    Check(static_cast<bool>(session), L"Connexion HTTPS");
    Check(::WinHttpSetTimeouts(session.get(), kResolveMs, kConnectMs, kSendMs, kReceiveMs),
          L"Connexion HTTPS");
    // TLS 1.2 (and 1.3 where the system has it) allowed; systems without 1.3 refuse the flag.
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        Check(
            ::WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols),
            L"Connexion HTTPS");
    }
    const UniqueInternet connection(::WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    Check(static_cast<bool>(connection), L"Connexion HTTPS");
    const UniqueInternet request(::WinHttpOpenRequest(connection.get(), L"GET", target->object.c_str(),
                                                      nullptr, WINHTTP_NO_REFERER,
                                                      WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    Check(static_cast<bool>(request), L"Connexion HTTPS");
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    Check(::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects),
          L"Connexion HTTPS");
    Check(::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                               0),
          L"Téléchargement");
    Check(::WinHttpReceiveResponse(request.get(), nullptr), L"Téléchargement");
    DWORD status = 0, size = sizeof status;
    Check(::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX),
          L"Téléchargement");
    if (status != 200) throw core::Error(L"Le serveur a répondu " + std::to_wstring(status) + L".");

    const core::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) core::ThrowFileError(L"écrire", path, ::GetLastError());
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0;
        Check(::WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read),
              L"Téléchargement");
        if (read == 0) break;
        DWORD written = 0;
        if (!::WriteFile(file.get(), buffer.data(), read, &written, nullptr) || written != read)
            core::ThrowFileError(L"écrire", path, ::GetLastError());
    }
}

} // namespace orvane::maintenance
