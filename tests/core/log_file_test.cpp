// A worker's log and the files a worker writes for its window: kept open once opened, and
// never written through a link in the last component of their paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/error.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/records.h"
#include "core/result_record.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::ScratchFolder;

constexpr char kBom[] = "\xEF\xBB\xBF";

std::wstring FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return L"";
}

TEST(LogFile, LinesAfterTheFolderWasRenamedAndReplacedLandInTheFirstFile) {
    ScratchFolder scratch(L"log-moved");
    const std::wstring logs = scratch / L"Logs", moved = scratch / L"Logs-moved";
    CreateDirectories(logs);
    const std::wstring path = JoinPath(logs, L"Orvane_Repair.log");

    LogFile log(path);
    log.Line(L"première");
    ASSERT_TRUE(::MoveFileW(logs.c_str(), moved.c_str())) << ::GetLastError();
    CreateDirectories(logs);
    log.Line(L"seconde");
    log.Write("brut\r\n");
    EXPECT_TRUE(log.TryLine(L"troisième"));

    EXPECT_EQ(ReadWholeFile(JoinPath(moved, L"Orvane_Repair.log")),
              std::string(kBom) + "premi\xC3\xA8re\r\nseconde\r\nbrut\r\ntroisi\xC3\xA8me\r\n");
    bool empty = true;
    ForEachEntry(logs, [&](const FolderEntry&) { return empty = false; });
    EXPECT_TRUE(empty) << "nothing in the folder put in place of the log's";
}

TEST(LogFile, OpenedAtTheFirstLineEmptiedOnlyWhenAskedAndNoneForABlankPath) {
    ScratchFolder scratch(L"log-open");
    const std::wstring path = scratch / L"x.log";
    {
        LogFile unused(path);
        EXPECT_TRUE(unused.HasPath());
    }
    EXPECT_FALSE(PathExists(path)) << "a log without a line is never made";

    WriteWholeFile(path, std::string(kBom) + "copie\r\n");
    LogFile shared(path);
    shared.Line(L"PRINTBRM [-b] : ok ; code=0");
    EXPECT_EQ(ReadWholeFile(path), std::string(kBom) + "copie\r\nPRINTBRM [-b] : ok ; code=0\r\n")
        << "no second byte-order mark";

    LogFile replaced(scratch / L"y.log");
    replaced.Line(L"ancien");
    replaced.Replace();
    replaced.Line(L"neuf");
    EXPECT_EQ(ReadWholeFile(scratch / L"y.log"), std::string(kBom) + "neuf\r\n");

    for (const wchar_t* blank : {L"", L"  "}) {
        LogFile none(blank);
        EXPECT_FALSE(none.HasPath());
        none.Line(L"nowhere");
        none.Replace();
    }
    LogFile absent(scratch / L"absent\\x.log");
    const std::wstring message = FailureOf([&] { absent.Line(L"ligne"); });
    EXPECT_EQ(message.rfind(L"écrire " + (scratch / L"absent\\x.log") + L" : ", 0), 0u);
    EXPECT_FALSE(absent.TryLine(L"ligne"));
}

// A file planted under the name a worker writes, as a hard link to a file the planter wants
// changed.
struct Planted {
    std::wstring victim, link;
};

Planted PlantHardLink(const ScratchFolder& scratch, const std::wstring& name) {
    Planted planted{scratch / L"victim.ini", scratch / name};
    WriteWholeFile(planted.victim, "[system]\r\nkeep=1\r\n");
    if (!::CreateHardLinkW(planted.link.c_str(), planted.victim.c_str(), nullptr))
        ADD_FAILURE() << "hard link: " << ::GetLastError();
    return planted;
}

TEST(OwnFiles, AHardLinkUnderAWrittenNameLeavesItsTargetUnchanged) {
    struct Case {
        const char* name;
        const wchar_t* planted;
        std::function<void(const ScratchFolder&)> write;
        bool freshFileWritten; // the written name then holds a file of its own
    };
    const Case cases[] = {
        {"log line", L"w.log",
         [](const ScratchFolder& s) { EXPECT_FALSE(LogFile(s / L"w.log").TryLine(L"x")); }, false},
        {"log emptied", L"w.log",
         [](const ScratchFolder& s) {
             LogFile log(s / L"w.log");
             EXPECT_THROW(log.Replace(), Error);
         },
         false},
        {"whole file", L"w.json",
         [](const ScratchFolder& s) { EXPECT_THROW(WriteWholeFile(s / L"w.json", "{}"), Error); }, false},
        {"window's line", L"w.log",
         [](const ScratchFolder& s) { EXPECT_FALSE(AppendUtf8Line(s / L"w.log", L"x")); }, false},
        {"result record", L"Orvane_Result_1.json",
         [](const ScratchFolder& s) {
             Record record;
             record["Success"] = true;
             SaveWorkerResult(s / L"Orvane_Result_1.json", record);
         },
         true},
        {"side file of a replacement", L"p.json.writing",
         [](const ScratchFolder& s) { ReplaceThroughSideFile(s / L"p.json", s / L"p.json.writing", "{}"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch(L"own-files");
        const Planted planted = PlantHardLink(scratch, c.planted);
        c.write(scratch);
        EXPECT_EQ(ReadWholeFile(planted.victim), "[system]\r\nkeep=1\r\n");
        if (c.freshFileWritten) {
            EXPECT_NE(ReadWholeFile(planted.link), ReadWholeFile(planted.victim));
        }
    }
}

} // namespace
