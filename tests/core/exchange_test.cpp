#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::ScratchFolder;

TEST(JobId, ShapeAndUniquenessWithinOneSecond) {
    const Instant now = Now();
    std::set<std::wstring> ids;
    for (int i = 0; i < 200; ++i) {
        const std::wstring id = NewJobId(now);
        EXPECT_TRUE(std::regex_match(WideToUtf8(id), std::regex("\\d{8}_\\d{6}_[0-9a-f]{7}"))) << id;
        EXPECT_EQ(id.substr(0, 15), NameStamp(now));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u) << "ids made in the same second differ";
    EXPECT_TRUE(std::regex_match(WideToUtf8(NewGuidText()), std::regex("[0-9a-f]{32}")));
}

TEST(JobFiles, NamesOfAJob) {
    const JobFiles cleanup = JobFilesFor(Mode::Cleanup, L"20261027_143015_3f9c0a1", L"", L"C:\\T", L"C:\\L");
    EXPECT_EQ(cleanup.result, L"C:\\T\\Orvane_Result_20261027_143015_3f9c0a1.json");
    EXPECT_EQ(cleanup.progress, L"C:\\T\\Orvane_Progress_20261027_143015_3f9c0a1.json");
    EXPECT_EQ(cleanup.stop, L"C:\\T\\Orvane_Stop_20261027_143015_3f9c0a1.flag");
    EXPECT_EQ(cleanup.log, L"C:\\L\\Orvane_Cleanup_20261027_143015_3f9c0a1.log");
    const JobFiles backup =
        JobFilesFor(Mode::Backup, L"id", L"E:\\Sauvegarde Tools Orvane\\HP 1\\Drivers", L"C:\\T", L"C:\\L");
    EXPECT_EQ(backup.log, L"E:\\Sauvegarde Tools Orvane\\HP 1\\Drivers\\_Journal_Sauvegarde.txt");
    EXPECT_TRUE(TempExchangePath(L"Orvane_WiFiKey", L".dat").ends_with(L".dat"));
}

TEST(Progress, PercentRule) {
    const struct {
        const wchar_t* phase;
        int64_t done, total;
        int percent;
    } cases[] = {
        {L"Copie", 0, 0, 100},
        {L"Analyse", 0, 0, 0},
        {L"Terminé", 5, 0, 0},
        {L"Copie", 1, 3, 33},
        {L"Copie", 2, 3, 66},
        {L"Copie", 999, 1000, 99},
        {L"Copie", 1000, 1000, 100},
        {L"Copie", 5000, 1000, 100},
        {L"Copie", 6'000'000'000'000LL, 6'000'000'000'001LL, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercent(c.phase, c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(Progress, OneLineWithoutSpaces) {
    const Instant instant{133428954151234567ULL, 60};
    const std::string bytes =
        ProgressBytes(L"Copie", 5368709120LL, 10737418240LL, L"C:\\Users\\Zoé\\a b.txt", 12, 40, instant);
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF{\"Phase\":\"Copie\",\"Percent\":50,\"Done\":5368709120,\"Total\":10737418240,"
              "\"File\":\"C:\\\\Users\\\\Zoé\\\\a b.txt\",\"Count\":12,\"FileCount\":40,"
              "\"Timestamp\":\"" +
                  IsoUtc(instant) + "\"}\r\n");
    EXPECT_TRUE(IsoUtc(instant).ends_with("Z"));
}

TEST(Progress, APollingReaderNeverSeesAPartialFile) {
    ScratchFolder folder(L"progress");
    const std::wstring path = folder / L"Orvane_Progress_x.json";
    const std::wstring longName(400, L'é');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 3000; ++i)
            WriteOrvaneProgress(path, L"Copie", i, 3000, longName, i, 3000);
        done = true;
    });
    int reads = 0, partial = 0, lastCount = 0;
    while (!done) {
        std::string bytes;
        try {
            bytes = ReadWholeFile(path);
        } catch (const Error&) {
            continue; // not written yet
        }
        ++reads;
        try {
            const Record record = ParseRecord(bytes);
            const int count = record["Count"].get<int>();
            EXPECT_GE(count, lastCount) << "progress went backwards";
            lastCount = count;
        } catch (const Error&) {
            ++partial;
        }
    }
    writer.join();
    EXPECT_GT(reads, 10);
    EXPECT_EQ(partial, 0) << "partial files seen in " << reads << " reads";
    EXPECT_EQ(ParseRecord(ReadWholeFile(path))["Count"], 3000);
    EXPECT_FALSE(PathExists(path + L".writing"));
}

TEST(Progress, NothingWithoutAPathAndNoFailureOnABadOne) {
    WriteOrvaneProgress(L"", L"Copie", 1, 1, L"", 1, 1);
    WriteOrvaneProgress(L"Q:\\nowhere\\at\\all.json", L"Copie", 1, 1, L"", 1, 1);
}

TEST(WorkerResult, WrittenOnlyWhenAPathIsGiven) {
    ScratchFolder folder(L"result");
    Record record;
    record["Success"] = true;
    SaveWorkerResult(folder / L"r.json", record);
    EXPECT_EQ(ReadWholeFile(folder / L"r.json"), "\xEF\xBB\xBF{\"Success\":true}\r\n");
    SaveWorkerResult(L"", record);
    SaveWorkerResult(L"   ", record);
    SaveWorkerResult(L"Q:\\nowhere\\r.json", record); // never fails
}

TEST(StopFile, CancelOnlyWhenAskedAndPresent) {
    ScratchFolder folder(L"stop");
    const std::wstring stop = folder / L"Orvane_Stop_x.flag";
    EXPECT_NO_THROW(TestOrvaneCancel(L""));
    EXPECT_NO_THROW(TestOrvaneCancel(stop));
    WriteStopFile(stop);
    EXPECT_EQ(ReadWholeFile(stop), "STOP");
    try {
        TestOrvaneCancel(stop);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), L"Opération annulée par l'utilisateur.");
    }
}

TEST(Receipt, WrittenThenReplaced) {
    ScratchFolder folder(L"receipt");
    SaveOrvaneReceipt(folder.path(), L"Documents", true, false, L"Copie non vérifiée.");
    const std::wstring path = folder / L".Orvane-Controles\\Documents.json";
    std::string bytes = ReadWholeFile(path);
    EXPECT_TRUE(bytes.starts_with(
        "\xEF\xBB\xBF{\"Category\":\"Documents\",\"Success\":true,\"Verified\":false,\"Date\":\""));
    EXPECT_TRUE(bytes.ends_with("\"Notice\":\"Copie non vérifiée.\",\"Computer\":\"" +
                                WideToUtf8(EnvironmentVariable(L"COMPUTERNAME")) + "\"}\r\n"));
    const Record first = ParseRecord(bytes);
    EXPECT_TRUE(std::regex_match(first["Date"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}[+-]\d\d:\d\d)")));

    SaveOrvaneReceipt(folder.path(), L"Documents", false, true, L"Deuxième");
    const Record second = ReadRecord(path);
    EXPECT_EQ(second["Success"], false);
    EXPECT_EQ(second["Verified"], true);
    EXPECT_EQ(second["Notice"], "Deuxième");
    EXPECT_FALSE(PathExists(path + L".partial"));
}

TEST(Receipt, AFolderThatCannotBeCreatedIsIgnored) {
    ScratchFolder folder(L"receipt-blocked");
    // A file stands where the receipts folder should go.
    WriteWholeFile(folder / L".Orvane-Controles", "not a folder");
    SaveOrvaneReceipt(folder.path(), L"WiFi", true, true, L"x");
    EXPECT_EQ(ReadWholeFile(folder / L".Orvane-Controles"), "not a folder");
    SaveOrvaneReceipt(L"Q:\\absent", L"WiFi", true, true, L"x");
}

} // namespace
