// Password files: the user's password in UTF-8, protected with DPAPI for the current user
// (no entropy, no description). The password never goes on a command line or into a log.
#pragma once

#include <string>

namespace orvane::core {

inline constexpr wchar_t kMissingPasswordMessage[] = L"Mot de passe absent.";

// Writes the protected password. Throws Error on failure.
void WriteOrvaneSecret(const std::wstring& path, std::wstring_view password);

// Reads and unprotects the password. Throws Error("Mot de passe absent.") when the path is
// empty or nothing exists there, and the platform's message when it cannot be unprotected.
std::wstring ReadOrvaneSecret(const std::wstring& path);

} // namespace orvane::core
