// The password file a Wi-Fi job reads: the archive password protected for the current user,
// in a file of %TEMP% whose path alone travels to the worker. The file's access list names the
// user alone. Its owner holds the file open from its creation, shared for reading only, and the
// file goes with that handle: when the owner goes, on every path (a cancelled question, a
// refused start, an ended job or sequence), and when the window's process ends in any way.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/unique_handle.h"

namespace orvane::core {

class PasswordFile {
public:
    PasswordFile() noexcept = default;
    // Writes the password into a new file "{prefix}_{guid}.dat" of %TEMP%. Throws
    // Error; no file is left behind then.
    static PasswordFile Write(std::wstring_view prefix, std::wstring_view password);

    PasswordFile(PasswordFile&& other) noexcept;
    PasswordFile& operator=(PasswordFile&& other) noexcept;

    const std::wstring& path() const noexcept { return path_; }
    explicit operator bool() const noexcept { return !path_.empty(); }

private:
    std::wstring path_;
    UniqueHandle file_; // deletes the file when it closes
};

// The prefixes of the window's password files: the Wi-Fi dialog's and the check-and-backups
// sequence's.
inline constexpr wchar_t kWifiDialogKeyPrefix[] = L"Orvane_WiFiKey";
inline constexpr wchar_t kSequenceKeyPrefix[] = L"Orvane_Key";

// The access list of a password file: full control for `userSid`, nothing inherited.
std::wstring PasswordFileAccessList(std::wstring_view userSid);

// True for "Orvane_WiFiKey_" or "Orvane_Key_", 32 lower-case hexadecimal digits and ".dat".
bool IsPasswordFileName(std::wstring_view name) noexcept;

// Removes from `tempFolder` the password files that a window which ended without removing them
// left behind: files named as password files, regular with a single link, made before
// `windowStart`, and held by no living window (an owner's handle shares no deletion). Never
// throws.
void RemoveLeftoverPasswordFiles(const std::wstring& tempFolder, const FILETIME& windowStart) noexcept;

// The same at the start of this window: the user's %TEMP%, this process's start.
void RemoveLeftoverPasswordFiles() noexcept;

} // namespace orvane::core
