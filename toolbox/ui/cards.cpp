/*
 * Finds rows in the card table and derives a card's face, text and place from them. Nothing is
 * stored here: FindCard returns a pointer into the caller's table, valid as long as that table is.
 */
#include "ui/cards.h"

namespace orvane::ui {

namespace {

constexpr int kColumnWidth = 372;
constexpr int kRightColumn = 384;

} // namespace

const Card* FindCard(std::span<const Card> cards, int number) noexcept {
    for (const Card& card : cards)
        if (card.number == number) return &card;
    return nullptr;
}

CardFace CardFaceOf(const Card& card) noexcept {
    return {card.symbol, card.description, card.shortCaption};
}

std::wstring CardButtonText(const Card& card) {
    // Card 7 gives "07", the two digits SplitCardText needs; numbers must stay within 0 to 99.
    const wchar_t number[] = {static_cast<wchar_t>(L'0' + card.number / 10),
                              static_cast<wchar_t>(L'0' + card.number % 10), 0};
    return std::wstring(number) + L"   " + std::wstring(card.caption);
}

CardBounds CardGridBounds(int number) noexcept {
    if (number >= 1 && number <= 12) {
        const int index = number - 1;
        // Card 12 has index 11: right column, row 5, y = 235, so it ends at 279, the page's
        // height.
        return {index % 2 ? kRightColumn : 0, 47 * (index / 2), kColumnWidth, 44};
    }
    if (number >= 13 && number <= 28) {
        // Cards 13 to 20 and 21 to 28 fill the same eight places: 20 and 28 both land at x 384, y
        // 168.
        const int index = number <= 20 ? number - 13 : number - 21;
        return {index % 2 ? kRightColumn : 0, 56 * (index / 2), kColumnWidth, 51};
    }
    // Any other number gets the full-width row under those eight places: 56 * 4 = 224, and 384 +
    // 372 = 756.
    return {0, 224, 756, 51};
}

} // namespace orvane::ui
