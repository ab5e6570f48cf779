// The encrypted Wi-Fi archive (.orvwifi): the only form in which the PC's Wi-Fi keys reach a
// backup medium. Layout, offsets in bytes, N the ciphertext length (a multiple of 16, at least 16):
//
//   0        8   "ORVWIFI1"
//   8        16  salt, random for every write
//   24       16  IV, random for every write
//   40       N   AES-256-CBC of the plaintext with PKCS#7 padding
//   40 + N   32  HMAC-SHA-256 of bytes 0 .. 39 + N, keyed with the MAC key
//
// Keys: PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes (as typed, no normalisation) and the
// salt, 150,000 iterations, 64 bytes: 0..31 the AES key, 32..63 the MAC key. The tag is checked
// in constant time before anything is decrypted (encrypt-then-MAC). All of it through the
// system's cryptography services (CNG); every derived byte is wiped on every path.
//
// One implementation of the format, two entry pairs that differ only in where the plaintext
// lives and in their messages: the file pair (the worker's private folder) and the memory pair
// (the archive editor, which never writes a plain profile to disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::personal {

inline constexpr char kWifiArchiveMagic[] = "ORVWIFI1";
inline constexpr size_t kWifiArchiveOverhead = 72; // magic, salt, IV, tag
inline constexpr uint32_t kWifiArchiveIterations = 150000;

// The messages of the two pairs.
struct WifiArchiveTexts {
    const wchar_t* notRecognised;
    const wchar_t* wrongPassword;
};
inline constexpr WifiArchiveTexts kWifiFileTexts{L"Archive Wi-Fi non reconnue.",
                                                 L"Mot de passe incorrect ou archive endommagée."};
inline constexpr WifiArchiveTexts kWifiMemoryTexts{L"Ce fichier n'est pas une archive Wi-Fi Orvane reconnue.",
                                                   L"Mot de passe incorrect ou sauvegarde Wi-Fi endommagee."};

// Bytes that hold secrets (derived keys, plain profiles): zeroed before they are released.
class WipedBytes {
public:
    WipedBytes() = default;
    explicit WipedBytes(size_t size) : bytes_(size, '\0') {}
    explicit WipedBytes(std::string bytes) noexcept : bytes_(std::move(bytes)) {}
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    WipedBytes(WipedBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    WipedBytes& operator=(WipedBytes&& other) noexcept;
    ~WipedBytes() { Wipe(); }

    std::string_view view() const noexcept { return bytes_; }
    unsigned char* data() noexcept { return reinterpret_cast<unsigned char*>(bytes_.data()); }
    size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    void Wipe() noexcept;

private:
    std::string bytes_;
};

// PBKDF2 with HMAC-SHA-256 (RFC 8018) through CNG: `length` bytes from the password bytes and
// the salt. Throws core::Error with the system's cryptographic message on failure.
WipedBytes Pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations, size_t length);

// The format itself. Seal: a new salt and IV from the system's secure generator, the archive's
// bytes. Open: the plaintext, or core::Error(texts.notRecognised) for a file of 72 bytes or
// fewer or without the magic (nothing derived), core::Error(texts.wrongPassword) when the tag
// does not match, the system's message when the matching ciphertext cannot be decrypted.
std::string SealWifiArchive(std::string_view plain, std::wstring_view secret);
WipedBytes OpenWifiArchive(std::string_view archive, std::wstring_view secret, const WifiArchiveTexts& texts);

// Protect-OrvaneFile / Unprotect-OrvaneFile: between files on disk. The archive (or the plain
// file) is written in one write, replacing a file there; a read that fails writes nothing.
void ProtectOrvaneFile(const std::wstring& plain, const std::wstring& crypted, std::wstring_view secret);
void UnprotectOrvaneFile(const std::wstring& crypted, const std::wstring& plain, std::wstring_view secret);

// Protect-OrvaneWifiMemory / Unprotect-OrvaneWifiMemory: the plaintext stays in memory.
std::string ProtectOrvaneWifiMemory(std::string_view plain, std::wstring_view secret);
WipedBytes UnprotectOrvaneWifiMemory(const std::wstring& file, std::wstring_view secret);

} // namespace orvane::personal
