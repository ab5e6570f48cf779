/*
 * Checks the functions that turn a card's text, size and state into what is drawn: the split into
 * number and caption, the face, the caption that fits a width, the place of the text, and the
 * colours. Most tests run a table of inputs and expected results, with values picked on both sides
 * of each limit. The face and caption tests take their rows from the real card table through
 * FindCard, so a change to a symbol, a description or a short caption there has to be matched
 * here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "card_table.h"
#include "ui/card_text.h"
#include "ui/cards.h"

namespace orvane::ui {
// Failure messages show the split text.
void PrintTo(const CardText& card, std::ostream* out) {
    *out << testing::PrintToString(card.number) << " / " << testing::PrintToString(card.caption);
}
} // namespace orvane::ui

namespace {

using namespace orvane::ui;

// The split looks at the shape of the text alone and not at the card table: 42 is accepted
// although no card has that number. Anything else gives an empty optional, not a partly filled
// card.
TEST(SplitCardText, TwoDigitsWhiteSpaceAndMoreMakeACard) {
    struct Case {
        const wchar_t* text;
        std::optional<CardText> card;
    } cases[] = {
        {L"03   BILAN & SAUVEGARDES", CardText{L"03", L"BILAN & SAUVEGARDES"}},
        {L"12   VÉRIFIER / RÉPARER", CardText{L"12", L"VÉRIFIER / RÉPARER"}},
        {L"29 X", CardText{L"29", L"X"}},
        {L"42\tINCONNUE\t ", CardText{L"42", L"INCONNUE"}}, // tabs are white space; trailing space trimmed
        {L"07\u00A0\u3000APPAREILS", CardText{L"07", L"APPAREILS"}}, // Unicode spaces too
        {L"1  X", std::nullopt},                                     // a single digit
        {L"123 X", std::nullopt},                                    // three digits
        {L"12X", std::nullopt},                                      // no white space after the digits
        {L"12 ", std::nullopt},                                      // nothing after the white space
        {L"12", std::nullopt},
        {L"ARRÊTER", std::nullopt},
        {L"", std::nullopt},
        {L" 12 X", std::nullopt},          // the digits must come first
        {L"\uFF11\uFF12 X", std::nullopt}, // full-width digits are not card numbers
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCardText(c.text), c.card) << testing::PrintToString(std::wstring(c.text));
}

// A default CardFace already holds the ring symbol and empty texts, so a button that matches no
// card can be drawn from it as it is.
TEST(CardFaces, EachCardDrawsItsRowAndAButtonWithoutAFaceTheRingSymbol) {
    const CardFace disks = CardFaceOf(*FindCard(Cards(), 14));
    EXPECT_EQ(disks.symbol, L'\u25A6');
    EXPECT_EQ(disks.description, L"Santé des disques");
    EXPECT_EQ(disks.shortCaption, L"ÉTAT DES DISQUES");
    EXPECT_EQ(CardFaceOf(*FindCard(Cards(), 3)).description, L"Vérifier et sauvegarder");
    EXPECT_TRUE(CardFaceOf(*FindCard(Cards(), 1)).shortCaption.empty());

    const CardFace none;
    EXPECT_EQ(none.symbol, kUnknownCardSymbol);
    EXPECT_EQ(none.symbol, L'\u25C9');
    EXPECT_TRUE(none.description.empty());
    EXPECT_TRUE(none.shortCaption.empty());
}

// The limit is 270: at 269 the short caption is shown if there is one, at 270 the full one.
TEST(CardCaption, NarrowCardsUseShortCaptionsAndNearerLeftEdge) {
    struct Case {
        const wchar_t* number;
        const wchar_t* caption;
        int width;
        const wchar_t* shown;
    } cases[] = {
        {L"10", L"RESTAURER MES FICHIERS", 269, L"RESTAURER FICHIERS"},
        {L"10", L"RESTAURER MES FICHIERS", 270, L"RESTAURER MES FICHIERS"},
        {L"16", L"RESTAURER WINDOWS", 269, L"RESTAURER WIN."},
        {L"19", L"EXPLORATEUR RÉSEAU", 200, L"EXPLOR. RÉSEAU"},
        {L"20", L"MES RÉSEAUX WI-FI", 269, L"RÉSEAUX WI-FI"},
        {L"20", L"MES RÉSEAUX WI-FI", 372, L"MES RÉSEAUX WI-FI"},
        {L"14", L"ÉTAT DES DISQUES", 269, L"ÉTAT DES DISQUES"},
        {L"17", L"ACTIVATION WINDOWS", 269, L"ACTIVATION WINDOWS"},
        {L"01", L"SAUVEGARDER LES PILOTES", 269, L"SAUVEGARDER LES PILOTES"}, // no short caption
    };
    for (const auto& c : cases) {
        // stoi reads decimal, so the leading zero in "01" does no harm and gives 1.
        const Card* card = FindCard(Cards(), std::stoi(c.number));
        ASSERT_NE(card, nullptr) << c.number;
        EXPECT_EQ(DisplayedCaption(c.caption, card->shortCaption, c.width), c.shown) << c.width;
    }

    // The text ends 26 before the right edge: 372 - 88 - 258 = 26, and 269 - 81 - 162 = 26. At 162
    // that leaves exactly 55; at 150 it would leave 43, so the minimum of 55 applies.
    struct Edge {
        int width, left, textWidth;
    } edges[] = {
        {269, 81, 162}, {270, 88, 156}, {372, 88, 258}, {756, 88, 642},
        {150, 81, 55},  {162, 81, 55},  {163, 81, 56}, // the text never gets narrower than 55
    };
    for (const auto& e : edges) {
        EXPECT_EQ(CardTextLeft(e.width), e.left) << e.width;
        EXPECT_EQ(CardTextWidth(e.width), e.textWidth) << e.width;
    }
}

// Cards of the main page, 44 high, are therefore compact, and those 51 high on the other pages are
// not.
TEST(CardLayout, CompactUpTo45PixelsHigh) {
    EXPECT_TRUE(IsCompactCard(44));
    EXPECT_TRUE(IsCompactCard(45));
    EXPECT_FALSE(IsCompactCard(46));
    EXPECT_FALSE(IsCompactCard(51));
}

// The cast value stands for one outside the enum's names, which must reach the same fallback as
// Unknown.
TEST(IndicatorColour, NamedStatesHaveTheirColourEveryOtherIsGrey) {
    const Rgb grey = C(169, 180, 194);
    struct Case {
        Indicator state;
        Rgb colour;
    } cases[] = {
        {Indicator::Green, C(59, 236, 139)}, {Indicator::Amber, C(255, 187, 60)},
        {Indicator::Red, C(255, 85, 105)},   {Indicator::Unknown, grey},
        {static_cast<Indicator>(42), grey}, // a state no one named
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndicatorColour(c.state), c.colour) << static_cast<int>(c.state);
}

TEST(ButtonPaintColour, HoverChoosesTheColourAndDisabledDarkensItWithoutWrapping) {
    // The third argument says whether the button is hovered, the fourth whether it is enabled.
    const Rgb normal = C(20, 107, 227), hover = C(32, 135, 244);
    EXPECT_EQ(ButtonPaintColour(normal, hover, false, true), normal);
    EXPECT_EQ(ButtonPaintColour(normal, hover, true, true), hover);
    // A disabled button that was hovered keeps the hover colour, darkened.
    EXPECT_EQ(ButtonPaintColour(normal, hover, true, false), C(0, 80, 189));
    // Disabling takes 55 off each channel and stops at 0: 40 becomes 0, 55 becomes 0 and 230
    // becomes 175.
    EXPECT_EQ(ButtonPaintColour(C(40, 55, 230), hover, false, false), C(0, 0, 175));
}

// The amount is added to each channel and held within 0 to 255. 230 + 32 is 262 and gives 255,
// where a wrapped byte would give 6; 40 - 55 gives 0, not 241.
TEST(V5Tint, ClampsInsteadOfWrapping) {
    EXPECT_EQ(V5Tint(C(230, 100, 0), 32), C(255, 132, 32));
    EXPECT_EQ(V5Tint(C(40, 100, 255), -55), C(0, 45, 200));
    EXPECT_EQ(V5Tint(C(255, 0, 128), 0), C(255, 0, 128));
}

} // namespace
