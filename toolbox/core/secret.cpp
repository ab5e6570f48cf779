#include "core/secret.h"

#include <windows.h>
#include <dpapi.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::core {

namespace {

// Clears a buffer that held a password before it is released.
struct Scrubbed {
    std::string bytes;
    ~Scrubbed() { ::SecureZeroMemory(bytes.data(), bytes.size()); }
};

DATA_BLOB Blob(std::string& bytes) { return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())}; }

} // namespace

void WriteOrvaneSecret(const std::wstring& path, std::wstring_view password) {
    Scrubbed plain{WideToUtf8(password)};
    DATA_BLOB in = Blob(plain.bytes);
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw Error(SystemMessage(::GetLastError()));
    UniqueLocal owner(out.pbData);
    WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
}

std::wstring ReadOrvaneSecret(const std::wstring& path) {
    if (path.empty() || !PathExists(path)) throw Error(kMissingPasswordMessage);
    std::string protectedBytes = ReadWholeFile(path);
    DATA_BLOB in = Blob(protectedBytes);
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw Error(SystemMessage(::GetLastError()));
    UniqueLocal owner(out.pbData);
    Scrubbed plain{std::string(reinterpret_cast<const char*>(out.pbData), out.cbData)};
    ::SecureZeroMemory(out.pbData, out.cbData);
    return Utf8ToWide(plain.bytes);
}

} // namespace orvane::core
