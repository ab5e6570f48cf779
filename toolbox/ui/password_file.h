// The password file a Wi-Fi job reads: the archive password protected for the current user,
// in a file of %TEMP% whose path alone travels to the worker. Its owner deletes the file when
// it goes, on every path (a cancelled question, a refused start, an ended job or sequence).
#pragma once

#include <string>
#include <string_view>

namespace orvane::ui {

class PasswordFile {
public:
    PasswordFile() noexcept = default;
    // Writes the password into a new file "{prefix}_{guid}.dat" of %TEMP%. Throws
    // core::Error; no file is left behind then.
    static PasswordFile Write(std::wstring_view prefix, std::wstring_view password);

    ~PasswordFile();
    PasswordFile(PasswordFile&& other) noexcept;
    PasswordFile& operator=(PasswordFile&& other) noexcept;
    PasswordFile(const PasswordFile&) = delete;
    PasswordFile& operator=(const PasswordFile&) = delete;

    const std::wstring& path() const noexcept { return path_; }
    explicit operator bool() const noexcept { return !path_.empty(); }

private:
    void Delete() noexcept;

    std::wstring path_;
};

} // namespace orvane::ui
