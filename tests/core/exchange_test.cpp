/*
 * Checks the small files through which a job is followed: their names, the progress and result
 * records, the stop flag and the receipts left beside a backup. Many tests write with one function
 * and read back with its counterpart in a scratch folder of their own, which holds the two sides
 * to the same format; a few compare exact bytes so that the format itself cannot drift. Others
 * pass an empty or unusable path and expect the writer to return quietly. One test runs a writer
 * thread against a polling reader to show that a record is replaced whole.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/progress_record.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::ScratchFolder;

TEST(JobId, ShapeAndUniquenessWithinOneSecond) {
    // One instant serves all 200 ids, so their date and time are identical and only the seven
    // hexadecimal digits can tell them apart.
    const Instant now = Now();
    std::set<std::wstring> ids;
    for (int i = 0; i < 200; ++i) {
        const std::wstring id = NewJobId(now);
        EXPECT_TRUE(std::regex_match(WideToUtf8(id), std::regex("\\d{8}_\\d{6}_[0-9a-f]{7}"))) << id;
        // The first 15 characters are eight digits, an underscore and six digits: the stamp of the
        // instant, which ties an id to its time.
        EXPECT_EQ(id.substr(0, 15), NameStamp(now));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u) << "ids made in the same second differ";
    EXPECT_TRUE(std::regex_match(WideToUtf8(NewGuidText()), std::regex("[0-9a-f]{32}")));
}

TEST(JobFiles, NamesOfAJob) {
    // The result, progress and stop files go to the first folder given after the target, and the
    // log to the second. Backup is the exception below: its log stays with the saved data in the
    // target, under a fixed name without the id.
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
    // The percent is rounded down and capped: 2 of 3 gives 66, 999 of 1000 gives 99, and 5000 of
    // 1000 gives 100. So 100 is not shown while something remains, even one byte in six trillion.
    // With a total of 0 there is nothing to divide by: Copy gives 100, Analysis and Done give 0.
    const struct {
        ProgressPhase phase;
        int64_t done, total;
        int percent;
    } cases[] = {
        {ProgressPhase::Copy, 0, 0, 100},
        {ProgressPhase::Analysis, 0, 0, 0},
        {ProgressPhase::Done, 5, 0, 0},
        {ProgressPhase::Copy, 1, 3, 33},
        {ProgressPhase::Copy, 2, 3, 66},
        {ProgressPhase::Copy, 999, 1000, 99},
        {ProgressPhase::Copy, 1000, 1000, 100},
        {ProgressPhase::Copy, 5000, 1000, 100},
        {ProgressPhase::Copy, 6'000'000'000'000LL, 6'000'000'000'001LL, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercent(c.phase, c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(Progress, OneLineWithoutSpaces) {
    // A fixed instant makes the output the same on each run. The sizes exceed 32 bits, and
    // 5368709120 is exactly half of 10737418240, hence the 50.
    const Instant instant{133428954151234567ULL, 60};
    const std::string bytes = ProgressBytes(
        {ProgressPhase::Copy, 5368709120LL, 10737418240LL, L"C:\\Users\\Zoé\\a b.txt", 12, 40}, instant);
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
    // 400 letters of two bytes each make the record long enough for a half-written one to be
    // noticed.
    const std::wstring longName(400, L'é');
    // Set by the writer thread and read by this one, so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 3000; ++i)
            WriteOrvaneProgress(path, {ProgressPhase::Copy, i, 3000, longName, i, 3000});
        done = true;
    });
    int reads = 0, partial = 0, lastCount = 0;
    while (!done) {
        std::string bytes;
        // A file that cannot be opened is not a partial one: the attempt is dropped without being
        // counted. Only bytes that were read and then do not parse count as partial.
        try {
            bytes = ReadWholeFile(path);
        } catch (const Error&) {
            continue; // not written yet
        }
        ++reads;
        try {
            const Record record = ParseRecord(bytes);
            const int count = record["Count"].get<int>();
            // Equal counts are normal, since the reader can meet the same record twice between two
            // writes; a smaller one would mean that an old record came back.
            EXPECT_GE(count, lastCount) << "progress went backwards";
            lastCount = count;
        } catch (const Error&) {
            ++partial;
        }
    }
    // After the join the last write is finished, so the file must hold count 3000 and the side
    // file must be gone.
    writer.join();
    // Without some successful reads, finding no partial file would prove nothing.
    EXPECT_GT(reads, 10);
    EXPECT_EQ(partial, 0) << "partial files seen in " << reads << " reads";
    EXPECT_EQ(ParseRecord(ReadWholeFile(path))["Count"], 3000);
    EXPECT_FALSE(PathExists(path + L".writing"));
}

TEST(Progress, NothingWithoutAPathAndNoFailureOnABadOne) {
    // Nothing is compared here: an exception leaving either call is what would fail the test.
    WriteOrvaneProgress(L"", {ProgressPhase::Copy, 1, 1, L"", 1, 1});
    WriteOrvaneProgress(L"Q:\\nowhere\\at\\all.json", {ProgressPhase::Copy, 1, 1, L"", 1, 1});
}

// What a worker writes, the window reads back: every phase, every field, the percent as written.
TEST(Progress, TheReaderReadsWhatTheWriterWrote) {
    ScratchFolder folder(L"progress-round");
    const std::wstring path = folder / L"Orvane_Progress_r.json";
    // The states cover a total of 0, sizes beyond 32 bits, quotes and a long dash in the file
    // text, a finished phase, and an empty record.
    const Progress states[] = {
        {ProgressPhase::Analysis, 0, 0, L"Analyse : 250 fichiers...", 0, 250},
        {ProgressPhase::Copy, 5368709120LL, 10737418240LL, L"C:\\Users\\Zoé\\été — \"a\" b.txt", 12, 40},
        {ProgressPhase::Printers, 7, 7, L"Configuration des imprimantes...", 3, 3},
        {ProgressPhase::Done, 0, 0, L"", 0, 0},
    };
    for (const Progress& written : states) {
        WriteOrvaneProgress(path, written);
        // Goes through the file and the parser rather than a record in memory, so escaping and
        // encoding are tested along with the fields.
        const ProgressReading read = ReadProgress(ReadRecord(path));
        EXPECT_EQ(read.progress.phase, written.phase) << WideToUtf8(PhaseWord(written.phase));
        EXPECT_EQ(read.progress.done, written.done);
        EXPECT_EQ(read.progress.total, written.total);
        EXPECT_EQ(read.progress.file, written.file);
        EXPECT_EQ(read.progress.count, written.count);
        EXPECT_EQ(read.progress.fileCount, written.fileCount);
        // The reader hands over the percent stored in the file; it is compared with the rule
        // applied to the original numbers.
        EXPECT_EQ(read.percent, ProgressPercent(written.phase, written.done, written.total));
        EXPECT_EQ(ParsePhase(PhaseWord(written.phase)), written.phase);
    }
    EXPECT_EQ(PhaseWord(ProgressPhase::Done), L"Terminé");
    // Phase words are matched with their case: Copy is written "Copie", so "copie" names no phase.
    EXPECT_FALSE(ParsePhase(L"copie"));
}

TEST(Progress, TheReaderRefusesARecordOfAnotherShape) {
    // The unchanged record must be accepted first; each refusal below then comes from the single
    // change made to a copy of it.
    const Record good = ParseRecord(ProgressBytes({ProgressPhase::Copy, 1, 2, L"f", 1, 2}, Now()));
    EXPECT_NO_THROW(ReadProgress(good));
    for (const char* key : {"Phase", "Percent", "Done", "Total", "File", "Count", "FileCount"}) {
        SCOPED_TRACE(key);
        Record missing = good;
        missing.erase(key);
        EXPECT_THROW(ReadProgress(missing), Error);
        Record wrong = good;
        // Swaps the type: the two text fields get a number and the numeric fields get the text
        // "3". A number written as text must be refused, not converted.
        wrong[key] = std::string(key) == "Phase" || std::string(key) == "File" ? Record(3) : Record("3");
        EXPECT_THROW(ReadProgress(wrong), Error);
    }
    // Here the type is right but the word names no phase. The array after it has no named fields
    // at all.
    Record unknownPhase = good;
    unknownPhase["Phase"] = "Pause";
    EXPECT_THROW(ReadProgress(unknownPhase), Error);
    EXPECT_THROW(ReadProgress(Record::array()), Error);
}

// What RunWorker's callers write, the job runner and the probes read back.
TEST(WorkerResult, TheReaderReadsTheOutcomeTheWriterWrote) {
    ScratchFolder folder(L"result-round");
    const std::wstring path = folder / L"Orvane_Result_r.json";
    // The messages hold French and plain quotes and a line end, which must survive the JSON
    // escapes. An empty message is still a valid outcome.
    const WorkerOutcome outcomes[] = {
        {true, L"Copie terminée."}, {false, L"Échec : « l'accès » \"refusé\"\r\n"}, {true, L""}};
    for (const WorkerOutcome& written : outcomes) {
        Record record;
        // Set before the outcome, to show below that adding the outcome leaves the other fields
        // alone.
        record["Action"] = "FilesBackup";
        SetWorkerOutcome(record, written.success, written.message);
        SaveWorkerResult(path, record);
        const std::optional<Record> read = ReadWorkerResult(path);
        // The optional is dereferenced just after, so an empty one has to end the test here.
        ASSERT_TRUE(read);
        const std::optional<WorkerOutcome> outcome = ReadWorkerOutcome(*read);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->success, written.success);
        EXPECT_EQ(outcome->message, written.message);
        EXPECT_EQ(RecordSucceeded(*read), written.success);
        EXPECT_EQ((*read)["Action"], "FilesBackup");
    }
    // A file that is absent and one cut in the middle of a value both give an empty optional, not
    // an exception, so a caller can ask while nothing complete is there.
    EXPECT_FALSE(ReadWorkerResult(folder / L"absent.json"));
    WriteWholeFile(folder / L"half.json", "\xEF\xBB\xBF{\"Success\":tr");
    EXPECT_FALSE(ReadWorkerResult(folder / L"half.json"));
}

TEST(WorkerResult, AnotherShapeStatesNoOutcome) {
    // An outcome needs both fields with the right types, Success as a boolean and Message as text.
    // Each of these lacks one of them or has it in another type.
    const Record strangers[] = {
        Record::array(),
        Record{{"Success", true}},
        Record{{"Message", "x"}},
        Record{{"Success", "oui"}, {"Message", "x"}},
        Record{{"Success", true}, {"Message", 3}},
    };
    for (const Record& stranger : strangers) {
        EXPECT_FALSE(ReadWorkerOutcome(stranger)) << stranger.dump();
    }
    // RecordSucceeded asks for less than ReadWorkerOutcome: the boolean Success is enough, without
    // a message. The text "true" does not count, and an array is simply not a success.
    EXPECT_TRUE(RecordSucceeded(Record{{"Success", true}}));
    EXPECT_FALSE(RecordSucceeded(Record{{"Success", "true"}}));
    EXPECT_FALSE(RecordSucceeded(Record::array()));
}

TEST(WorkerResult, WrittenOnlyWhenAPathIsGiven) {
    ScratchFolder folder(L"result");
    Record record;
    record["Success"] = true;
    SaveWorkerResult(folder / L"r.json", record);
    EXPECT_EQ(ReadWholeFile(folder / L"r.json"), "\xEF\xBB\xBF{\"Success\":true}\r\n");
    // An empty path and one made only of spaces both mean that no result is wanted.
    SaveWorkerResult(L"", record);
    SaveWorkerResult(L"   ", record);
    SaveWorkerResult(L"Q:\\nowhere\\r.json", record); // never fails
}

TEST(StopFile, CancelOnlyWhenAskedAndPresent) {
    ScratchFolder folder(L"stop");
    const std::wstring stop = folder / L"Orvane_Stop_x.flag";
    // The empty path means that no stop file was agreed on, and a path without a file means that
    // nobody has asked yet. Neither may throw; the presence of the file is the request.
    EXPECT_NO_THROW(TestOrvaneCancel(L""));
    EXPECT_NO_THROW(TestOrvaneCancel(stop));
    WriteStopFile(stop);
    EXPECT_EQ(ReadWholeFile(stop), "STOP");
    try {
        TestOrvaneCancel(stop);
        // Reached only if the call above returned, which would mean that the request was missed.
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
    // The date changes on each run, so the bytes are compared before and after it, and its form is
    // checked on its own below.
    EXPECT_TRUE(bytes.starts_with(
        "\xEF\xBB\xBF{\"Category\":\"Documents\",\"Success\":true,\"Verified\":false,\"Date\":\""));
    EXPECT_TRUE(bytes.ends_with("\"Notice\":\"Copie non vérifiée.\",\"Computer\":\"" +
                                WideToUtf8(EnvironmentVariable(L"COMPUTERNAME")) + "\"}\r\n"));
    const Record first = ParseRecord(bytes);
    // The date has seven decimals and an offset such as +01:00, unlike the progress timestamp,
    // which ends with Z.
    EXPECT_TRUE(std::regex_match(first["Date"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}[+-]\d\d:\d\d)")));

    // Both flags and the notice differ from the first receipt, so a field left over from it would
    // show.
    SaveOrvaneReceipt(folder.path(), L"Documents", false, true, L"Deuxième");
    const Record second = ReadRecord(path);
    EXPECT_EQ(second["Success"], false);
    EXPECT_EQ(second["Verified"], true);
    EXPECT_EQ(second["Notice"], "Deuxième");
    EXPECT_FALSE(PathExists(path + L".partial"));
}

TEST(Receipt, AHardLinkPlantedUnderTheReceiptsNamesIsReplacedNeverWritten) {
    // The link is placed once under the side file's name and once under the final name, the two
    // names that saving a receipt uses.
    for (const wchar_t* planted : {L"Drivers.json.partial", L"Drivers.json"}) {
        SCOPED_TRACE(WideToUtf8(planted));
        ScratchFolder folder(L"receipt-link");
        const std::wstring outside = folder / L"hors-sauvegarde.txt";
        WriteWholeFile(outside, "ne pas toucher");
        CreateDirectories(folder / L"PC\\.Orvane-Controles");
        // A hard link is a second name for the same data, so writing through it would change the
        // file outside. The receipt must therefore take over the name with a new file instead of
        // opening what stands there.
        ASSERT_TRUE(::CreateHardLinkW((folder / (L"PC\\.Orvane-Controles\\" + std::wstring(planted))).c_str(),
                                      outside.c_str(), nullptr));
        SaveOrvaneReceipt(folder / L"PC", L"Drivers", true, false, L"3 pilotes");
        EXPECT_EQ(ReadWholeFile(outside), "ne pas toucher");
        EXPECT_EQ(ReadRecord(folder / L"PC\\.Orvane-Controles\\Drivers.json")["Notice"], "3 pilotes");
        EXPECT_FALSE(PathExists(folder / L"PC\\.Orvane-Controles\\Drivers.json.partial"));
    }
}

TEST(Receipt, AFolderThatCannotBeCreatedIsIgnored) {
    ScratchFolder folder(L"receipt-blocked");
    // A file stands where the receipts folder should go.
    WriteWholeFile(folder / L".Orvane-Controles", "not a folder");
    // The receipts folder cannot be made where a file has that name. The call must return without
    // throwing and leave the file as it was.
    SaveOrvaneReceipt(folder.path(), L"WiFi", true, true, L"x");
    EXPECT_EQ(ReadWholeFile(folder / L".Orvane-Controles"), "not a folder");
    // The same holds when the backup folder itself cannot be reached.
    SaveOrvaneReceipt(L"Q:\\absent", L"WiFi", true, true, L"x");
}

} // namespace
