// The job runner's decisions: worker arguments and elevation, the outcome of a finished job
// with and without a sequence, the password file rule and the progress dialog's texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/error.h"
#include "core/modes.h"
#include "core/records.h"
#include "ui/job_decisions.h"

namespace {

using namespace orvane::ui;
using orvane::core::Mode;
using orvane::core::Record;
using Icon = JobOutcome::Icon;

// Tests the decisions made around a job from its start to its end. JobWorkerFor turns a kind and
// the selections into a worker request, DecideProgressTexts turns a progress record into dialog
// texts while the job runs, and DecideJobOutcome turns the final record into a status line, a box
// or a line of a sequence. The records are built in memory or parsed from literals, so no worker
// is started. The log path below is shared by the worker and outcome tests, and is a std::wstring
// so that expected texts can be joined to it with +.
const std::wstring kLog = L"C:\\Users\\Zoé\\AppData\\Local\\Orvane\\Logs\\job.log";

// Builds a final record with one key more than the outcome needs, so the tests also show that an
// extra key does not spoil a record.
Record Result(bool success, const char* message) {
    Record record;
    // Stored as a JSON boolean, the one type accepted for Success: the text "true" or the number 1
    // would count as no record.
    record["Success"] = success;
    record["Message"] = message;
    record["Extra"] = 1;
    return record;
}

// A job's worker as the runner would start it, with these exchange files.
JobWorker WorkerFor(Mode kind, const JobSelections& s) {
    // The order is result, progress, stop, log. The four paths differ, so two swapped fields would
    // show in the request.
    const orvane::core::JobFiles files{L"C:\\T\\r.json", L"C:\\T\\p.json", L"C:\\T\\s.flag", kLog};
    return JobWorkerFor(kind, L"E:\\Sauvegarde Tools Orvane\\PC", files, s);
}

// Every list and flag is filled at once, so each row shows what its kind takes and what it must
// ignore. FilesBackup takes the backup list and the verify flag, FilesRestore the restore list and
// the overwrite flag, both browser kinds the browser list, and the other kinds none of them.
TEST(JobWorkerFor, ElevationSelectionsAndFlagsPerKind) {
    JobSelections s;
    s.backupSelections = L"Documents,Images";
    s.restoreSelections = L"Bureau,imprimantes";
    s.browserSelections = L"Chrome,Edge";
    s.restoreOverwrite = true;
    s.verifyBackup = true;

    // For the files kinds elevation depends on the selection: FilesBackup runs without it here
    // because its list has no printers key. In the other rows the kind alone decides.
    const struct {
        Mode kind;
        bool elevated;
        const wchar_t* selections;
        bool overwrite, verify;
    } cases[] = {
        {Mode::FilesBackup, false, L"Documents,Images", false, true},
        {Mode::FilesRestore, true, L"Bureau,imprimantes", true, false}, // printers key, any letter case
        {Mode::BrowserBackup, false, L"Chrome,Edge", false, false},
        {Mode::BrowserRestore, false, L"Chrome,Edge", false, false},
        {Mode::Backup, true, L"", false, false},
        {Mode::Restore, true, L"", false, false},
        {Mode::Cleanup, true, L"", false, false},
        {Mode::RestorePoint, true, L"", false, false},
        {Mode::Analyze, true, L"", false, false},
        {Mode::Repair, true, L"", false, false},
        {Mode::PrintBackup, true, L"", false, false},
        {Mode::PrintRestore, true, L"", false, false},
        {Mode::BitLockerStatus, true, L"", false, false},
        {Mode::WiFiBackup, true, L"", false, false},
        {Mode::WiFiRestore, true, L"", false, false},
        {Mode::NetworkTest, false, L"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(orvane::core::ModeName(c.kind)));
        const JobWorker worker = WorkerFor(c.kind, s);
        EXPECT_EQ(worker.elevated, c.elevated);
        EXPECT_EQ(worker.request.action, c.kind);
        EXPECT_EQ(worker.request.target, L"E:\\Sauvegarde Tools Orvane\\PC");
        EXPECT_EQ(worker.request.logPath, kLog);
        EXPECT_EQ(worker.request.resultPath, L"C:\\T\\r.json");
        EXPECT_EQ(worker.request.progressPath, L"C:\\T\\p.json");
        EXPECT_EQ(worker.request.stopPath, L"C:\\T\\s.flag");
        EXPECT_EQ(worker.request.selections, c.selections);
        EXPECT_EQ(worker.request.overwriteExisting, c.overwrite);
        EXPECT_EQ(worker.request.verifyCopy, c.verify);
        // Both stay empty even for the Wi-Fi kinds, which do read a password file: JobWorkerFor is
        // not what supplies it.
        EXPECT_TRUE(worker.request.passwordFile.empty() && worker.request.readyPath.empty());
    }
}

// The list is compared key by key, so "Documents,ImprimantesX" gives the keys Documents and
// ImprimantesX, and neither is the printers key. A plain text search would find it there and
// elevate for nothing.
TEST(JobWorkerFor, FilesKindsElevateOnlyForTheirOwnListHoldingThePrintersKey) {
    const struct {
        Mode kind;
        const wchar_t* backup;
        const wchar_t* restore;
        bool elevated;
    } cases[] = {
        {Mode::FilesBackup, L"Documents,Imprimantes", L"", true},
        {Mode::FilesBackup, L"Imprimantes", L"", true},
        {Mode::FilesBackup, L"Documents,Images", L"Imprimantes", false}, // the restore list is not its own
        {Mode::FilesBackup, L"Documents,ImprimantesX", L"", false},      // a whole key only
        {Mode::FilesRestore, L"Imprimantes", L"Documents", false},
        {Mode::FilesRestore, L"", L"IMPRIMANTES,Musique", true},
        {Mode::BrowserBackup, L"Imprimantes", L"Imprimantes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(orvane::core::ModeName(c.kind)) + L" " + c.backup + L" / " + c.restore);
        JobSelections s;
        s.backupSelections = c.backup;
        s.restoreSelections = c.restore;
        // Set in every row to show that this list never causes elevation: the BrowserBackup row
        // has the printers key in all three lists and still runs without it.
        s.browserSelections = L"Imprimantes";
        EXPECT_EQ(WorkerFor(c.kind, s).elevated, c.elevated);
    }
}

TEST(JobWorkerFor, FlagsNeedTheirSettingAndTheirKind) {
    // Default selections have both flags off, so a job overwrites or verifies only when that was
    // asked for.
    JobSelections off;
    EXPECT_FALSE(WorkerFor(Mode::FilesRestore, off).request.overwriteExisting);
    EXPECT_FALSE(WorkerFor(Mode::FilesBackup, off).request.verifyCopy);

    JobSelections on;
    // Both settings are on, but each is checked on the kind that must ignore it: a backup does not
    // carry the overwrite flag, nor a restore the verify flag.
    on.restoreOverwrite = on.verifyBackup = true;
    EXPECT_FALSE(WorkerFor(Mode::FilesBackup, on).request.overwriteExisting);
    EXPECT_FALSE(WorkerFor(Mode::FilesRestore, on).request.verifyCopy);
}

// A kind without a text of its own gives an empty string and does not throw, even for GUI and
// PCSummary.
TEST(JobStatusText, TextsWhileAJobRuns) {
    const struct {
        Mode kind;
        const wchar_t* text;
    } cases[] = {
        {Mode::Backup, L"SAUVEGARDE EN COURS   •   Tu peux patienter dans cette fenêtre."},
        {Mode::FilesRestore, L"RESTAURATION EN COURS   •   Analyse des fichiers..."},
        {Mode::Repair, L"RÉPARATION EN COURS • DISM puis SFC."},
        {Mode::NetworkTest, L"TEST RÉSEAU en cours..."},
        {Mode::BrowserBackup, L""},
        {Mode::BrowserRestore, L""},
        {Mode::PrintBackup, L""},
        {Mode::PrintRestore, L""},
        {Mode::GUI, L""},
        {Mode::PCSummary, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(orvane::core::ModeName(c.kind)));
        EXPECT_EQ(JobStatusText(c.kind), c.text);
    }
}

// A missing record is a third outcome beside success and failure: it gets a warning and an empty
// last message, but keeps the log path. A success view takes the place of the success box only, so
// a failed BitLockerStatus still shows the error box.
TEST(DecideJobOutcome, OutsideASequence) {
    const struct {
        Mode kind;
        std::optional<Record> record;
        OutcomeKind outcome;
        const wchar_t* status;
        const wchar_t* lastMessage;
        bool box;
        // The box joins an opening sentence, the message and the log path with blank lines between
        // them. A successful Restore adds the restart sentence before the log path; a failed one
        // does not.
        std::wstring boxText;
        const wchar_t* title;
        Icon icon;
        bool bitLocker;
    } cases[] = {
        {Mode::Cleanup, std::nullopt, OutcomeKind::NoRecord, L"RÉSULTAT INCONNU • clic : journal", L"", true,
         L"Le processus s'est terminé sans résultat exploitable.\r\nJournal : " + kLog, L"Résultat inconnu",
         Icon::Warning, false},
        {Mode::FilesBackup, Result(true, "3 dossiers copiés."), OutcomeKind::Succeeded,
         L"TERMINÉ • FILESBACKUP (clic : détails)", L"3 dossiers copiés.", true,
         L"Opération terminée !\r\n\r\n3 dossiers copiés.\r\n\r\nJournal : " + kLog, L"Orvane - Terminé",
         Icon::Information, false},
        {Mode::Restore, Result(true, "Pilotes installés."), OutcomeKind::Succeeded,
         L"TERMINÉ • RESTORE (clic : détails)", L"Pilotes installés.", true,
         L"Opération terminée !\r\n\r\nPilotes installés.\r\n\r\nUn redémarrage de Windows peut être "
         L"nécessaire.\r\n\r\nJournal : " +
             kLog,
         L"Orvane - Terminé", Icon::Information, false},
        {Mode::Restore, Result(false, "Dossier introuvable."), OutcomeKind::Failed,
         L"ÉCHEC • RESTORE (clic : journal)", L"Dossier introuvable.", true,
         L"Impossible de terminer l'opération.\r\n\r\nDossier introuvable.\r\n\r\nJournal : " + kLog,
         L"Orvane - Erreur", Icon::Error, false},
        {Mode::BitLockerStatus, Result(true, "2 volumes lus."), OutcomeKind::Succeeded,
         L"TERMINÉ • BITLOCKERSTATUS (clic : détails)", L"2 volumes lus.", false, L"", L"", Icon::Information,
         true},
        {Mode::BitLockerStatus, Result(false, "Accès refusé."), OutcomeKind::Failed,
         L"ÉCHEC • BITLOCKERSTATUS (clic : journal)", L"Accès refusé.", true,
         L"Impossible de terminer l'opération.\r\n\r\nAccès refusé.\r\n\r\nJournal : " + kLog,
         L"Orvane - Erreur", Icon::Error, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(orvane::core::ModeName(c.kind)) + L" " + c.status);
        // Card 26 starts its job with a view of its own for success: the BitLocker dialog.
        const JobOutcome outcome =
            DecideJobOutcome(c.kind, c.record, kLog, false, c.kind == Mode::BitLockerStatus);
        EXPECT_EQ(outcome.kind, c.outcome);
        EXPECT_EQ(outcome.statusText, c.status);
        // Both fields carry the record's message unchanged, without the sentences that the box
        // puts around it.
        EXPECT_EQ(outcome.message, c.lastMessage);
        EXPECT_EQ(outcome.lastStatusMessage, c.lastMessage);
        EXPECT_EQ(outcome.lastStatusLog, kLog);
        EXPECT_EQ(outcome.showBox, c.box);
        EXPECT_EQ(outcome.boxText, c.boxText);
        EXPECT_EQ(outcome.boxTitle, c.title);
        // Without a box the icon has no use, so its value is left open and the one in the table is
        // a filler.
        if (c.box) {
            EXPECT_EQ(outcome.icon, c.icon);
        }
        // The view needs success as well as the caller's request: the failed BitLockerStatus row
        // passes true and must get false.
        EXPECT_EQ(outcome.showSuccessView, c.bitLocker);
        EXPECT_EQ(outcome.sequenceDetail, L"");
        // Stays false even for a failed job, as there is no sequence to mark.
        EXPECT_FALSE(outcome.sequenceFailure);
    }
}

// In a sequence the result becomes one line, "{mode} : OK - {message}" or "{mode} : ÉCHEC -
// {message}", and a missing record counts as a failure with a fixed reason. The mode name keeps
// its letter case here, while the status line has it in capitals. An empty message leaves the
// separator in place: "Restore : OK - ".
TEST(DecideJobOutcome, DuringASequenceKeepsALineAndShowsNoBox) {
    const struct {
        Mode kind;
        std::optional<Record> record;
        const wchar_t* status;
        const wchar_t* detail;
        bool failure;
        bool bitLocker;
    } cases[] = {
        {Mode::Backup, std::nullopt, L"RÉSULTAT INCONNU • clic : journal",
         L"Backup : ÉCHEC - Pas de résultat", true, false},
        {Mode::FilesBackup, Result(true, "Copie terminée."), L"TERMINÉ • FILESBACKUP (clic : détails)",
         L"FilesBackup : OK - Copie terminée.", false, false},
        {Mode::WiFiBackup, Result(false, "Mot de passe refusé."), L"ÉCHEC • WIFIBACKUP (clic : journal)",
         L"WiFiBackup : ÉCHEC - Mot de passe refusé.", true, false},
        {Mode::Restore, Result(true, ""), L"TERMINÉ • RESTORE (clic : détails)", L"Restore : OK - ", false,
         false},
        // A success view is the one thing a sequence still shows.
        {Mode::BitLockerStatus, Result(true, "Lu."), L"TERMINÉ • BITLOCKERSTATUS (clic : détails)",
         L"BitLockerStatus : OK - Lu.", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        const JobOutcome outcome =
            DecideJobOutcome(c.kind, c.record, kLog, true, c.kind == Mode::BitLockerStatus);
        // The status line is the same as outside a sequence; what changes is that the box gives
        // way to the detail line.
        EXPECT_EQ(outcome.statusText, c.status);
        EXPECT_FALSE(outcome.showBox);
        EXPECT_EQ(outcome.boxText, L"");
        EXPECT_EQ(outcome.sequenceDetail, c.detail);
        EXPECT_EQ(outcome.sequenceFailure, c.failure);
        EXPECT_EQ(outcome.showSuccessView, c.bitLocker);
        EXPECT_EQ(outcome.lastStatusLog, kLog);
    }
}

// Success must be a boolean and Message a string, with no conversion. Both are checked before
// Success is used: false with the message 42 is NoRecord, not Failed. The array and the bare
// string show that the record must be known to be an object before its keys are looked up.
TEST(DecideJobOutcome, RecordWithoutSuccessOrMessageOrOfTheWrongShapeCountsAsNoRecord) {
    const char* records[] = {
        R"({"Message":"x"})",
        R"({"Success":true})",
        R"({})",
        R"({"Success":"true","Message":"x"})",
        R"({"Success":1,"Message":"x"})",
        R"({"Success":null,"Message":"x"})",
        R"({"Success":false,"Message":42})",
        R"({"Success":true,"Message":null})",
        R"({"Success":true,"Message":["x"]})",
        R"([true,"x"])",
        R"("Success")",
    };
    for (const char* text : records) {
        SCOPED_TRACE(text);
        // Each text is valid JSON, so the parse succeeds and the optional holds a value: it is the
        // shape that gets refused, not an absent record.
        const std::optional<Record> record = Record::parse(text);
        for (const bool sequence : {false, true}) {
            const JobOutcome shaped = DecideJobOutcome(Mode::FilesBackup, record, kLog, sequence);
            // Serves as the reference: a badly shaped record must give the same texts as no record
            // at all, in a sequence and outside one.
            const JobOutcome missing = DecideJobOutcome(Mode::FilesBackup, std::nullopt, kLog, sequence);
            EXPECT_EQ(shaped.kind, OutcomeKind::NoRecord);
            EXPECT_EQ(shaped.statusText, missing.statusText);
            EXPECT_EQ(shaped.boxText, missing.boxText);
            EXPECT_EQ(shaped.showBox, missing.showBox);
            EXPECT_EQ(shaped.sequenceDetail, missing.sequenceDetail);
            // A job without a usable record fails the sequence it belongs to; outside a sequence
            // the flag stays false.
            EXPECT_EQ(shaped.sequenceFailure, sequence);
            EXPECT_TRUE(shaped.lastStatusMessage.empty());
        }
    }
}

// The reason is added after a fixed opening exactly as received, with its own punctuation.
TEST(JobRunnerTexts, FailureAndInterruptionTexts) {
    EXPECT_EQ(ResultReadFailureText(L"Clé absente de l'enregistrement : Success"),
              L"Impossible de lire le résultat : Clé absente de l'enregistrement : Success");
    EXPECT_EQ(StartFailureText(L"L'opération a été annulée par l'utilisateur."),
              L"Opération annulée ou impossible : L'opération a été annulée par l'utilisateur.");
    EXPECT_EQ(ForcedStopQuestion(), L"Forcer l'arrêt du sous-processus et de ses éventuels enfants ? Les "
                                    L"travaux Windows, notamment DISM/SFC, peuvent être interrompus sans "
                                    L"terminer la réparation.");
}

// An empty string means nothing to report, which takes both an ended process and code 0. Whether
// it ended is looked at first: {false, 0} is reported as an overrun although its code is 0. The
// code is written as an unsigned decimal, so 0xC0000005 gives 3221225477 and not a negative
// number.
TEST(ForcedStopError, OnlyATaskkillThatOverranOrFailedIsReported) {
    const struct {
        bool ended;
        unsigned long code;
        const wchar_t* error;
    } cases[] = {
        {true, 0, L""},
        {true, 128, L"taskkill.exe a retourné le code 128."},
        {true, 0xC0000005ul, L"taskkill.exe a retourné le code 3221225477."},
        {false, 0, L"taskkill.exe ne s'est pas terminé dans les 20 secondes."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForcedStopError(c.ended, c.code), c.error) << c.ended << " " << c.code;
    EXPECT_EQ(ForcedStopFailureText(ForcedStopError(true, 1)),
              L"Arrêt forcé impossible : taskkill.exe a retourné le code 1.");
}

// Elevation plays no part in this rule: Backup runs elevated and still reads no password file.
TEST(ReadsPasswordFile, OnlyTheWifiKinds) {
    const struct {
        Mode kind;
        bool reads;
    } cases[] = {
        {Mode::WiFiBackup, true},     {Mode::WiFiRestore, true}, {Mode::FilesBackup, false},
        {Mode::BrowserBackup, false}, {Mode::Backup, false},     {Mode::NetworkTest, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(orvane::core::ModeName(c.kind)));
        EXPECT_EQ(ReadsPasswordFile(c.kind), c.reads);
    }
}

// A Go is 2^30 bytes. The text has at most two decimals, a point as separator and no trailing
// zeros: 1.50 is written "1.5" and 1.00 "1".
TEST(FormatGigabytes, ExactRoundingTiesToEven) {
    constexpr int64_t kGo = 1LL << 30;
    // A tie needs bytes * 100 / 2^30 to end in exactly one half, which means bytes * 25 = odd *
    // 2^27. As 25 is odd, only odd multiples of 2^27 bytes can be ties.
    constexpr int64_t kEighth = 1LL << 27; // 0.125 Go: ties at two decimals fall on eighths
    // The divisions in the rows are integer ones: kGo / 200 is 5368709.12 cut to 5368709, so that
    // row lies just under half a hundredth and the next byte lies over it.
    const struct {
        int64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {kGo, L"1"},
        {kGo + kGo / 2, L"1.5"},
        {2 * kGo + kGo / 4, L"2.25"},
        {kGo / 100 + 1, L"0.01"},
        {kGo / 200, L"0"},          // just under half a hundredth
        {kGo / 200 + 1, L"0.01"},   // just over
        {kEighth, L"0.12"},         // 0.125: tie, 2 is even
        {3 * kEighth, L"0.38"},     // 0.375: tie, up to the even 8
        {5 * kEighth, L"0.62"},     // 0.625
        {7 * kEighth, L"0.88"},     // 0.875
        {17 * kEighth, L"2.12"},    // 2.125
        {kEighth + 1, L"0.13"},     // a byte over the tie
        {3 * kEighth - 1, L"0.37"}, // a byte under the tie
        {kGo - 1, L"1"},            // rounds up into the next whole number
        {100 * kGo - 1, L"100"},
        {1000 * kGo + 10 * kGo / 100 + 1, L"1000.1"},
        {-(kGo + kGo / 2), L"-1.5"},
        {-1, L"0"},                 // no minus sign on a zero
        {INT64_MAX, L"8589934592"}, // 2^63 - 1 bytes: 2^33 Go less one byte
        {INT64_MIN, L"-8589934592"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Negative sizes round like positive ones. INT64_MIN has no positive counterpart in
        // int64_t, so its magnitude cannot be had by negating it in that type.
        EXPECT_EQ(FormatGigabytes(c.bytes), c.text);
    }
}

// A longer path keeps its end, where the file name is: an ellipsis and the last 89 code units make
// 90. For "X" and 90 letters, 91 in all, the "X" and the first letter go.
TEST(ProgressFileText, NinetyCodeUnitsAtMost) {
    const std::wstring ninety(90, L'a');
    // Starts with a letter of its own, so that a cut one place too early shows a "Z" and one too
    // late loses the "b".
    const std::wstring tail89 = L"b" + std::wstring(88, L'c');
    const std::wstring pair = L"\U0001F600"; // two code units

    // The pair at the cut: 2 + 2 + 88 is 92 code units, and the last 89 would begin with the
    // second half of the pair. The start moves back by one, so 90 units follow the ellipsis and
    // the text is 91 long.
    const struct {
        const char* name;
        std::wstring file;
        std::wstring shown;
    } cases[] = {
        {"empty", L"", L""},
        {"90 shown whole", ninety, ninety},
        {"91 cut", L"X" + ninety, L"\u2026" + ninety.substr(1)},
        {"long cut", std::wstring(200, L'Z') + tail89, L"\u2026" + tail89},
        // A pair straddling the cut is kept whole: one code unit more.
        {"pair at the cut", L"xy" + pair + std::wstring(88, L'd'), L"\u2026" + pair + std::wstring(88, L'd')},
        // A pair just after the cut is untouched.
        {"pair after the cut", L"xyz" + pair + std::wstring(87, L'd'),
         L"\u2026" + pair + std::wstring(87, L'd')},
        // 90 code units with a pair inside are still shown whole.
        {"pair within 90", pair + std::wstring(88, L'e'), pair + std::wstring(88, L'e')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressFileText(c.file), c.shown);
    }
}

// Fills the seven keys that DecideProgressTexts requires, and a Timestamp that none of the
// expected texts uses. Percent is 64 bits wide so that a test can pass values beyond an int.
Record Progress(const char* phase, int64_t percent, int64_t done, int64_t total, const char* file, int count,
                int fileCount) {
    Record record;
    record["Phase"] = phase;
    record["Percent"] = percent;
    record["Done"] = done;
    record["Total"] = total;
    record["File"] = file;
    record["Count"] = count;
    record["FileCount"] = fileCount;
    record["Timestamp"] = "2024-05-01T10:00:00.0000000Z";
    return record;
}

TEST(DecideProgressTexts, CopyPhase) {
    // Done is 3 * 2^28 bytes, 0.75 Go, and Total is 5 Go. That would be 15%, yet the texts must
    // say 42: the percentage is taken from the record and not worked out again.
    const Record progress =
        Progress("Copie", 42, 3 * (1LL << 28), 5LL << 30, "C:\\Users\\Zoé\\Documents\\été.docx", 12, 340);
    const ProgressTexts texts = DecideProgressTexts(Mode::FilesBackup, progress);
    EXPECT_FALSE(texts.analysing);
    EXPECT_EQ(texts.percent, 42);
    EXPECT_EQ(texts.phase, L"Fichier 12 / 340");
    EXPECT_EQ(texts.percentText, L"42%    •    0.75 Go / 5 Go");
    // The status line names the unit once, after the total, while the dialog's text puts it after
    // both amounts.
    EXPECT_EQ(texts.statusText, L"FILESBACKUP  •  42%  •  0.75 / 5 Go");
    EXPECT_EQ(texts.fileText, L"C:\\Users\\Zoé\\Documents\\été.docx");

    // A phase other than "Analyse" gets the copy form of the status line, here "Terminé" at 100%.
    const ProgressTexts restore = DecideProgressTexts(
        Mode::FilesRestore, Progress("Terminé", 100, 1LL << 30, 1LL << 30, "Copie terminée", 3, 3));
    EXPECT_EQ(restore.statusText, L"FILESRESTORE  •  100%  •  1 / 1 Go");
}

// The clamp has to come before the value is narrowed to int: INT64_MAX cut to 32 bits would be -1
// and show as 0 instead of 100.
TEST(DecideProgressTexts, PercentIsClamped) {
    const struct {
        int64_t percent;
        int shown;
    } cases[] = {{-5, 0}, {0, 0}, {57, 57}, {100, 100}, {250, 100}, {INT64_MAX, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const ProgressTexts texts =
            DecideProgressTexts(Mode::FilesBackup, Progress("Copie", c.percent, 0, 0, "f", 0, 0));
        EXPECT_EQ(texts.percent, c.shown);
        EXPECT_EQ(texts.percentText, std::to_wstring(c.shown) + L"%    •    0 Go / 0 Go");
    }
}

// While the folders are analysed the volume is not known yet, so words replace the percentage and
// the amounts. The empty status text means there is no new line to show; the file text still comes
// through, as it carries the running count.
TEST(DecideProgressTexts, AnalysePhaseLeavesTheStatusLine) {
    const ProgressTexts texts = DecideProgressTexts(
        Mode::FilesBackup, Progress("Analyse", 0, 0, 0, "Analyse : 250 fichiers...", 0, 250));
    EXPECT_TRUE(texts.analysing);
    EXPECT_EQ(texts.phase, L"Analyse des dossiers et calcul du volume total...");
    EXPECT_EQ(texts.percentText, L"Analyse en cours...");
    EXPECT_EQ(texts.fileText, L"Analyse : 250 fichiers...");
    EXPECT_EQ(texts.statusText, L"");
}

TEST(DecideProgressTexts, LongFileIsCut) {
    // 3 + 120 characters make 123, so the last 89 are all "n" and the drive is cut off.
    const std::string name = "D:\\" + std::string(120, 'n');
    const ProgressTexts texts =
        DecideProgressTexts(Mode::FilesBackup, Progress("Copie", 1, 0, 1, name.c_str(), 1, 2));
    EXPECT_EQ(texts.fileText, L"\u2026" + std::wstring(89, L'n'));
}

// Progress records are read strictly: a missing or mistyped key throws core::Error, while
// DecideJobOutcome turns a bad final record into an outcome of its own.
TEST(DecideProgressTexts, MissingKeyOrWrongTypeThrows) {
    const Record good = Progress("Copie", 10, 1, 2, "f", 1, 2);
    for (const char* key : {"Phase", "Percent", "Done", "Total", "File", "Count", "FileCount"}) {
        SCOPED_TRACE(key);
        // A fresh copy each time, so that one key alone is at fault.
        Record missing = good;
        missing.erase(key);
        EXPECT_THROW(DecideProgressTexts(Mode::FilesBackup, missing), orvane::core::Error);
        Record wrong = good;
        // The two text keys get a number and the five numeric keys a string. "3" could be read as
        // a number and must still be refused.
        wrong[key] = std::string(key) == "Phase" || std::string(key) == "File" ? Record(3) : Record("3");
        EXPECT_THROW(DecideProgressTexts(Mode::FilesBackup, wrong), orvane::core::Error);
    }
    // An array has no keys to look up, and this too must surface as core::Error and not as the
    // JSON library's own exception.
    EXPECT_THROW(DecideProgressTexts(Mode::FilesBackup, Record::array()), orvane::core::Error);
}

} // namespace
