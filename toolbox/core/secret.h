// Password files: the user's password in UTF-8, protected with DPAPI for the current user
// (no entropy, no description). The password never goes on a command line or into a log,
// and its clear text never outlives its use: every buffer that held it is wiped before it
// is released.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::core {

inline constexpr wchar_t kMissingPasswordMessage[] = L"Mot de passe absent.";

// A password in clear text: one block of memory, sized once, wiped when the owner lets it
// go (destruction, move assignment). It cannot be copied; moving hands the block over, so
// no second copy of the text is left behind. The text is followed by a null character.
class SecretText {
public:
    SecretText() noexcept = default;
    // `length` null characters, to be filled through data().
    explicit SecretText(size_t length);
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    std::wstring_view view() const noexcept { return {c_str(), size_}; }
    const wchar_t* c_str() const noexcept { return text_ ? text_.get() : L""; }
    wchar_t* data() noexcept { return text_.get(); }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

private:
    // Zeroes the block and releases it: the one place where clear text is wiped.
    void Release() noexcept;

    std::unique_ptr<wchar_t[]> text_;
    size_t size_ = 0;
};

// The password's UTF-8 bytes protected for the current user: a password file's content.
// Throws Error on failure.
std::string ProtectOrvaneSecret(std::wstring_view password);

// The password of a password file's content. Throws the platform's message when it cannot be
// unprotected.
SecretText UnprotectOrvaneSecret(std::string protectedBytes);

// Writes the protected password. Throws Error on failure.
void WriteOrvaneSecret(const std::wstring& path, std::wstring_view password);

// Reads and unprotects the password. Throws Error("Mot de passe absent.") when the path is
// empty or nothing exists there, and the platform's message when it cannot be unprotected.
SecretText ReadOrvaneSecret(const std::wstring& path);

} // namespace orvane::core
