#include "core/digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <cwchar>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::core {

struct Sha256::State {
    UniqueHashObject hash;
};

namespace {

void Check(NTSTATUS status, const wchar_t* what) {
    if (status >= 0) return;
    wchar_t code[16];
    ::swprintf(code, 16, L"%08lX", static_cast<unsigned long>(status));
    throw Error(std::wstring(L"SHA256 : ") + what + L" (0x" + code + L")");
}

// The system's SHA-256 provider, opened once for the process.
BCRYPT_ALG_HANDLE Provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        Check(::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0), L"fournisseur");
        return handle;
    }();
    return provider;
}

} // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    Check(::BCryptCreateHash(Provider(), state_->hash.put(), nullptr, 0, nullptr, 0, 0), L"création");
}

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ULONG part = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        Check(::BCryptHashData(state_->hash.get(), const_cast<PUCHAR>(bytes), part, 0), L"calcul");
        bytes += part;
        size -= part;
    }
}

Sha256Digest Sha256::Finish() {
    Sha256Digest digest{};
    Check(::BCryptFinishHash(state_->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0),
          L"fin");
    return digest;
}

Sha256Digest FileSha256(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(ExtendedLengthPath(FullPath(path)).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) throw Error(FileErrorText(L"lire", path, ::GetLastError()));
    Sha256 sha;
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            throw Error(FileErrorText(L"lire", path, ::GetLastError()));
        if (got == 0) break;
        sha.Add(buffer.data(), got);
    }
    return sha.Finish();
}

std::string DigestHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

} // namespace orvane::core
