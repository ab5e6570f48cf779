// Errors unwind: a failed operation throws an Error carrying the French text the user
// sees; the nearest handler (a worker's top, an event handler, the launcher's run)
// decides what to do with it.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvane::core {

class Error : public std::runtime_error {
public:
    explicit Error(std::wstring message);
    const std::wstring& message() const noexcept { return message_; }

private:
    std::wstring message_;
};

// A failure of a system call: the system's own message, and its code for callers that
// tell some codes apart (ERROR_CANCELLED when the consent prompt was declined).
class SystemError : public Error {
public:
    explicit SystemError(DWORD code);
    SystemError(DWORD code, std::wstring message);
    DWORD code() const noexcept { return code_; }

private:
    DWORD code_;
};

// The system's own text for an error code (FormatMessageW, in the system's language; WinHTTP's
// codes from winhttp.dll), without the trailing line break; "Erreur {code}" when the system has
// none. The one reader of system messages.
std::wstring SystemMessage(DWORD code);

// "{operation} {path} : {system message}", the text of a failed file operation.
std::wstring FileErrorText(std::wstring_view operation, std::wstring_view path, DWORD code);

[[noreturn]] void ThrowFileError(std::wstring_view operation, std::wstring_view path, DWORD code);

} // namespace orvane::core
