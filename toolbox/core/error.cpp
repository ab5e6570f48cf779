/*
 * Turns Windows error codes and French operation names into exceptions whose text is ready for the
 * user. Each Error keeps the wide text and hands a UTF-8 copy to std::runtime_error, for what().
 * SystemMessage supplies the system's wording to SystemError and to the file error helpers.
 */
#include "core/error.h"

#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::core {

namespace {

// WINHTTP_ERROR_BASE to WINHTTP_ERROR_LAST, without winhttp.h here.
constexpr DWORD kWinHttpFirstCode = 12000, kWinHttpLastCode = 12188;

} // namespace

// The base is initialised first, so the UTF-8 copy is made before message is moved from.
Error::Error(std::wstring message) : std::runtime_error(WideToUtf8(message)), message_(std::move(message)) {}

SystemError::SystemError(DWORD code) : Error(SystemMessage(code)), code_(code) {}

SystemError::SystemError(DWORD code, std::wstring message) : Error(std::move(message)), code_(code) {}

std::wstring SystemMessage(DWORD code) {
    // WinHTTP's codes have their texts in winhttp.dll, when a part that talks HTTP has loaded it.
    const HMODULE winhttp =
        code >= kWinHttpFirstCode && code <= kWinHttpLastCode ? ::GetModuleHandleW(L"winhttp.dll") : nullptr;
    // Some system texts contain inserts such as %1; as no arguments are passed, they must be left
    // as they stand or the call would fail.
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (winhttp) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(flags, winhttp, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    UniqueLocal owner(buffer);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) text = L"Erreur " + std::to_wstring(code);
    return text;
}

std::wstring FileErrorText(std::wstring_view operation, std::wstring_view path, DWORD code) {
    std::wstring text(operation);
    text += L' ';
    text += path;
    text += L" : ";
    text += SystemMessage(code);
    return text;
}

void ThrowFileError(std::wstring_view operation, std::wstring_view path, DWORD code) {
    throw Error(FileErrorText(operation, path, code));
}

} // namespace orvane::core
