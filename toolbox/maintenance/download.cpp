#include "maintenance/download.h"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/access_list.h"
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

// The downloaded bytes changed hands: another program opened or changed the file between its
// writing and its check.
constexpr wchar_t kChangedByOthers[] =
    L"Le fichier téléchargé a été ouvert ou modifié par un autre programme.";

// The digest of what a file holds, read through a handle from its first byte.
core::Sha256Digest HeldSha256(HANDLE file, const std::wstring& path) {
    core::Sha256 sha;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            core::ThrowFileError(L"lire", path, ::GetLastError());
        if (got == 0) return sha.Finish();
        sha.Add(buffer.data(), got);
    }
}

} // namespace

std::wstring DownloadAccessList(std::wstring_view userSid) {
    const std::wstring user(userSid);
    return L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + user + L")";
}

HeldDownload::HeldDownload(std::wstring path)
    : path_(std::move(path)), written_(std::make_unique<core::Sha256>()) {
    // What was there goes first (a link is removed itself, never followed), so the file is made
    // anew, with its own access list from its first byte, whatever list the folder hands down.
    if (!::DeleteFileW(path_.c_str())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            core::ThrowFileError(L"écrire", path_, error);
    }
    core::NewObjectSecurity security(DownloadAccessList(core::CurrentUserSid()));
    // Read and write for this handle; others may read, never write, rename or delete.
    handle_.reset(::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, security.get(),
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle_) core::ThrowFileError(L"écrire", path_, ::GetLastError());
}

HeldDownload::~HeldDownload() = default;

void HeldDownload::Write(const void* data, size_t size) {
    DWORD written = 0;
    if (!written_ || !::WriteFile(handle_.get(), data, static_cast<DWORD>(size), &written, nullptr) ||
        written != size)
        core::ThrowFileError(L"écrire", path_, ::GetLastError());
    written_->Add(data, size);
    size_ += size;
}

void HeldDownload::Finish() {
    if (!written_) return;
    digest_ = written_->Finish();
    written_.reset();
    // A handle that writes keeps the system from starting a program from the file, and no read
    // handle without write sharing can be opened beside it. So a bridge shares writing (never
    // deleting) while the writer closes; the reader then opens only if nobody else opened the
    // file for writing meanwhile, and what it reads must be the bytes written.
    core::UniqueHandle bridge(
        ::ReOpenFile(handle_.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    if (!bridge) core::ThrowFileError(L"lire", path_, ::GetLastError());
    handle_ = std::move(bridge);
    core::UniqueHandle reader(::ReOpenFile(handle_.get(), GENERIC_READ, FILE_SHARE_READ, 0));
    if (!reader) {
        if (::GetLastError() == ERROR_SHARING_VIOLATION) throw core::Error(kChangedByOthers);
        core::ThrowFileError(L"lire", path_, ::GetLastError());
    }
    handle_ = std::move(reader);
    if (HeldSha256(handle_.get(), path_) != digest_) throw core::Error(kChangedByOthers);
}

HeldDownload DownloadFile(const std::wstring& address, const std::wstring& path) {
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

    HeldDownload file(path);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0;
        Check(::WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read),
              L"Téléchargement");
        if (read == 0) break;
        file.Write(buffer.data(), read);
    }
    file.Finish();
    return file;
}

} // namespace orvane::maintenance
