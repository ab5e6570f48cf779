// The 29 cards of the main window: one table of number, handle, caption, colours and page,
// and the grid that places them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/theme.h"

namespace orvane::ui {

enum class Page { Main, Advanced, Utilities };

struct CardInfo {
    int number;
    std::wstring_view handle; // the name other parts of the toolbox use for the card
    std::wstring_view caption;
    Rgb base;
    Rgb hover;
    Page page;
};

// The installer vendor's web-site domain, shown by card 23 and opened by it.
inline constexpr std::wstring_view kInstallerVendorDomain = L"ninite.com";

// All cards, in number order (01 to 29).
std::span<const CardInfo> Cards() noexcept;

// The card's text: two-digit number, three spaces, caption (also its tooltip).
std::wstring CardText(const CardInfo& card);

// Position of a card on its page (756 x 279).
struct CardBounds {
    int x, y, width, height;
};
CardBounds CardGridBounds(int number) noexcept;

// The window's control ids of the cards: kCardIdBase + number.
inline constexpr int kCardIdBase = 1000;

} // namespace orvane::ui
