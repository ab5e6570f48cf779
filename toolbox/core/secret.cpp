/*
 * Converts a password between clear text and DPAPI-protected bytes, and stores those bytes in a
 * file. On the way out, the text becomes UTF-8 in Utf8Password, whose blob feeds CryptProtectData.
 * On the way back, CryptUnprotectData fills a DpapiOutput, which DecodePassword turns into a
 * SecretText. The holders wipe their memory in their destructors, so the lifetime of these local
 * objects decides how long clear text stays in memory.
 */
#include "core/secret.h"

#include <windows.h>
#include <dpapi.h>

#include <utility>

#include "core/error.h"
#include "core/files.h"

namespace orvane::core {

namespace {

// Every buffer that held the password in clear goes through here before it is released.
void Wipe(void* data, size_t bytes) noexcept {
    // SecureZeroMemory is used because a compiler may drop a plain memset on memory that is about
    // to be freed.
    if (data && bytes) ::SecureZeroMemory(data, bytes);
}

// What CryptProtectData and CryptUnprotectData return: wiped, then given back with LocalFree.
class DpapiOutput {
public:
    DpapiOutput() = default;
    // A copy would free the same block twice.
    DpapiOutput(const DpapiOutput&) = delete;
    DpapiOutput& operator=(const DpapiOutput&) = delete;
    ~DpapiOutput() {
        Wipe(blob.pbData, blob.cbData);
        ::LocalFree(blob.pbData);
    }

    // Starts zeroed, so an output that was never filled has nothing to wipe, and LocalFree accepts
    // its null pointer.
    DATA_BLOB blob{};
};

// The password's UTF-8 bytes, in one block sized before the text is written into it (the
// platform's converter tells the size first, so no buffer grows and leaves a copy behind).
class Utf8Password {
public:
    explicit Utf8Password(std::wstring_view password) {
        // The converter rejects a length of zero, so an empty password stays at size 0 with no
        // block.
        if (password.empty()) return;
        const int length = static_cast<int>(password.size());
        // With an explicit length no terminator is counted: "é1" gives 3 bytes.
        size_ = ::WideCharToMultiByte(CP_UTF8, 0, password.data(), length, nullptr, 0, nullptr, nullptr);
        if (size_ <= 0) throw Error(SystemMessage(::GetLastError()));
        bytes_ = std::make_unique<char[]>(static_cast<size_t>(size_));
        if (::WideCharToMultiByte(CP_UTF8, 0, password.data(), length, bytes_.get(), size_, nullptr,
                                  nullptr) != size_)
            throw Error(SystemMessage(::GetLastError()));
    }
    Utf8Password(const Utf8Password&) = delete;
    Utf8Password& operator=(const Utf8Password&) = delete;
    ~Utf8Password() { Wipe(bytes_.get(), static_cast<size_t>(size_)); }

    // The blob borrows this object's memory, so the object must live until the DPAPI call has
    // returned.
    DATA_BLOB Blob() noexcept {
        // Gives an empty password a non-null address to go with its zero length.
        static char empty = 0;
        return DATA_BLOB{static_cast<DWORD>(size_), reinterpret_cast<BYTE*>(bytes_ ? bytes_.get() : &empty)};
    }

private:
    std::unique_ptr<char[]> bytes_;
    int size_ = 0;
};

// The clear UTF-8 bytes as text, decoded straight into the password's own block.
SecretText DecodePassword(const DATA_BLOB& plain) {
    // An empty password comes back as zero bytes, which MultiByteToWideChar would reject as an
    // error.
    if (plain.cbData == 0) return {};
    const auto bytes = reinterpret_cast<const char*>(plain.pbData);
    const int size = static_cast<int>(plain.cbData);
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0);
    if (length <= 0) throw Error(SystemMessage(::GetLastError()));
    SecretText text(static_cast<size_t>(length));
    if (::MultiByteToWideChar(CP_UTF8, 0, bytes, size, text.data(), length) != length)
        throw Error(SystemMessage(::GetLastError()));
    return text;
}

} // namespace

// make_unique zeroes the block, so the extra last character is already the terminator and filling
// `length` characters leaves it intact.
SecretText::SecretText(size_t length) : text_(std::make_unique<wchar_t[]>(length + 1)), size_(length) {}

// The size is reset along with the pointer, so a moved-from object reads as empty text.
SecretText::SecretText(SecretText&& other) noexcept
    : text_(std::move(other.text_)), size_(std::exchange(other.size_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        // The old text must be wiped before the pointer is replaced, since unique_ptr would free
        // it without zeroing. The self-check above keeps this from destroying the text being
        // moved.
        Release();
        text_ = std::move(other.text_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretText::~SecretText() {
    Release();
}

void SecretText::Release() noexcept {
    // Needs the size the block was made with, so size_ is cleared only afterwards.
    if (text_) Wipe(text_.get(), (size_ + 1) * sizeof(wchar_t));
    text_.reset();
    size_ = 0;
}

std::string ProtectOrvaneSecret(std::wstring_view password) {
    Utf8Password plain(password);
    DATA_BLOB in = plain.Blob();
    DpapiOutput out;
    // UI_FORBIDDEN makes the call fail instead of showing a prompt. The entropy is null here and
    // must be null in UnprotectOrvaneSecret too, or the bytes could not be opened again.
    if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        throw Error(SystemMessage(::GetLastError()));
    // Built with an explicit length because protected bytes can contain zeros.
    return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

void WriteOrvaneSecret(const std::wstring& path, std::wstring_view password) {
    // The protected bytes are made before the write starts, so a DPAPI failure leaves an existing
    // file untouched.
    WriteWholeFile(path, ProtectOrvaneSecret(password));
}

SecretText ReadOrvaneSecret(const std::wstring& path) {
    if (path.empty() || !PathExists(path)) throw Error(kMissingPasswordMessage);
    return UnprotectOrvaneSecret(ReadWholeFile(path));
}

SecretText UnprotectOrvaneSecret(std::string protectedBytes) {
    DATA_BLOB in{static_cast<DWORD>(protectedBytes.size()), reinterpret_cast<BYTE*>(protectedBytes.data())};
    DpapiOutput out;
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        throw Error(SystemMessage(::GetLastError()));
    // `out` is destroyed after the result has been built, which wipes the clear bytes whether
    // decoding returns or throws.
    return DecodePassword(out.blob);
}

} // namespace orvane::core
