/*
 * Seals data under a password and opens it again, with AES-256-CBC for the content and
 * HMAC-SHA-256 for the tag that ends the archive. Both keys come from one PBKDF2 derivation over
 * the password and a salt stored in the archive. Sealing encrypts first and then tags all that
 * precedes the tag; opening runs the other way, checking the form, then the tag, and decrypting
 * last. The file and memory functions at the end are thin wrappers around this pair.
 */
#include "personal/wifi_archive.h"

#include <windows.h>
#include <bcrypt.h>
#include <winternl.h>

#include <cstring>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::personal {

namespace {

constexpr size_t kMagicSize = 8;
constexpr size_t kSaltSize = 16;
constexpr size_t kIvSize = 16;
// Offsets in an archive: magic at 0, salt at 8, IV at 24, ciphertext at 40, and the tag in the
// last 32 bytes.
constexpr size_t kHeaderSize = kMagicSize + kSaltSize + kIvSize; // 40
constexpr size_t kTagSize = 32;
constexpr size_t kKeySize = 32;
constexpr size_t kDerivedSize = 2 * kKeySize;

// A failed CNG call: the system's own text for the status.
void Check(NTSTATUS status) {
    if (BCRYPT_SUCCESS(status)) return;
    // CNG reports an NTSTATUS, while SystemError is given a Win32 code, hence the conversion.
    const DWORD code = ::RtlNtStatusToDosError(status);
    throw core::SystemError(code, core::SystemMessage(code));
}

// The system's providers, opened once for the process (CNG allows their use from any thread).
BCRYPT_ALG_HANDLE OpenProvider(const wchar_t* algorithm, ULONG flags) {
    BCRYPT_ALG_HANDLE handle = nullptr;
    Check(::BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags));
    return handle;
}

BCRYPT_ALG_HANDLE HmacProvider() {
    // A local static is initialised once even when threads race for it. If opening throws, it
    // stays uninitialised and the next call tries again.
    static const BCRYPT_ALG_HANDLE provider =
        OpenProvider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return provider;
}

BCRYPT_ALG_HANDLE AesCbcProvider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        // Owned until the chaining mode is set, so a failure there does not leak the provider.
        core::UniqueAlgorithmProvider handle(OpenProvider(BCRYPT_AES_ALGORITHM, 0));
        Check(::BCryptSetProperty(handle.get(), BCRYPT_CHAINING_MODE,
                                  reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                  sizeof(BCRYPT_CHAIN_MODE_CBC), 0));
        return handle.release(); // kept for the life of the process
    }();
    return provider;
}

PUCHAR Bytes(std::string_view bytes) {
    return reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
}

// CNG takes 32-bit lengths, so a larger size must be refused before the cast could cut it. The
// limit also applies to the header and ciphertext together, since the tag is computed over both in
// one call.
ULONG Size(size_t size) {
    if (size > 0x7FFFFFF0u) throw core::SystemError(ERROR_FILE_TOO_LARGE);
    return static_cast<ULONG>(size);
}

// An AES key object; the key schedule lives inside CNG and goes with the handle.
core::UniqueKeyObject MakeAesKey(const unsigned char* key) {
    core::UniqueKeyObject object;
    Check(::BCryptGenerateSymmetricKey(AesCbcProvider(), object.put(), nullptr, 0, const_cast<PUCHAR>(key),
                                       static_cast<ULONG>(kKeySize), 0));
    return object;
}

// HMAC-SHA-256 of `data` with `key`.
std::string HmacSha256(const unsigned char* key, std::string_view data) {
    core::UniqueHashObject hash;
    Check(::BCryptCreateHash(HmacProvider(), hash.put(), nullptr, 0, const_cast<PUCHAR>(key),
                             static_cast<ULONG>(kKeySize), 0));
    std::string tag(kTagSize, '\0');
    Check(::BCryptHashData(hash.get(), Bytes(data), Size(data.size()), 0));
    Check(::BCryptFinishHash(hash.get(), reinterpret_cast<PUCHAR>(tag.data()), static_cast<ULONG>(kTagSize),
                             0));
    return tag;
}

// The password's UTF-8 bytes, in a block sized before the text is written into it.
WipedBytes PasswordBytes(std::wstring_view secret) {
    // WideCharToMultiByte fails on a length of 0, so an empty password returns early; Pbkdf2Sha256
    // accepts the empty result.
    if (secret.empty()) return {};
    const int length = static_cast<int>(secret.size());
    // The first call only measures: one UTF-16 unit can need several bytes ("é" takes two), so the
    // size can't be taken from the length.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, secret.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) throw core::SystemError(::GetLastError());
    WipedBytes bytes(static_cast<size_t>(size));
    if (::WideCharToMultiByte(CP_UTF8, 0, secret.data(), length, reinterpret_cast<char*>(bytes.data()), size,
                              nullptr, nullptr) != size)
        throw core::SystemError(::GetLastError());
    return bytes;
}

// The 64 derived bytes: AES key first, MAC key after it.
WipedBytes DeriveKeys(std::wstring_view secret, std::string_view salt) {
    const WipedBytes password = PasswordBytes(secret);
    // The iteration count is not stored in the archive. Changing it, or the order of the two keys,
    // makes existing archives fail their tag check.
    return Pbkdf2Sha256(password.view(), salt, kWifiArchiveIterations, kDerivedSize);
}

std::string RandomBytes(size_t size) {
    std::string bytes(size, '\0');
    // A null provider handle is accepted only together with the system-preferred flag.
    Check(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(size),
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    return bytes;
}

// Equal in constant time: every byte compared, the verdict taken only after the last one.
bool SameTag(std::string_view computed, std::string_view stored) noexcept {
    unsigned char difference = 0;
    // Reads 32 bytes from both views without checking their sizes, so callers must pass full tags.
    for (size_t i = 0; i < kTagSize; ++i)
        difference |= static_cast<unsigned char>(computed[i] ^ stored[i]);
    return difference == 0;
}

} // namespace

WipedBytes& WipedBytes::operator=(WipedBytes&& other) noexcept {
    // Without this test a self-move would wipe the very value it should keep.
    if (this != &other) {
        Wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

void WipedBytes::Wipe() noexcept {
    // Must come before clear(), which sets the size to 0. Unlike a plain memset, SecureZeroMemory
    // is not dropped by the optimiser.
    if (!bytes_.empty()) ::SecureZeroMemory(bytes_.data(), bytes_.size());
    bytes_.clear();
}

WipedBytes Pbkdf2Sha256(std::string_view password, std::string_view salt, uint32_t iterations,
                        size_t length) {
    WipedBytes out(length);
    // CNG refuses a null key pointer for an empty password; any address with length 0 serves.
    static const char empty = 0;
    Check(::BCryptDeriveKeyPBKDF2(
        HmacProvider(), Bytes(password.empty() ? std::string_view(&empty, 0) : password),
        Size(password.size()), Bytes(salt), Size(salt.size()), iterations, out.data(), Size(length), 0));
    return out;
}

std::string SealWifiArchive(std::string_view plain, std::wstring_view secret) {
    // A fresh salt and IV on each call make two archives of the same text and password differ.
    const std::string salt = RandomBytes(kSaltSize);
    const std::string iv = RandomBytes(kIvSize);
    const WipedBytes keys = DeriveKeys(secret, salt);
    const unsigned char* aesKey = reinterpret_cast<const unsigned char*>(keys.view().data());
    const unsigned char* macKey = aesKey + kKeySize;

    // PKCS#7 always adds 1 to 16 bytes.
    const size_t cipherSize = (plain.size() / 16 + 1) * 16;
    std::string archive;
    archive.reserve(kHeaderSize + cipherSize + kTagSize);
    archive.append(kWifiArchiveMagic, kMagicSize);
    archive += salt;
    archive += iv;
    // Makes room for the ciphertext to be written in place behind the header. With 20 plain bytes,
    // cipherSize is (1 + 1) * 16 = 32 and the archive is 72 bytes here, 104 with its tag; 16 plain
    // bytes also give 32.
    archive.resize(kHeaderSize + cipherSize);
    {
        const core::UniqueKeyObject key = MakeAesKey(aesKey);
        // Handing over the archive's own IV bytes would overwrite the ones needed for opening.
        std::string chain = iv; // CNG updates the IV buffer it is given
        ULONG written = 0;
        Check(::BCryptEncrypt(key.get(), Bytes(plain), Size(plain.size()), nullptr,
                              reinterpret_cast<PUCHAR>(chain.data()), static_cast<ULONG>(kIvSize),
                              reinterpret_cast<PUCHAR>(archive.data() + kHeaderSize), Size(cipherSize),
                              &written, BCRYPT_BLOCK_PADDING));
        if (written != cipherSize) throw core::SystemError(ERROR_INVALID_DATA);
    }
    // The tag is computed before the append, so it covers magic, salt, IV and ciphertext, but not
    // itself.
    archive += HmacSha256(macKey, archive);
    return archive;
}

WipedBytes OpenWifiArchive(std::string_view archive, std::wstring_view secret,
                           const WifiArchiveTexts& texts) {
    // Tested before the slow key derivation, so a foreign or truncated file is reported without
    // trying the password.
    if (archive.size() <= kWifiArchiveOverhead || archive.substr(0, kMagicSize) != kWifiArchiveMagic)
        throw core::Error(texts.notRecognised);
    const std::string_view salt = archive.substr(kMagicSize, kSaltSize);
    const std::string_view iv = archive.substr(kMagicSize + kSaltSize, kIvSize);
    // The same range the sealing side tagged. These views point into `archive`, which must stay
    // alive until the function returns.
    const std::string_view body = archive.substr(0, archive.size() - kTagSize);
    const std::string_view stored = archive.substr(archive.size() - kTagSize);

    const WipedBytes keys = DeriveKeys(secret, salt);
    const unsigned char* aesKey = reinterpret_cast<const unsigned char*>(keys.view().data());
    const unsigned char* macKey = aesKey + kKeySize;
    // Nothing is decrypted until the tag matches. A wrong password and an altered archive look the
    // same here and give the same message.
    if (!SameTag(HmacSha256(macKey, body), stored)) throw core::Error(texts.wrongPassword);

    const std::string_view cipher = body.substr(kHeaderSize);
    const core::UniqueKeyObject key = MakeAesKey(aesKey);
    std::string chain(iv);
    // The ciphertext size is an upper bound, as the padding takes 1 to 16 bytes of it; `written`
    // gives the real length, 20 out of 32 in the example above.
    WipedBytes plain(cipher.size());
    ULONG written = 0;
    Check(::BCryptDecrypt(key.get(), Bytes(cipher), Size(cipher.size()), nullptr,
                          reinterpret_cast<PUCHAR>(chain.data()), static_cast<ULONG>(kIvSize), plain.data(),
                          Size(cipher.size()), &written, BCRYPT_BLOCK_PADDING));
    WipedBytes exact(std::string(plain.view().substr(0, written)));
    return exact;
}

void ProtectOrvaneFile(const std::wstring& plain, const std::wstring& crypted, std::wstring_view secret) {
    const WipedBytes bytes(core::ReadWholeFile(plain));
    // Sealing finishes before the write starts, so if it throws, the target file is not touched.
    core::WriteWholeFile(crypted, SealWifiArchive(bytes.view(), secret));
}

void UnprotectOrvaneFile(const std::wstring& crypted, const std::wstring& plain, std::wstring_view secret) {
    // The temporary string holding the archive lives until this statement ends, long enough for
    // the views taken from it.
    const WipedBytes bytes = OpenWifiArchive(core::ReadWholeFile(crypted), secret, kWifiFileTexts);
    // Reached only after a successful opening: a wrong password leaves a file already at `plain`
    // as it was.
    core::WriteWholeFile(plain, bytes.view());
}

std::string ProtectOrvaneWifiMemory(std::string_view plain, std::wstring_view secret) {
    return SealWifiArchive(plain, secret);
}

// The opened content goes back to the caller in memory and is not written to disk here.
WipedBytes UnprotectOrvaneWifiMemory(const std::wstring& file, std::wstring_view secret) {
    return OpenWifiArchive(core::ReadWholeFile(file), secret, kWifiMemoryTexts);
}

} // namespace orvane::personal
