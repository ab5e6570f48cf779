// The card table checked against itself and against the grid: one row per card, numbers 01 to
// 29 in order, each page filled in the order its grid places the cards, every card with its
// click, its texts, and, for the shortcut cards, what they start and the texts they show.
#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "card_table.h"
#include "core/text.h"
#include "ui/cards.h"

namespace {

using namespace orvane::ui;

// Card texts are compared and printed through this, so that a mismatch shows as UTF-8 text.
std::string Utf8(std::wstring_view text) {
    return orvane::core::WideToUtf8(text);
}

TEST(CardTable, NumbersOneTo29InOrderWithDistinctHandles) {
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 29u);
    std::set<std::wstring_view> handles;
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].number, static_cast<int>(i) + 1);
        EXPECT_TRUE(cards[i].handle.starts_with(L"btn")) << cards[i].number;
        handles.insert(cards[i].handle);
        // The pointer is compared, not the content. Cards() is called afresh here, so each call
        // has to give the same storage, and FindCard a pointer into it rather than to a copy.
        EXPECT_EQ(FindCard(Cards(), cards[i].number), &cards[i]);
    }
    // A set keeps a repeated handle once, so two cards sharing one would leave fewer than 29.
    EXPECT_EQ(handles.size(), 29u);
    // 0 and 30 lie just outside the range on either side; an unknown number gives null.
    EXPECT_EQ(FindCard(Cards(), 0), nullptr);
    EXPECT_EQ(FindCard(Cards(), 30), nullptr);
}

// Each page holds the numbers its grid places, in that order, left then right, row by row;
// the window makes the cards page after page, so its list of cards is the table's order.
TEST(CardTable, EachPageIsFilledInTheOrderOfItsGrid) {
    // rowHeight is the distance from one row's top to the next, cardHeight the card itself: 47 and
    // 44 leave 3 between rows, 56 and 51 leave 5.
    const struct {
        Page page;
        int first, last, rowHeight, cardHeight;
    } pages[] = {
        {Page::Main, 1, 12, 47, 44},
        {Page::Advanced, 13, 20, 56, 51},
        {Page::Utilities, 21, 29, 56, 51},
    };
    std::vector<int> pageOrder;
    for (const auto& page : pages) {
        std::vector<int> numbers, expected;
        for (const Card& card : Cards())
            if (card.page == page.page) numbers.push_back(card.number);
        for (int number = page.first; number <= page.last; ++number)
            expected.push_back(number);
        // Whole lists are compared, so a missing, repeated, misplaced or swapped card fails alike.
        EXPECT_EQ(numbers, expected) << "page " << static_cast<int>(page.page);
        pageOrder.insert(pageOrder.end(), numbers.begin(), numbers.end());

        for (size_t index = 0; index < numbers.size(); ++index) {
            const CardBounds b = CardGridBounds(numbers[index]);
            // Card 29 has index 8, so its row is 4 and its top 4 * 56 = 224. Its width, 756, spans
            // both columns: 384 + 372.
            if (numbers[index] == 29) {
                EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height), std::make_tuple(0, 224, 756, 51))
                    << "the only full-width card";
                continue;
            }
            // The index counts within the page, so a page opening on an odd number still starts at
            // the left. Card 16 has index 3 on its page: x is 384 and y is 56 * 1 = 56.
            const int x = index % 2 ? 384 : 0, y = page.rowHeight * static_cast<int>(index / 2);
            EXPECT_EQ(std::tie(b.x, b.y, b.width, b.height), std::make_tuple(x, y, 372, page.cardHeight))
                << "card " << numbers[index];
            // 279 is where the last row of the main page ends: 5 * 47 + 44.
            EXPECT_LE(b.y + b.height, 279) << "card " << numbers[index];
        }
    }
    std::vector<int> tableOrder;
    for (const Card& card : Cards())
        tableOrder.push_back(card.number);
    EXPECT_EQ(pageOrder, tableOrder) << "the pages follow each other in the table";
}

TEST(CardTable, EveryCardHasItsClickCaptionTooltipsSymbolAndDescription) {
    for (const Card& card : Cards()) {
        SCOPED_TRACE(card.number);
        EXPECT_NE(card.action, nullptr);
        EXPECT_FALSE(card.caption.empty());
        // A copy is raised to capitals and compared with the original; they are equal only when
        // raising changes no letter.
        std::wstring capitals(card.caption);
        for (wchar_t& c : capitals)
            c = static_cast<wchar_t>(std::towupper(c));
        EXPECT_EQ(Utf8(capitals), Utf8(card.caption)) << "captions are in capitals";
        // An empty short caption passes as well.
        EXPECT_LE(card.shortCaption.size(), card.caption.size()) << "a short caption is no longer";
        EXPECT_NE(card.symbol, L'\0');
        EXPECT_FALSE(card.description.empty());
        const std::wstring text = CardButtonText(card);
        // Tens, units and a closing zero: card 7 gives "07". This holds for numbers up to 99.
        const wchar_t number[] = {static_cast<wchar_t>(L'0' + card.number / 10),
                                  static_cast<wchar_t>(L'0' + card.number % 10), 0};
        EXPECT_EQ(text.substr(0, 5), std::wstring(number) + L"   ");
        EXPECT_EQ(text.substr(5), card.caption) << "the caption tooltip is the card's text";
        // Help is optional, and front() and back() must not be called on an empty text.
        if (!card.help.empty()) {
            EXPECT_NE(card.help.front(), L' ');
            EXPECT_NE(card.help.back(), L' ');
        }
    }
    EXPECT_EQ(CardButtonText(*FindCard(Cards(), 3)), L"03   BILAN & SAUVEGARDES");
    // The expected caption is built from the constant, so the card has to follow it when the
    // domain changes.
    std::wstring vendor(orvane::maintenance::kInstallerVendorDomain);
    for (auto& c : vendor)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_EQ(FindCard(Cards(), 23)->caption, L"OUVRIR " + vendor);
}

TEST(CardTable, ShortcutCardsSayWhatTheyStartAndWhatTheyShow) {
    std::vector<int> shortcuts;
    for (const Card& card : Cards()) {
        SCOPED_TRACE(card.number);
        const CardShortcut& shortcut = card.shortcut;
        if (shortcut.target == ShortcutTarget::None) {
            EXPECT_TRUE(shortcut.what.empty() && shortcut.fallback.empty() && shortcut.status.empty() &&
                        shortcut.failure.empty() && shortcut.title.empty())
                << "a card that is no shortcut has no shortcut texts";
            continue;
        }
        shortcuts.push_back(card.number);
        // For these two targets the place comes with the target itself, so the row names none; the
        // comparison below works both ways, and every other shortcut has to name one.
        const bool placeGiven =
            shortcut.target == ShortcutTarget::VendorHome || shortcut.target == ShortcutTarget::LogFolder;
        EXPECT_EQ(shortcut.what.empty(), placeGiven) << "what is started, unless the place is the system's";
        EXPECT_NE(shortcut.failure.find(L"{message}"), std::wstring_view::npos)
            << "the failure shows the reason";
        EXPECT_FALSE(shortcut.title.empty());
        EXPECT_TRUE(shortcut.fallback.empty() || shortcut.target == ShortcutTarget::Address)
            << "only an address has a second address";
    }
    // The full list, in table order, has to be updated whenever a card gains or loses its
    // shortcut.
    EXPECT_EQ(shortcuts, (std::vector<int>{7, 8, 13, 17, 18, 19, 21, 22, 23, 25, 29}));
}

} // namespace
