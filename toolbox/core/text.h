// UTF-8 <-> UTF-16 conversion, in one place. Inside the program text is UTF-16; files and
// JSON are UTF-8; conversion happens at the boundary only.
#pragma once

#include <string>
#include <string_view>

namespace orvane::core {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` and advances `pos`. An ill-formed sequence yields
// kReplacementChar and advances by one byte, so every broken byte becomes one U+FFFD.
char32_t DecodeUtf8At(std::string_view text, size_t& pos) noexcept;

// Ill-formed bytes become U+FFFD, one per byte. Never fails.
std::wstring Utf8ToWide(std::string_view text);

// Unpaired surrogates become U+FFFD. Never fails.
std::string WideToUtf8(std::wstring_view text);

// White space as Unicode defines it (ASCII space, tab, CR, LF, VT, FF, NEL, NBSP, the
// U+2000 block spaces, line and paragraph separators, ideographic space ...).
bool IsUnicodeSpace(char32_t c) noexcept;

// Removes leading and trailing Unicode white space from UTF-8 bytes (a tool's log). Ill-formed
// bytes are not white space and stop the trim.
std::string_view TrimUnicodeSpaceUtf8(std::string_view text) noexcept;

// The text without its leading and trailing Unicode white space: the one rule for a typed
// name (a PC folder name, a backup name).
std::wstring TrimUnicodeSpace(std::wstring_view text);

// Ordinal comparison without regard to case (the file system's rule for names).
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept;
bool LessIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept;

// True when `text` begins with `prefix`, by the same rule.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) noexcept;

// True when the text is empty or only white space (a "blank" path means "none").
bool IsBlank(std::wstring_view text) noexcept;

} // namespace orvane::core
