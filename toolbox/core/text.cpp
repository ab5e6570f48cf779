/*
 * Converts between UTF-8 and UTF-16, trims white space and compares names without regard to case.
 * DecodeUtf8At is the strict decoder behind both Utf8ToWide and the UTF-8 trim, so they agree on
 * what is broken. IsUnicodeSpace likewise serves both trims and IsBlank. The functions keep no
 * state, and the conversions replace bad input with U+FFFD instead of reporting it.
 */
#include "core/text.h"

#include <windows.h>

namespace orvane::core {

namespace {

bool IsContinuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

void AppendUtf16(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<wchar_t>(c));
        return;
    }
    // Beyond 0xFFFF the remaining 20 bits are split into two tens. U+1F600 leaves 0xF600, whose
    // halves 0x3D and 0x200 give D83D DE00.
    c -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // The lead byte takes the top 4 bits and each following byte takes 6: U+20AC becomes E2 82
        // AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Start of the last code point of `text` (which must not be empty): the position of
// the last byte that is not a continuation byte, looking back at most 3 bytes.
size_t LastSequenceStart(std::string_view text) noexcept {
    size_t start = text.size() - 1;
    // Three steps back suffice because a sequence has at most 4 bytes. After a longer run of
    // continuation bytes the result is itself a continuation byte, which the decoder refuses.
    for (int i = 0; i < 3 && start > 0 && IsContinuation(static_cast<unsigned char>(text[start])); ++i)
        --start;
    return start;
}

} // namespace

char32_t DecodeUtf8At(std::string_view text, size_t& pos) noexcept {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // `pos` must be below text.size(); the callers check this before each call.
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t length;
    char32_t c;
    char32_t minimum;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. Leads above F4
    // would pass U+10FFFF, and 80 to BF cannot start a sequence.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacementChar;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacementChar;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(pos + i))) {
            ++pos;
            return kReplacementChar;
        }
        // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    // Well-shaped bytes can still hold a forbidden value: E0 80 AF gives 0x2F, below the 3-byte
    // minimum; ED A0 80 gives the surrogate D800; F4 90 80 80 gives 0x110000.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += length;
    return c;
}

std::wstring Utf8ToWide(std::string_view text) {
    std::wstring out;
    // One unit per byte is the upper bound, as 4 bytes give 2 units and a broken byte gives 1, so
    // the string does not grow again.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        AppendUtf16(out, DecodeUtf8At(text, pos));
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    // An estimate, not a bound: a unit can need 3 bytes, and the string then grows.
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips
                // the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A joined pair is at least 0x10000, so what is caught here is a high half without its low
        // one, or a low half alone.
        if (c >= 0xD800 && c <= 0xDFFF) c = kReplacementChar;
        AppendUtf8(out, c);
    }
    return out;
}

bool IsUnicodeSpace(char32_t c) noexcept {
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // Stops at U+200A: the zero-width space U+200B is not white space and is kept.
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view TrimUnicodeSpaceUtf8(std::string_view text) noexcept {
    while (!text.empty()) {
        size_t pos = 0;
        const char32_t c = DecodeUtf8At(text, pos);
        // U+FFFD ends the trim, whether it stands for a broken byte or is written in the text.
        if (c == kReplacementChar || !IsUnicodeSpace(c)) break;
        text.remove_prefix(pos);
    }
    while (!text.empty()) {
        const size_t start = LastSequenceStart(text);
        size_t pos = start;
        const char32_t c = DecodeUtf8At(text, pos);
        // The decoded character must end exactly at the end of the text. In 61 20 80 the last
        // start found is the space, which ends one byte short; without this test the stray 80
        // would be removed along with it.
        if (pos != text.size() || c == kReplacementChar || !IsUnicodeSpace(c)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::wstring TrimUnicodeSpace(std::wstring_view text) {
    // White space is all in the basic plane, so code units can be tested one by one.
    const auto space = [](wchar_t c) { return IsUnicodeSpace(static_cast<char16_t>(c)); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return std::wstring(text);
}

namespace {

int CompareIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept {
    // Lengths are passed explicitly, so the views need no terminator. A failed comparison returns
    // 0, which both callers below turn into false.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE);
}

} // namespace

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept {
    return CompareIgnoringCase(a, b) == CSTR_EQUAL;
}

bool LessIgnoringCase(std::wstring_view a, std::wstring_view b) noexcept {
    return CompareIgnoringCase(a, b) == CSTR_LESS_THAN;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) noexcept {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(std::wstring_view text) noexcept {
    for (const wchar_t c : text)
        if (!IsUnicodeSpace(static_cast<char16_t>(c))) return false;
    // Reached for empty text as well, so that counts as blank.
    return true;
}

} // namespace orvane::core
