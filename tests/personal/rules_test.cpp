// The pure decisions of the files copy worker: skip rules, the Go figure and the summary,
// receipts, log header, the chunk loop's progress clock and temporary names.
#include <gtest/gtest.h>

#include "core/sizes.h"
#include "personal/copy_rules.h"
#include "personal/copy_texts.h"

namespace {

using namespace orvane::personal;

// The odd tail matters for the FAT row below: kTime % 20'000'000 is 12'345, so rounding down to a
// two-second step gives a different stamp. With a multiple of 20'000'000 that row would hold
// identical stamps and expect the wrong decision.
constexpr uint64_t kTime = 133'000'000'000'012'345ull; // some day in 2022, in ticks
constexpr int64_t kGiB = 1ll << 30;
constexpr int64_t kMiB = 1ll << 20;

// A backup compares size and time exactly and copies on the slightest difference, in either
// direction. A restore never looks at the stamps: an existing file is skipped or copied by the
// overwrite flag alone.
TEST(DecideFile, SkipAndCopyRules) {
    // The source file's stamp: size first, then time. The rows vary the destination's stamp around
    // it.
    const FileStamp queued{1234, kTime};
    struct Case {
        const char* what;
        bool restoring, overwrite;
        // Empty when the destination has no such file, which leads to a copy in both modes.
        std::optional<FileStamp> existing;
        FileDecision expected;
    };
    const Case cases[] = {
        {"backup, absent", false, false, std::nullopt, FileDecision::Copy},
        {"backup, same size and time to the tick", false, false, FileStamp{1234, kTime}, FileDecision::Skip},
        {"backup, one tick later", false, false, FileStamp{1234, kTime + 1}, FileDecision::Copy},
        {"backup, one tick earlier", false, false, FileStamp{1234, kTime - 1}, FileDecision::Copy},
        {"backup, other size", false, false, FileStamp{1235, kTime}, FileDecision::Copy},
        {"backup ignores -OverwriteExisting", false, true, FileStamp{1234, kTime}, FileDecision::Skip},
        {"backup, coarser time of a FAT copy", false, false, FileStamp{1234, kTime - kTime % 20'000'000},
         FileDecision::Copy},
        {"restore, absent", true, false, std::nullopt, FileDecision::Copy},
        {"restore without overwrite, different", true, false, FileStamp{1, 1}, FileDecision::Skip},
        {"restore without overwrite, identical", true, false, FileStamp{1234, kTime}, FileDecision::Skip},
        {"restore with overwrite, different", true, true, FileStamp{1, 1}, FileDecision::Copy},
        {"restore with overwrite, identical", true, true, FileStamp{1234, kTime}, FileDecision::Copy},
    };
    // The row's text is printed on a mismatch, since the compared enum values don't tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(DecideFile(c.restoring, c.overwrite, c.existing, queued), c.expected) << c.what;
}

// The figure is bytes divided by 2^30, so "Go" here counts binary gigabytes. Trailing zeros go,
// and the point with them: 1.50 becomes 1.5 and 1.00 becomes 1.
TEST(SummaryGoFigure, TwoDecimalsTiesToEvenNoTrailingZeros) {
    // INT64_MAX is one byte short of 8589934592 GiB, so it rounds up to that whole number and must
    // not overflow on the way. 0.005 GiB is 5'368'709.12 bytes, which is why 5'368'709 gives 0 and
    // 5'368'710 gives 0.01.
    const std::pair<int64_t, const wchar_t*> cases[] = {
        {0, L"0"},
        {1, L"0"},
        {kGiB, L"1"},
        {kGiB + kGiB / 2, L"1.5"},
        {kGiB / 10 * 3 + 1, L"0.3"},
        {12 * kGiB + kGiB * 34 / 100 + 1, L"12.34"},
        // Exact ties lie at odd multiples of 128 MiB: 0.125 -> 0.12, 0.375 -> 0.38, 0.625 -> 0.62, 0.875 ->
        // 0.88.
        {128 * kMiB, L"0.12"},
        {384 * kMiB, L"0.38"},
        {640 * kMiB, L"0.62"},
        {896 * kMiB, L"0.88"},
        {kGiB + 128 * kMiB, L"1.12"},
        {2 * kGiB + 384 * kMiB, L"2.38"},
        // One byte either side of a tie rounds to nearest.
        {128 * kMiB + 1, L"0.13"},
        {384 * kMiB - 1, L"0.37"},
        // 0.005 GiB is not a whole byte count: below and above it.
        {5'368'709, L"0"},
        {5'368'710, L"0.01"},
        {kGiB - 5'368'709, L"1"},
        {kGiB * 99 / 100, L"0.99"},
        {4 * kGiB + 4096, L"4"},
        {INT64_MAX, L"8589934592"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(orvane::core::FormatGigabytes(bytes), text) << bytes;
}

// The first sentence is always expected; the printers' and the log's sentences are added only when
// they apply. The warning count is an argument of its own, apart from counts.errors.
TEST(SummaryMessage, CountsPrintersAndWarnings) {
    RunCounts counts;
    counts.copied = 3;
    counts.skipped = 12;
    counts.errors = 0;
    counts.bytesCopied = kGiB + kGiB / 2;
    // NotWanted leaves out the printers' sentence, and zero warnings leave out the advice to read
    // the log.
    EXPECT_EQ(SummaryMessage(counts, PrintersOutcome::NotWanted, 0),
              L"3 fichier(s) copiés (1.5 Go), 12 déjà présents, 0 erreur(s).");
    EXPECT_EQ(
        SummaryMessage(counts, PrintersOutcome::Succeeded, 0),
        L"3 fichier(s) copiés (1.5 Go), 12 déjà présents, 0 erreur(s). Imprimantes : OK (archive vérifiée).");
    // The other counts keep their values, so only the error figure and the two added sentences
    // change.
    counts.errors = 1;
    EXPECT_EQ(
        SummaryMessage(counts, PrintersOutcome::Failed, 1),
        L"3 fichier(s) copiés (1.5 Go), 12 déjà présents, 1 erreur(s). Imprimantes : ÉCHEC (voir journal). "
        L"Consulte le journal : 1 avertissement(s).");
    // Starting again from zero shows that a run without copies still prints "0 Go". Two errors
    // with three warnings prove that neither number is derived from the other.
    counts = RunCounts{};
    counts.errors = 2;
    EXPECT_EQ(SummaryMessage(counts, PrintersOutcome::NotWanted, 3),
              L"0 fichier(s) copiés (0 Go), 0 déjà présents, 2 erreur(s). Consulte le journal : 3 "
              L"avertissement(s).")
        << "an unreadable folder is a warning, not an error";
}

// Verification needs both flags and at least one file: a count of 0 turns it off even when both
// flags are true.
TEST(Receipts, VerifiedFlagAndNotice) {
    EXPECT_TRUE(ReceiptVerified(true, true, 1));
    EXPECT_FALSE(ReceiptVerified(true, true, 0)) << "empty folders are never verified";
    EXPECT_FALSE(ReceiptVerified(true, false, 10));
    EXPECT_FALSE(ReceiptVerified(false, true, 10));
    EXPECT_EQ(ReceiptNotice(true, true), L"Tous les fichiers examinés avec SHA256.");
    EXPECT_EQ(ReceiptNotice(false, true), L"Copie terminée sans vérification SHA256.");
    // With both flags false the notice speaks of a partial copy, not merely of a missing
    // verification.
    EXPECT_EQ(ReceiptNotice(false, false), L"Copie partielle : consulte le journal.");
}

TEST(LogHeader, SixLines) {
    const std::vector<std::wstring> backup = LogHeaderLines(false, L"2026-10-27T14:30:15", L"PC-ZOE",
                                                            L"E:\\Sauvegarde Tools Orvane\\PC de Zoé", false);
    // The whole vector is compared, so the number of lines, their order and their accents are all
    // fixed here.
    const std::vector<std::wstring> expected = {
        L"ORVANE V16 - BACKUP",
        L"Début : 2026-10-27T14:30:15",
        L"Source PC : PC-ZOE",
        L"Sauvegarde : E:\\Sauvegarde Tools Orvane\\PC de Zoé",
        L"Remplacer les fichiers existants : False",
        L"Copie sans suppression des dossiers ni des fichiers originaux.",
    };
    EXPECT_EQ(backup, expected);
    // The first flag chooses the title and the last one the True or False of the fifth line. The
    // short values in between only fill the other lines.
    const auto restore = LogHeaderLines(true, L"d", L"c", L"t", true);
    EXPECT_EQ(restore[0], L"ORVANE V16 - RESTAURATION");
    EXPECT_EQ(restore[4], L"Remplacer les fichiers existants : True");
}

// Due both asks and records: a true answer makes that time the new reference, while a false one
// leaves it alone. That is why 100'351 is measured from 100'000 and not from the refused call at
// 100'350.
TEST(LoopProgressClock, FirstChunkWritesThenAtMostEvery350ms) {
    LoopProgressClock clock(100'000);
    EXPECT_TRUE(clock.Due(100'000)) << "the previous write counts as 10 s before the run";
    EXPECT_FALSE(clock.Due(100'200));
    EXPECT_FALSE(clock.Due(100'350)) << "more than 350 ms, not 350";
    EXPECT_TRUE(clock.Due(100'351));
    // Measured from the write at 100'351 this is 349 ms, still too early; 101'000 is 649 ms after
    // it.
    EXPECT_FALSE(clock.Due(100'700));
    EXPECT_TRUE(clock.Due(101'000));
    // Ten seconds before this start falls before boot, at -5'000 ms. The subtraction must still
    // come out as 10'000 ms, or the first chunk would write nothing.
    LoopProgressClock early(5'000); // a run that starts 5 s after boot
    EXPECT_TRUE(early.Due(5'000));
}

// Recognition is strict: the leading dot, the prefix and 32 lower-case hexadecimal digits.
// Upper-case digits, a shorter identifier or a missing dot make it an ordinary file name.
TEST(TemporaryNames, FormAndRecognition) {
    const std::wstring name = TemporaryFileName(L"0123456789abcdef0123456789abcdef");
    EXPECT_EQ(name, L".orvane-partial-0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(IsTemporaryFileName(name));
    EXPECT_FALSE(IsTemporaryFileName(L".orvane-partial-0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(IsTemporaryFileName(L".orvane-partial-0123"));
    EXPECT_FALSE(IsTemporaryFileName(L"orvane-partial-0123456789abcdef0123456789abcdef"));
}

// Inserted text is not scanned again, so a path that contains {key} keeps it literally. A
// placeholder without a value stays as written, and so does a brace that is never closed.
TEST(Messages, FillInsertsValuesOnce) {
    EXPECT_EQ(copy_text::Fill(copy_text::kFolderNotAccessible,
                              {{L"key", L"Telechargements"}, {L"source", L"C:\\x {key}"}}),
              L"Le dossier Telechargements n'est pas accessible : C:\\x {key}");
    EXPECT_EQ(copy_text::Fill(L"{a}{b}{c}", {{L"a", L"1"}, {L"c", L"3"}}), L"1{b}3");
    EXPECT_EQ(copy_text::Fill(L"sans valeur {", {}), L"sans valeur {");
}

} // namespace
