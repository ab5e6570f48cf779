// The main window's decisions, as plain data: the small-screen rule, the consent file and the
// guide's search (the card table with its grid: card_table_test.cpp).
#include <gtest/gtest.h>

#include <regex>

#include "core/records.h"
#include "core/text.h"
#include "ui/first_use.h"
#include "ui/guide.h"
#include "ui/screen_fit.h"

namespace {

using namespace orvane::ui;

// The main window's outer size with its frame, as the rule sees it.
constexpr int kOuterWidth = 819, kOuterHeight = 590;

// A window that just fits the work area is kept, with no margin asked for; the margin counts only
// once it must shrink. So 800x500 gives the smaller of 780/819 and 480/590, about 0.81, and
// scales, while 400x300 gives 380/819, about 0.46, and scrolls.
TEST(ScreenFit, KeepScaleOrScroll) {
    const struct {
        int workWidth, workHeight;
        ScreenFit::Kind kind;
    } cases[] = {
        {1920, 1040, ScreenFit::Kind::Keep},
        {kOuterWidth, kOuterHeight, ScreenFit::Kind::Keep},
        {kOuterWidth - 1, 1040, ScreenFit::Kind::Scale}, // one pixel short in one direction only
        {1920, kOuterHeight - 1, ScreenFit::Kind::Scale},
        {800, 500, ScreenFit::Kind::Scale},
        {400, 300, ScreenFit::Kind::Scroll},
    };
    for (const auto& c : cases) {
        const ScreenFit fit = DecideScreenFit(c.workWidth, c.workHeight, kOuterWidth, kOuterHeight, 803, 551);
        EXPECT_EQ(fit.kind, c.kind) << c.workWidth << "x" << c.workHeight;
    }
    // Only the width falls short, so it sets the factor: 798/819, about 0.974, against (1040 -
    // 20)/590 for the height.
    const ScreenFit oneShort = DecideScreenFit(kOuterWidth - 1, 1040, kOuterWidth, kOuterHeight, 803, 551);
    EXPECT_DOUBLE_EQ(oneShort.factor, (kOuterWidth - 21.0) / kOuterWidth) << "the 20-pixel margin counts";
}

// The height decides here, since (5000 - 20)/800 is far above 1: (670 - 20)/1000 is 0.65 and still
// scales, while one pixel less gives 0.649 and scrolls. The limit itself belongs to scaling.
TEST(ScreenFit, ExactlyTheSmallestScaleScalesJustBelowScrolls) {
    // Working heights that give the factors 0.65 and 0.6499 on a 1000-pixel-high window.
    const ScreenFit exact = DecideScreenFit(5000, 670, 800, 1000, 803, 551);
    EXPECT_EQ(exact.kind, ScreenFit::Kind::Scale);
    EXPECT_DOUBLE_EQ(exact.factor, 0.65);
    const ScreenFit below = DecideScreenFit(5000, 669, 800, 1000, 803, 551);
    EXPECT_EQ(below.kind, ScreenFit::Kind::Scroll);
    EXPECT_EQ(below.clientWidth, 803);
    EXPECT_EQ(below.clientHeight, 551) << "the smaller of 551 and 669 - 42";
    // Here the work area limits both sides: 400 - 20 is below 803, and 300 - 42 is below 551.
    const ScreenFit tiny = DecideScreenFit(400, 300, kOuterWidth, kOuterHeight, 803, 551);
    EXPECT_EQ(tiny.clientWidth, 380);
    EXPECT_EQ(tiny.clientHeight, 258);
}

// Acknowledged must be the boolean true. A string, a missing key, an array, cut-off text and an
// empty file must all answer false, and an exception would fail the test as well.
TEST(Consent, OnlyATrueAcknowledgementSkipsTheNotice) {
    const struct {
        const char* bytes;
        bool acknowledged;
    } cases[] = {
        {"\xEF\xBB\xBF{\r\n  \"Acknowledged\": true\r\n}\r\n", true},
        {"{\"Acknowledged\":true,\"Application\":\"Orvane V16\"}", true},
        {"{\"Acknowledged\":false}", false},
        {"{\"Acknowledged\":\"true\"}", false},
        {"{\"Application\":\"Orvane V16\"}", false},
        {"[true]", false},
        {"{\"Acknowledged\":tr", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsentAcknowledges(c.bytes), c.acknowledged) << c.bytes;
}

TEST(Consent, WrittenFileIsIndentedWithBomAndReadsBack) {
    const std::string bytes = ConsentBytes(orvane::core::Now());
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF{\r\n  \"Acknowledged\": true,\r\n  \"Date\": \""));
    EXPECT_TRUE(bytes.ends_with("\"Application\": \"Orvane V16\"\r\n}\r\n"));
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);
    EXPECT_TRUE(ConsentAcknowledges(bytes));
    const auto record = orvane::core::ParseRecord(bytes);
    // regex_match must cover the whole value: seven fractional digits and a numeric offset, so a
    // time ending in Z fails.
    EXPECT_TRUE(std::regex_match(record["Date"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}[+-]\d\d:\d\d)")));
}

TEST(FirstUseNotice, SixParagraphsSeparatedByOneEmptyLine) {
    const std::wstring text = FirstUseNoticeText();
    // Five separators part six paragraphs, hence the start at 1.
    size_t paragraphs = 1;
    for (size_t at = text.find(L"\n\n"); at != std::wstring::npos; at = text.find(L"\n\n", at + 2))
        ++paragraphs;
    EXPECT_EQ(paragraphs, 6u);
    EXPECT_TRUE(text.starts_with(L"ORVANE - BOÎTE À OUTILS est fourni EN L'ÉTAT"));
    EXPECT_TRUE(text.ends_with(L"ne l'utilisez pas et demandez conseil."));
}

// The matches lie at 15 to 21, 38 to 44 and 47 to 49 in a text of 51 characters; a search from 45
// meets no further "pilotes" and restarts at 0.
TEST(GuideSearch, NextMatchWrapsAndAbsentWord) {
    const std::wstring text = L"Sauvegarde des pilotes.\nRestaurer les PILOTES.\nFin.";
    EXPECT_EQ(FindInGuide(text, L"pilotes", 0), 15u);
    EXPECT_EQ(FindInGuide(text, L"pilotes", 23), 38u) << "from the end of the previous match, any case";
    EXPECT_EQ(FindInGuide(text, L"pilotes", 45), 15u) << "wraps round to the start";
    EXPECT_EQ(FindInGuide(text, L"Fin", 50), 47u) << "the only match is found again at every click";
    EXPECT_FALSE(FindInGuide(text, L"imprimante", 0));
    // An empty word finds nothing, where std::wstring::find would report a match at the start.
    EXPECT_FALSE(FindInGuide(text, L"", 0));
    EXPECT_EQ(FindInGuide(text, L"SAUVEGARDE", 500), 0u) << "a start past the end wraps";
}

} // namespace
