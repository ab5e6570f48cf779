// What a button shows, decided from plain data: whether its text makes it a card, the
// card's symbol, description and caption (handed to it from the card table), where the card's text goes,
// whether the card is compact, and the colours of its face and of its LED. The drawing is action_button.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/theme.h"

namespace orvane::ui {

// A card's text split into its two-digit number and its caption.
struct CardText {
    std::wstring number;
    std::wstring caption;

    friend bool operator==(const CardText&, const CardText&) = default;
};

// A text is a card's when it begins with exactly two digits (0-9), then one or more
// white-space characters, then at least one more character: the number is the two digits,
// the caption the rest without surrounding white space. Any other text is not a card's
// ("1  X", "123 X", "ARRÊTER").
std::optional<CardText> SplitCardText(std::wstring_view text);

// The symbol of a card that was given no face (it has no description either).
inline constexpr wchar_t kUnknownCardSymbol = L'\u25C9'; // ◉

// What a card's button draws beside its number and caption: its row's symbol and one-line
// description (the card table's V5Descriptions columns), and its short caption (empty: none).
// A button made without one draws the symbol ◉ and no description.
struct CardFace {
    wchar_t symbol = kUnknownCardSymbol;
    std::wstring_view description;
    std::wstring_view shortCaption;
};

// Cards narrower than this use the short captions and the nearer left edge.
inline constexpr int kNarrowCardWidth = 270;

// The caption drawn on a card of that width: below 270 pixels, the card's short caption when
// it has one (cards 10, 14, 16, 17, 19 and 20); otherwise the caption itself. The button's
// text keeps the full caption.
std::wstring_view DisplayedCaption(std::wstring_view caption, std::wstring_view shortCaption, int width);

// Left edge of the caption and description: 81 on a card narrower than 270, else 88.
int CardTextLeft(int width);

// Width of the caption and description: width − left edge − 26, at least 55.
int CardTextWidth(int width);

// A card (any button) of height 45 or less is compact: its contents move up.
bool IsCompactCard(int height);

// The LED colour of a card indicator state: green, amber and red have their colour, any other
// state (Unknown, or a value outside the enumeration) is grey.
Rgb IndicatorColour(Indicator state) noexcept;

// The colour a button is painted in: the hover colour while hovered, else the normal
// colour; darkened by 55 on each channel when the button is disabled.
Rgb ButtonPaintColour(Rgb normal, Rgb hover, bool hovered, bool enabled);

} // namespace orvane::ui
