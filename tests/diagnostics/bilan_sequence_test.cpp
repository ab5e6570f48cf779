// The sequence's plain decisions (which rows COMPLÉTER ticks, which jobs a choice makes, the
// closing texts) and its automatic report written into a real PC folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../core/scratch.h"
#include "core/files.h"
#include "core/text.h"
#include "diagnostics/bilan_sequence.h"

namespace {

using namespace orvane;
using namespace orvane::diagnostics;
using core::Mode;

// A copy that exists but is unverified is not ticked: completing is about what is absent or
// partial, and does not redo what is already there.
TEST(BilanSequence, CompleteTicksMissingAndIncompleteOnly) {
    EXPECT_TRUE(CompleteTicks(kStateMissing));
    EXPECT_TRUE(CompleteTicks(kStateIncomplete));
    EXPECT_FALSE(CompleteTicks(kStateUnverified));
    EXPECT_FALSE(CompleteTicks(kStateSaved));
    EXPECT_FALSE(CompleteTicks(kStateVerified));
}

// The order is drivers, files, browsers, Wi-Fi, whatever the order of the choice. Keys of one
// family are joined with commas into a single job, so seven chosen keys still give four jobs.
TEST(BilanSequence, PlanMakesAtMostFourJobsInTheirFixedOrder) {
    const std::wstring pc = L"E:\\Sauvegarde Tools Orvane\\PC-1";
    // The expected result has three parts: the jobs, whether the driver copy was left out because
    // its folder exists, and whether Wi-Fi was chosen. The flags are separate from the list
    // because a skipped driver copy leaves no job to show for it.
    struct Case {
        const char* name;
        std::vector<std::wstring> chosen;
        bool driversExist;
        std::vector<SequenceTask> tasks;
        bool skipped, wifi;
    } cases[] = {
        {"everything, list order kept inside a job",
         {L"Drivers", L"Bureau", L"Images", L"Chrome", L"Brave", L"WiFi", L"Imprimantes"},
         false,
         {{Mode::Backup, pc + L"\\Drivers", L"", false},
          {Mode::FilesBackup, pc, L"Bureau,Images,Imprimantes", true},
          {Mode::BrowserBackup, pc, L"Chrome,Brave", false},
          {Mode::WiFiBackup, pc, L"", false}},
         false,
         true},
        {"drivers folder present: no driver job", {L"Drivers"}, true, {}, true, false},
        {"drivers folder present, files still go",
         {L"Drivers", L"Musique"},
         true,
         {{Mode::FilesBackup, pc, L"Musique", true}},
         true,
         false},
        {"browsers only", {L"Edge"}, false, {{Mode::BrowserBackup, pc, L"Edge", false}}, false, false},
        {"Wi-Fi and printers in list order: files first",
         {L"WiFi", L"Imprimantes", L"Documents"},
         false,
         {{Mode::FilesBackup, pc, L"Imprimantes,Documents", true}, {Mode::WiFiBackup, pc, L"", false}},
         false,
         true},
        {"keys the catalogue lacks make no job", {L"Videos", L""}, false, {}, false, false},
        {"nothing", {}, false, {}, false, false},
    };
    for (const Case& c : cases) {
        // The drivers job writes into its own subfolder, whereas the other three receive the PC
        // folder itself. Printers count as files, so choosing Wi-Fi, printers and documents gives
        // one files job followed by the Wi-Fi job.
        const SequencePlan plan = PlanSequence(c.chosen, pc, c.driversExist, true);
        EXPECT_EQ(plan.tasks, c.tasks) << c.name;
        EXPECT_EQ(plan.driversSkipped, c.skipped) << c.name;
        EXPECT_EQ(plan.wifiChosen, c.wifi) << c.name;
    }
}

// The expected strings are complete, line ends included, so any change of wording has to be made
// here as well.
TEST(BilanSequence, ClosingAndInterruptionTexts) {
    const std::vector<std::wstring> details{L"FilesBackup : OK - 3 fichier(s)",
                                            L"BrowserBackup : ÉCHEC - non"};
    // The failure count is passed in beside the details, which are copied line by line as they
    // are. It selects the opening sentence: 1 gives the count, 0 the sentence of success.
    EXPECT_EQ(SequenceClosingText(1, details, L"E:\\r.pdf"),
              L"Terminé avec 1 échec(s).\r\n\r\nFilesBackup : OK - 3 fichier(s)\r\nBrowserBackup : ÉCHEC - "
              L"non\r\n\r\nRapport PDF automatique : \r\nE:\\r.pdf");
    // An empty report path stands for a report that was not written. The closing text then
    // replaces the path with a warning, even when all the operations succeeded.
    EXPECT_EQ(
        SequenceClosingText(0, {L"a"}, L""),
        L"Toutes les opérations demandées ont abouti.\r\n\r\na\r\n\r\nATTENTION : rapport PDF automatique "
        L"non créé (voir journal).");
    // With no report path the text is the bare constant, without a trailing line break or an empty
    // "Rapport" line.
    EXPECT_EQ(StartInterruptedText(L""), kStartInterrupted);
    EXPECT_EQ(StartInterruptedText(L"E:\\r.pdf"),
              std::wstring(kStartInterrupted) + L"\r\nRapport : E:\\r.pdf");
    EXPECT_EQ(SequenceInterruptedText(L""),
              L"Séquence de sauvegarde interrompue. Consulte le journal et relance le bilan.");
    EXPECT_EQ(SequenceInterruptedText(L"E:\\PC\\Rapports\\Bilan.pdf"),
              L"Séquence de sauvegarde interrompue. Consulte le journal et relance le bilan.\r\nRapport : "
              L"E:\\PC\\Rapports\\Bilan.pdf");
    EXPECT_EQ(RefusedStartDetail(Mode::Backup), L"Backup : refusé ou impossible à démarrer");
    EXPECT_EQ(ConfirmSequenceText(2, L"E:\\PC"),
              L"Lancer 2 opération(s) de sauvegarde dans :\r\nE:\\PC ?\r\n\r\nLes copies peuvent demander du "
              L"temps. Ne débranche pas le disque pendant les opérations.");
}

TEST(BilanSequence, ReportNameCarriesLocalTimeToTheMillisecond) {
    // One hour of offset carries 23:59:58 on the 15th to 00:59:58 on the 16th, so the date in the
    // name must come from the local time and not from UTC. The 7 milliseconds are padded to 007,
    // which keeps the names the same length and in order of time.
    SYSTEMTIME utc{2026, 12, 2, 15, 23, 59, 58, 7};
    FILETIME time;
    ::SystemTimeToFileTime(&utc, &time);
    EXPECT_EQ(AutoBilanFileName(core::Instant{core::ToTicks(time), 60}),
              L"Bilan_Orvane_20261216_005958_007.pdf");
}

TEST(BilanSequence, ReportRowsInTheirOrder) {
    // In order, the summary holds the target folder, the chosen keys, the number of failures and
    // one detail line for each job.
    SequenceSummary summary{
        L"E:\\PC", {L"Bureau", L"WiFi"}, 1, {L"FilesBackup : OK - x", L"WiFiBackup : ÉCHEC - y"}};
    // The key and the label differ on purpose: the line of requested elements lists keys such as
    // "Bureau", while the state rows show the label "Mon Bureau".
    const std::vector<BilanItem> items{{L"Bureau", L"Mon Bureau", kStateSaved, true, false}};
    EXPECT_EQ(AutoBilanRows(summary, kEndDoneWithErrors, items),
              (std::vector<std::wstring>{L"Destination : E:\\PC", L"Bilan de séquence : Terminé avec erreurs",
                                         L"Éléments demandés : Bureau, WiFi", L"Échecs signalés : 1", L"",
                                         L"FilesBackup : OK - x", L"WiFiBackup : ÉCHEC - y", L"",
                                         L"Mon Bureau : Sauvegardé",
                                         L"ATTENTION : dossier présent ne signifie pas données vérifiées."}));
}

TEST(BilanSequence, AutoReportsNeverOverwriteEachOther) {
    test::ScratchFolder scratch(L"bilan-report");
    const std::wstring pc = scratch / L"Sauvegarde Tools Orvane\\PC-1";
    // Only the PC folder is made here. The Rapports folder below it is created by the save.
    core::CreateDirectories(pc);
    const std::wstring log = scratch / L"Rapports-V16.log";
    const SequenceSummary summary{pc, {L"Bureau"}, 0, {L"FilesBackup : OK - fini"}};
    // Two saves in a row can fall within the same millisecond, and the name goes no finer than
    // that. The second must still get a path of its own and leave the first report in place.
    const std::wstring first = SaveOrvaneAutoBilan(summary, kEndDone, log);
    const std::wstring second = SaveOrvaneAutoBilan(summary, kEndDone, log);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(core::IsRegularFile(first));
    EXPECT_TRUE(core::IsRegularFile(second));
    // The number 23 is the length of "\Rapports\Bilan_Orvane_", so the comparison stops just
    // before the part of the name that depends on the time.
    EXPECT_EQ(first.substr(0, pc.size() + 23), pc + L"\\Rapports\\Bilan_Orvane_");
    // The text can be searched in the raw bytes because the page content is stored uncompressed,
    // and it is found without accents because the lines have been cleaned.
    EXPECT_NE(core::ReadWholeFile(first).find("Bilan de sequence : Termine"), std::string::npos);
    // The log is touched only when a report fails, so after two successes it does not even exist.
    EXPECT_FALSE(core::PathExists(log));
}

TEST(BilanSequence, AReportThatCannotBeWrittenLeavesALogLine) {
    test::ScratchFolder scratch(L"bilan-report-fail");
    // A file where the Rapports folder must go.
    const std::wstring pc = scratch / L"PC-1";
    core::CreateDirectories(pc);
    core::WriteWholeFile(core::JoinPath(pc, L"Rapports"), "x");
    const std::wstring log = scratch / L"Rapports-V16.log";
    // The failure comes back as an empty path and not as an exception, so the end of a sequence is
    // not disturbed by its report. The second call shows that log lines are appended.
    EXPECT_EQ(SaveOrvaneAutoBilan({pc, {}, 0, {}}, kEndCancelled, log), L"");
    EXPECT_EQ(SaveOrvaneAutoBilan({pc, {}, 0, {}}, kEndCancelled, log), L"");
    const std::string text = core::ReadWholeFile(log);
    // The log opens with the three-byte UTF-8 mark, so the positions of the time stamp below are
    // counted from 3.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    size_t lines = 0;
    for (size_t at = text.find("PDF automatique impossible : "); at != std::string::npos;
         at = text.find("PDF automatique impossible : ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    // Each entry must end its own line, otherwise the next one would be glued to it.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // yyyy-MM-ddTHH:mm:ss, a blank, the message.
    EXPECT_EQ(text[3 + 10], 'T');
    // The date takes 10 characters, the T one and the time 8, so the blank sits at index 19 after
    // the mark.
    EXPECT_EQ(text[3 + 19], ' ');

    // No target folder: nothing written, nothing logged.
    const std::wstring otherLog = scratch / L"autre.log";
    // A log of its own is used here because the first one already exists, and its presence would
    // prove nothing.
    EXPECT_EQ(SaveOrvaneAutoBilan({L"", {}, 0, {}}, kEndDone, otherLog), L"");
    EXPECT_FALSE(core::PathExists(otherLog));
}

} // namespace
