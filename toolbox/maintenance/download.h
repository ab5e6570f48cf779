// Fetching a file over HTTPS with the system's HTTP client (WinHTTP): TLS 1.2 allowed beside
// the protocols the system allows, time-outs on every step, redirects followed only from
// HTTPS to HTTPS. The downloaded file is held from its first byte until whoever checks and
// starts it lets it go.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/digest.h"
#include "core/unique_handle.h"

namespace orvane::maintenance {

// The access list a download is made with: protected (nothing inherited from a temporary
// folder that others may write to), full control to SYSTEM, Administrators and the user.
std::wstring DownloadAccessList(std::wstring_view userSid);

// A downloaded file, held open from its first byte for as long as this object lives: no other
// program can write, rename or delete it, so what is checked is what was downloaded and what is
// started is what was checked. Others may read it (the signature check, the program started
// from it) once the writing is finished.
class HeldDownload {
public:
    // Creates the file at `path` for writing, new, with DownloadAccessList from its first byte
    // (a file or link there is deleted first). Throws core::Error when it cannot be created, or
    // when another program holds it open.
    explicit HeldDownload(std::wstring path);
    HeldDownload(HeldDownload&&) noexcept = default;
    HeldDownload& operator=(HeldDownload&&) noexcept = default;
    ~HeldDownload();

    // Appends bytes. Only before Finish.
    void Write(const void* data, size_t size);
    // Ends the writing. From here the file is held for reading only (a program can then be
    // started from it), still without write or delete sharing, and it holds exactly the bytes
    // written (their SHA-256 read back through the held handle). Throws core::Error when
    // another program opened the file for writing or changed it in the moment of the switch.
    void Finish();

    const std::wstring& path() const noexcept { return path_; }
    // The held handle: read access once finished.
    HANDLE handle() const noexcept { return handle_.get(); }
    unsigned long long size() const noexcept { return size_; }
    // The SHA-256 of the bytes written, once finished.
    const core::Sha256Digest& digest() const noexcept { return digest_; }

private:
    std::wstring path_;
    core::UniqueHandle handle_;
    std::unique_ptr<core::Sha256> written_; // until Finish
    unsigned long long size_ = 0;
    core::Sha256Digest digest_{};
};

// Downloads an https:// address into `path`, creating the file or replacing what is there,
// and returns it held and finished. Throws core::Error with a French text when the address is
// not HTTPS, the server cannot be reached, the connection is not secure (an untrusted
// certificate), the server answers other than 200, or the file cannot be written. No file is
// made before the server answers 200; a failed download leaves the file as far as it was
// written.
HeldDownload DownloadFile(const std::wstring& address, const std::wstring& path);

} // namespace orvane::maintenance
