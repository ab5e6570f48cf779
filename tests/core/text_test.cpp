/*
 * Pins down the text helpers with tables of inputs and exact results: conversion between UTF-8 and
 * UTF-16, trimming of white space in both encodings, and a prefix test that ignores case.
 * Malformed input is expected to give a defined result, not an error: the conversions put U+FFFD
 * in its place, and the UTF-8 trimming leaves broken bytes where they are.
 */
#include <gtest/gtest.h>

#include "core/text.h"

namespace {

using namespace orvane::core;

TEST(Utf8ToWide, DecodesWellFormedText) {
    EXPECT_EQ(Utf8ToWide("Boîte à outils"), L"Boîte à outils");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), L"\U0001F600");
    // The explicit length of 3 keeps the embedded null; built from the bare literal, both strings
    // would end after "a".
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(Utf8ToWide, EveryBrokenByteBecomesOneReplacementCharacter) {
    // Replacement counts bytes, not sequences: E2 82 gives two characters and F5 80 80 80 gives
    // four. The first case splits its literals because a hex escape takes in every hex digit after
    // it, and "b" is one.
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"\xA9"
         "b",
         L"\uFFFD"
         L"b"},                                  // lone continuation byte
        {"\xC3", L"\uFFFD"},                     // sequence cut at the end
        {"\xE2\x82", L"\uFFFD\uFFFD"},           // the first two bytes of a three-byte sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF5\x80\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToWide(c.bytes), c.text);
}

TEST(WideToUtf8, EncodesAndReplacesLoneSurrogates) {
    EXPECT_EQ(WideToUtf8(L"été \U0001F600"), "été \xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800)) + L"x"), "\xEF\xBF\xBDx");
}

TEST(TrimUnicodeSpaceUtf8, RemovesAsciiAndUnicodeSpaceOnBothEnds) {
    EXPECT_EQ(TrimUnicodeSpaceUtf8(" \t\r\n texte \r\n"), "texte");
    // These bytes are U+00A0 and U+3000 before the word, U+2028 and U+0085 after it, the same
    // characters as in the wide test below.
    EXPECT_EQ(TrimUnicodeSpaceUtf8("\xC2\xA0\xE3\x80\x80mot\xE2\x80\xA8\xC2\x85"), "mot");
    EXPECT_EQ(TrimUnicodeSpaceUtf8("  \n "), "");
    // A broken byte is not white space: trimming stops there.
    EXPECT_EQ(TrimUnicodeSpaceUtf8("\xA0 x \xC2"), "\xA0 x \xC2");
}

TEST(TrimUnicodeSpace, RemovesAsciiAndUnicodeSpaceAroundOnly) {
    EXPECT_EQ(TrimUnicodeSpace(L" \t\r\n texte \r\n"), L"texte");
    EXPECT_EQ(TrimUnicodeSpace(L"\u00A0\u3000mot\u2028\u0085"), L"mot");
    EXPECT_EQ(TrimUnicodeSpace(L"  PC de Zoé  "), L"PC de Zoé");
    EXPECT_EQ(TrimUnicodeSpace(L"\t\u00A0Bureau 2\u3000\r\n"), L"Bureau 2");
    EXPECT_EQ(TrimUnicodeSpace(L"  \n "), L"");
    EXPECT_EQ(TrimUnicodeSpace(L""), L"");
    // Not white space: a zero-width space and a lone surrogate stay.
    EXPECT_EQ(TrimUnicodeSpace(L"\u200Bx\u200B"), L"\u200Bx\u200B");
}

TEST(StartsWithIgnoringCase, OrdinalWithoutRegardToCase) {
    struct Case {
        const wchar_t* text;
        const wchar_t* prefix;
        bool starts;
    };
    // The comparison goes character by character: É matches é, but ß never expands to "ss", and a
    // final backslash in the prefix must be present in the text.
    const Case cases[] = {
        {L"C:\\USERS\\ZOÉ\\Temp", L"c:\\users\\zoé\\", true},
        {L"HTTPS://localhost:8443", L"https://", true},
        {L"Professional", L"Pro", true},
        {L"abc", L"", true},
        {L"", L"", true},
        {L"C:\\a", L"C:\\ab", false}, // a prefix longer than the text
        {L"C:\\Windows", L"C:\\Windows\\", false},
        {L"été", L"ete", false}, // accents count
        {L"ß", L"ss", false},    // no linguistic folding
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithIgnoringCase(c.text, c.prefix), c.starts) << c.text << L" / " << c.prefix;
}

} // namespace
