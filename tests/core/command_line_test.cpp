/*
 * Checks that arguments quoted for a Windows command line come back unchanged when the line is
 * split again. One table fixes the exact quoted text, including which arguments stay bare. The
 * other test joins a program path and awkward arguments into one line, splits it and compares item
 * by item.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/command_line.h"

namespace {

using orvane::core::JoinCommandLine;
using orvane::core::QuoteArgument;
using orvane::core::SplitCommandLine;

struct QuoteCase {
    std::wstring argument;
    std::wstring quoted;
};

TEST(QuoteArgument, FollowsTheRunTimeRules) {
    const QuoteCase cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"with space", L"\"with space\""},
        {L"tab\there", L"\"tab\there\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"l'atelier", L"l'atelier"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(QuoteArgument, RoundTripsThroughCommandLineToArgvW) {
    const std::vector<std::wstring> arguments = {
        L"-Target",
        L"E:\\Sauvegarde Tools Orvane\\l'atelier",
        L"",
        L"tab\tinside",
        L"quote \" inside",
        L"\"",
        L"\\\"",
        L"ends with backslash\\",
        L"ends with two\\\\",
        L"C:\\plain\\trailing\\",
        L"back\\\\slashes\\ \\\" mixed",
        L"Données été à l'œuvre — ça",
        L"日本語 😀",
        L"  leading and trailing  ",
        L"line\nbreak",
        std::wstring(300, L'x') + L"\\",
    };
    const std::wstring program = L"C:\\Program Files\\Orvane\\OrvaneToolbox.exe";
    const std::wstring line = JoinCommandLine(program, arguments);
    const std::vector<std::wstring> parsed = SplitCommandLine(line);
    // The extra item is the program. An argument lost, cut or merged changes the count, and
    // stopping here keeps the loop below from indexing past the end.
    ASSERT_EQ(parsed.size(), arguments.size() + 1) << line;
    EXPECT_EQ(parsed[0], program);
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(parsed[i + 1], arguments[i]) << "argument " << i;
}

} // namespace
