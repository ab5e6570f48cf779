/*
 * Checks the text shown when a start fails. ExitErrorText turns an exit code into words, LogTail
 * trims a log and bounds it in bytes, and BoxText converts the result to wide characters. LogTail
 * may cut through a UTF-8 sequence, so BoxText has to accept a broken first character.
 */
#include <gtest/gtest.h>

#include "launcher/startup_messages.h"

namespace {

using namespace orvane::launcher;

TEST(ExitErrorText, DecimalBelow65536AndHexadecimalFromThere) {
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {0, "exit status 0"},
        {3, "exit status 3"},
        {65535, "exit status 65535"},
        {65536, "exit status 0x10000"},
        {0xC0000005, "exit status 0xc0000005"},
        {0xFFFFFFFF, "exit status 0xffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExitErrorText(c.code), c.text);
}

TEST(LogTail, TwentyNulBytesPassAndTwentyOneEmptyTheTail) {
    const std::string header = "Orvane V16 \xE2\x80\x93 journal de d\xC3\xA9marrage\n";
    const std::string twenty = header + std::string(20, '\0') + "fin";
    EXPECT_EQ(LogTail(twenty), twenty.substr(0, twenty.size()));
    EXPECT_EQ(LogTail(header + std::string(21, '\0') + "fin"), "");
    // 10 + 11 = 21 NUL bytes, one over the limit, though neither run exceeds it alone.
    EXPECT_EQ(LogTail(std::string(10, '\0') + "a" + std::string(11, '\0')), "") << "NUL bytes anywhere count";
}

TEST(LogTail, TrimsThenKeepsTheLast1300Bytes) {
    const std::string exact(1300, 'x');
    // Trimming comes before the cut: otherwise the trailing blanks would use up part of the 1300
    // bytes.
    EXPECT_EQ(LogTail(" \r\n" + exact + "\r\n\t "), exact);
    const std::string longer = "a" + std::string(1300, 'y');
    EXPECT_EQ(LogTail(longer + "\n"), std::string(1300, 'y'))
        << "a trimmed log of 1301 bytes loses its first byte";
    EXPECT_EQ(LogTail("\xC2\xA0 texte \xE3\x80\x80"), "texte") << "Unicode spaces are trimmed too";
    EXPECT_EQ(LogTail(""), "");
}

TEST(LogTail, ACutInsideAUtf8SequenceShowsReplacementCharacters) {
    // 1299 bytes of 'z' after "é" (2 bytes): the cut falls between the two bytes of é.
    const std::string log = "\xC3\xA9" + std::string(1299, 'z');
    const std::string tail = LogTail(log);
    ASSERT_EQ(tail.size(), 1300u);
    EXPECT_EQ(tail[0], '\xA9');
    const std::wstring shown = BoxText(tail);
    EXPECT_EQ(shown.front(), L'\uFFFD');
    // The stray byte becomes one U+FFFD: 1 + 1299 = 1300 characters.
    EXPECT_EQ(shown.size(), 1300u);
}

TEST(BoxText, ShowsNulCharactersInsteadOfEndingTheText) {
    // The explicit length keeps the NUL, where a plain literal would end.
    EXPECT_EQ(BoxText(std::string("a\0b", 3)), L"a\u2400b");
    EXPECT_EQ(BoxText("Journal : C:\\Users\\é"), L"Journal : C:\\Users\\é");
}

} // namespace
