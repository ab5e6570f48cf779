/*
 * Works out from plain values what a button shows: the split of its text into number and caption,
 * the caption and text area for its width, and its colours. The functions keep no state and draw
 * nothing.
 */
#include "ui/card_text.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::ui {

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsSpace(wchar_t c) {
    return core::IsUnicodeSpace(static_cast<char16_t>(c));
}

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<CardText> SplitCardText(std::wstring_view text) {
    // Two digits, at least one white-space character, at least one character after it.
    if (text.size() < 4 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsSpace(text[2])) return std::nullopt;
    // "01   Disk" gives "01" and "Disk"; trimming starts at the first space after the digits.
    return CardText{std::wstring(text.substr(0, 2)), std::wstring(Trim(text.substr(2)))};
}

std::wstring_view DisplayedCaption(std::wstring_view caption, std::wstring_view shortCaption, int width) {
    return width >= kNarrowCardWidth || shortCaption.empty() ? caption : shortCaption;
}

int CardTextLeft(int width) {
    return width < kNarrowCardWidth ? 81 : 88;
}

int CardTextWidth(int width) {
    // A width of 269 leaves 269 - 81 - 26 = 162 for text, while 270 leaves 270 - 88 - 26 = 156.
    // The floor of 55 takes over below a width of 162.
    return std::max(55, width - CardTextLeft(width) - 26);
}

bool IsCompactCard(int height) {
    return height <= 45;
}

Rgb IndicatorColour(Indicator state) noexcept {
    switch (state) {
    case Indicator::Green:
        return C(59, 236, 139);
    case Indicator::Amber:
        return C(255, 187, 60);
    case Indicator::Red:
        return C(255, 85, 105);
    default:
        return C(169, 180, 194);
    }
}

Rgb ButtonPaintColour(Rgb normal, Rgb hover, bool hovered, bool enabled) {
    // Hover is chosen before the tint, so a disabled button under the mouse shows the darkened
    // hover colour.
    const Rgb colour = hovered ? hover : normal;
    return enabled ? colour : V5Tint(colour, -55);
}

} // namespace orvane::ui
