#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/digest.h"
#include "core/error.h"
#include "core/files.h"
#include "core/tool.h"
#include "core/wmi.h"
#include "scratch.h"

namespace {

using namespace orvane::core;

TEST(RunTool, MergesBothStreamsAndGivesTheExitCode) {
    const std::vector<std::wstring> arguments{L"/c", L"echo un& echo deux 1>&2& exit /b 7"};
    const ToolRun run = RunTool(JoinPath(SystemFolder(), L"cmd.exe"), arguments);
    EXPECT_EQ(run.exitCode, 7u);
    EXPECT_NE(run.output.find("un"), std::string::npos);
    EXPECT_NE(run.output.find("deux"), std::string::npos);
    EXPECT_LT(run.output.find("un"), run.output.find("deux"));
}

TEST(RunTool, AMissingProgramIsAnErrorNamingIt) {
    const std::wstring missing = JoinPath(SystemFolder(), L"absent-orvane.exe");
    try {
        RunTool(missing, {});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(error.message().find(L"démarrer " + missing + L" : "), std::wstring::npos);
    }
}

TEST(ToolOutputText, DecodesByTheBytesItFinds) {
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE" "A\0\xE9\0", 6), L"Aé"},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", L"café"},
        {"caf\xC3\xA9 \xEF\xBF\xBD", L"café \uFFFD"},
        {"plain", L"plain"},
        {"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolOutputText(c.bytes), c.text) << c.bytes;

    // Not UTF-8: the console's code page, never a replacement character.
    const std::wstring oem = ToolOutputText("r\x82sultat");
    EXPECT_EQ(oem.size(), 8u);
    EXPECT_EQ(oem.find(L'\uFFFD'), std::wstring::npos);
}

TEST(Sha256, KnownDigestsAndFilesAcrossChunks) {
    Sha256 abc;
    abc.Add("abc", 3);
    EXPECT_EQ(DigestHex(abc.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DigestHex(Sha256().Finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    orvane::test::ScratchFolder folder(L"digest");
    std::string content((1 << 20) + 3, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    WriteWholeFile(folder / L"fichier", content);
    Sha256 whole;
    whole.Add(content.data(), content.size());
    EXPECT_EQ(FileSha256(folder / L"fichier"), whole.Finish());
    EXPECT_THROW(FileSha256(folder / L"absent"), Error);
}

} // namespace

namespace {

TEST(Wmi, ReadsAPropertyAndFailsForAnUnknownClass) {
    EXPECT_FALSE(orvane::core::WmiTextProperty(L"Win32_OperatingSystem", L"Caption").empty());
    EXPECT_THROW(orvane::core::WmiTextProperty(L"Win32_PasDeClasse", L"Caption"), orvane::core::Error);
}

} // namespace
