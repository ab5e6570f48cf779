// The report PDF writer: the bytes of the file as its format fixes them, the cleaning of each
// line, and the writing of the file (replacement, failures that leave nothing behind).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../core/scratch.h"
#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "diagnostics/bilan_pdf.h"

namespace {

using namespace orvane;
using diagnostics::BilanHeading;
using diagnostics::BilanPdfBytes;
using diagnostics::CleanPdfLine;
using diagnostics::HelveticaWidth;
using diagnostics::PdfLine;
using diagnostics::SaveOrvaneBilanPDF;
using diagnostics::WrapPdfRow;

// 2026-03-05 06:04:09 UTC, one hour ahead locally.
core::Instant MarchMorning() {
    // The third field of SYSTEMTIME is the day of the week (4 is Thursday), so the date reads
    // 2026, 3, then 5. SystemTimeToFileTime ignores that field, but it has to be there to keep the
    // later values in their places.
    SYSTEMTIME utc{2026, 3, 4, 5, 6, 4, 9, 0};
    FILETIME time;
    ::SystemTimeToFileTime(&utc, &time);
    // The second member is the local offset in minutes. With 60, 06:04 UTC becomes the 07:04 that
    // the heading tests expect, so the expectations do not depend on the time zone of the machine
    // running them.
    return core::Instant{core::ToTicks(time), 60};
}

// The fixed instant and computer name leave nothing variable in the file, so whole strings can be
// compared. Any change in spacing, object order or heading text moves the later offsets, and the
// literal has to be recomputed as a whole.
TEST(BilanPdf, HeadingAloneIsTheDescribedFileByteForByte) {
    // Written piece by piece from the file layout: header, the five objects (at 9, 58, 115,
    // 241 and 311), the cross-reference table of 20-byte entries and the trailer.
    const std::string expected =
        "%PDF-1.4\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> "
        ">> "
        "/Contents 5 0 R >>\nendobj\n"
        "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
        "5 0 obj\n<< /Length 138 >>\nstream\n"
        "BT /F1 13 Tf 50 795 Td (ORVANE - BILAN & SAUVEGARDES) Tj  0 -20 Td (Date : 2026-03-05 07:04) Tj  "
        "0 -20 Td (Ordinateur : PC-ATELIER) Tj  ET"
        "\nendstream\nendobj\n"
        "xref\n0 6\n"
        "0000000000 65535 f \n"
        "0000000009 00000 n \n"
        "0000000058 00000 n \n"
        "0000000115 00000 n \n"
        "0000000241 00000 n \n"
        "0000000311 00000 n \n"
        "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n500\n%%EOF\n";
    // The numbers hang together: object 5 starts at 311, its header up to the stream data takes 33
    // bytes, the data 138 and the closing keywords 18, which gives 500, the value after startxref.
    // A longer heading changes both /Length and that value.
    EXPECT_EQ(BilanPdfBytes(BilanHeading(MarchMorning(), L"PC-ATELIER")), expected);
}

// The heading keeps its accents here, because the reduction to ASCII comes later, when the bytes
// of the file are made. The date line shows hours and minutes without the seconds.
TEST(BilanPdf, HeadingLines) {
    const auto heading = BilanHeading(MarchMorning(), L"PC de Léa");
    ASSERT_EQ(heading.size(), 3u);
    EXPECT_EQ(heading[0], L"ORVANE - BILAN & SAUVEGARDES");
    EXPECT_EQ(heading[1], L"Date : 2026-03-05 07:04");
    EXPECT_EQ(heading[2], L"Ordinateur : PC de Léa");
}

TEST(BilanPdf, LinesAreCleanedToEscapedAscii) {
    // Parentheses delimit a PDF literal string and the backslash escapes within it, so all three
    // get a backslash in front. Accented letters fall back to their base letter, and a separate
    // combining accent disappears. What has no such base, such as œ, ß, a dash or a no-break
    // space, becomes a question mark. The count goes by UTF-16 unit: an emoji gives two marks, CR
    // LF gives two, and a lone surrogate gives one.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"", ""},
        {L"D:\\Sauvegarde Tools Orvane\\PC-1", "D:\\\\Sauvegarde Tools Orvane\\\\PC-1"},
        {L"Note (voir plus bas)) puis (", "Note \\(voir plus bas\\)\\) puis \\("},
        {L"\\(", "\\\\\\("},
        {L"Bilan de séquence : Terminé avec erreurs", "Bilan de sequence : Termine avec erreurs"},
        {L"Échecs signalés : 2", "Echecs signales : 2"},
        {L"ça Être où", "ca Etre ou"},
        {L"a \u2014 b\u2026 l\u2019outil \u2022", "a ? b? l?outil ?"},
        {L"12\u00A0345 octets, 6\u202F789", "12?345 octets, 6?789"},
        {L"\u0153uvre \u00E6 stra\u00DFe", "?uvre ? stra?e"},
        {L"ok \U0001F600 fin", "ok ?? fin"},
        {L"a\tb\r\nc", "a?b??c"},
        {L"~\u007F", "~?"},
        {L"e\u0301 composé déjà", "e compose deja"},
        {std::wstring(L"é") + L'\xD800' + L"é" + L'\xDC00', "e?e?"},
    };
    for (const auto& [line, cleaned] : cases)
        EXPECT_EQ(CleanPdfLine(line), cleaned) << core::WideToUtf8(line);
}

// The offsets, lengths and counts that a reader follows, checked from the file itself.
void ExpectConsistentStructure(const std::string& file, size_t pageLines) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. An ASSERT in this helper returns from the helper alone, and the calling test goes on.
    ASSERT_EQ(file.rfind("%PDF-1.4\n", 0), 0u);
    // Since the cleaned text and the PDF syntax are both plain ASCII, one character is one byte,
    // and string positions can be compared directly with the offsets written in the file.
    for (const char c : file)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << "byte " << int(static_cast<unsigned char>(c));
    // The leading newline in the pattern keeps the search from stopping inside "startxref", where
    // "xref" follows a "t". Adding 1 steps over that newline to the keyword itself.
    const size_t xref = file.rfind("\nxref\n") + 1;
    const size_t startxref = file.rfind("startxref\n") + 10;
    EXPECT_EQ(std::stoul(file.substr(startxref)), xref);
    for (int object = 1; object <= 5; ++object) {
        // The keyword line and the "0 6" line take 9 bytes together, and entry 0 is the free one.
        // Object 1 therefore has its entry at xref + 29, object 2 at xref + 49. The fixed 20-byte
        // width is what lets a reader jump straight to an entry.
        const std::string entry = file.substr(xref + 9 + 20 * object, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        // The first ten characters are the zero-padded offset, which stoul reads in base 10 by
        // default: "0000000058" gives 58, where "2 0 obj" must start.
        const size_t offset = std::stoul(entry.substr(0, 10));
        EXPECT_EQ(file.compare(offset, 8, std::to_string(object) + " 0 obj\n"), 0) << object;
    }
    // This takes the first /Length in the file, so the stream checks below cover the content of
    // the first page.
    const size_t length = std::stoul(file.substr(file.find("/Length ") + 8));
    // The newline before "stream" excludes "endstream", and adding 8 skips the whole pattern so
    // that begin is the first byte of the data.
    const size_t begin = file.find("\nstream\n") + 8;
    // The newline before endstream is not counted in /Length, so it must sit exactly at begin +
    // length. A length one too long or one too short fails here.
    EXPECT_EQ(file.compare(begin + length, 10, "\nendstream"), 0);
    const std::string stream = file.substr(begin, length);
    // One Tj shows one line. The second pattern counts only moves without indentation, so this
    // helper suits files whose rows all fit on one line.
    size_t shows = 0, moves = 0;
    for (size_t at = 0; (at = stream.find(") Tj ", at)) != std::string::npos; ++at)
        ++shows;
    for (size_t at = 0; (at = stream.find(" 0 -20 Td (", at)) != std::string::npos; ++at)
        ++moves;
    EXPECT_EQ(shows, pageLines);
    // The first line is placed by the opening "50 795 Td", so a page of 40 lines holds 39 moves of
    // 20 points.
    EXPECT_EQ(moves, pageLines - 1);
    // The pattern is 8 characters long, so finding it at size - 8 means that the text block is
    // closed at the very end of the stream.
    EXPECT_EQ(stream.rfind(") Tj  ET"), stream.size() - 8);
}

TEST(BilanPdf, RowsFollowTheHeadingTwentyPointsApart) {
    // Three heading lines and 37 rows make 40, the most one page takes. The first baseline is at
    // 795, and 39 steps of 20 points put the last at 15, whereas one more would fall below the
    // page at -5.
    std::vector<std::wstring> lines = BilanHeading(MarchMorning(), L"PC");
    // Every tenth row is empty. The others carry parentheses, a dash, an accent and a backslash,
    // so escaping and replacement are exercised inside a complete file too.
    for (int i = 1; i <= 37; ++i)
        lines.push_back(i % 10 == 0 ? L"" : L"Ligne (" + std::to_wstring(i) + L") — é\\");
    const std::string file = BilanPdfBytes(lines);
    ExpectConsistentStructure(file, 40);
    EXPECT_NE(file.find("(Ordinateur : PC) Tj  0 -20 Td (Ligne \\(1\\) ? e\\\\) Tj  0 -20 Td (Ligne \\(2\\)"),
              std::string::npos);
    // An empty row is still written as an empty string with its own move, so blank lines keep
    // their 20 points of height instead of closing up.
    EXPECT_NE(file.find("(Ligne \\(9\\) ? e\\\\) Tj  0 -20 Td () Tj  0 -20 Td (Ligne \\(11\\)"),
              std::string::npos);
    EXPECT_NE(file.find("(Ligne \\(37\\) ? e\\\\) Tj  ET\nendstream"), std::string::npos);
}

// A row wider than the text area (495 points, 475 when continued, at 13 points: 38076 and
// 36538 thousandths of the font size) goes on over indented lines: at the last blank that
// leaves a line that fits, else cut at the margin.
TEST(BilanPdf, WideRowsContinueOnIndentedLines) {
    const std::string m68(68, 'm');   // 68 x 833 = 56644: too wide; 45 "m" fit (37485), 46 do not
    const std::string i171(171, 'i'); // 171 x 222 = 37962: fits the first line, not a continued one
    // At Helvetica's widths "Echec : " takes 3613 and the 60 "x" 30000, which leaves 4463 of the
    // 38076. The blank and the 20 "y" need 10278, so the line breaks at that blank, although
    // several "y" would still have fitted.
    const std::string words = "Echec : " + std::string(60, 'x') + " " + std::string(20, 'y'); // 500 per x, y
    // The continued flag of a PdfLine decides both the indentation and the narrower width, so the
    // expected lines carry it along with their text.
    struct Case {
        const char* name;
        std::string row;
        std::vector<PdfLine> lines;
    };
    // For 120 "m", the first line takes 45, a continued one 43 (35819, where 44 would need 36652),
    // and 32 are left. The blank at a break belongs to neither line. That is why 171 "i" and a
    // blank, 38240 in all, stay one line although the total is too wide.
    const std::vector<Case> cases = {
        {"empty", "", {{"", false}}},
        {"short", "Destination : D:\\PC", {{"Destination : D:\\PC", false}}},
        {"fits the first line exactly wide", i171, {{i171, false}}},
        {"a word longer than a line is cut at the margin",
         m68,
         {{std::string(45, 'm'), false}, {std::string(23, 'm'), true}}},
        {"breaks at the last blank that fits",
         words,
         {{"Echec : " + std::string(60, 'x'), false}, {std::string(20, 'y'), true}}},
        {"a continued line that is still too wide is cut again",
         std::string(120, 'm'),
         {{std::string(45, 'm'), false}, {std::string(43, 'm'), true}, {std::string(32, 'm'), true}}},
        {"a blank right after the part that fits is the break",
         std::string(45, 'm') + " suite",
         {{std::string(45, 'm'), false}, {"suite", true}}},
        {"a trailing blank leaves no empty line", i171 + " ", {{i171, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrapping works on text that is not yet escaped: the backslash in "D:\PC" is single both
        // in the row and in the result. Widths thus count what is drawn, and a cut cannot separate
        // an escape from its character.
        EXPECT_EQ(WrapPdfRow(c.row), c.lines);
        // The widths are in thousandths of the font size, so both sides are scaled instead of
        // divided: width times 13 against points times 1000. This avoids rounding at the margin.
        for (const PdfLine& line : c.lines)
            EXPECT_LE(HelveticaWidth(line.glyphs) * 13, (line.continued ? 475 : 495) * 1000);
    }
    // The quote and the backquote both count 222 because the font object names no encoding.
    // Helvetica's built-in one then applies, in which these two codes draw curly quotes, and the
    // widths of the straight quote and the grave accent would be wrong here.
    EXPECT_EQ(HelveticaWidth(" !'`^~@"), 278 + 278 + 222 + 222 + 469 + 584 + 1015);
}

// The continued lines are written 20 points in; a forty-first line starts a page of its own,
// at the top of the page and without the heading. Every line is shown.
TEST(BilanPdf, LongReportsGainPagesAndIndentTheirContinuedLines) {
    std::vector<std::wstring> rows = BilanHeading(MarchMorning(), L"PC");
    rows.push_back(std::wstring(68, L'm'));
    rows.push_back(L"Suite");
    const std::string wrapped = BilanPdfBytes(rows);
    // Td moves relative to the start of the previous line. The indented line goes 20 to the right,
    // and the next row must go 20 back to the left, otherwise all the following lines would stay
    // indented.
    EXPECT_NE(wrapped.find("(" + std::string(45, 'm') + ") Tj  20 -20 Td (" + std::string(23, 'm') +
                           ") Tj  -20 -20 Td (Suite) Tj  ET"),
              std::string::npos);
    EXPECT_NE(wrapped.find("/Kids [3 0 R] /Count 1"), std::string::npos);

    // The labels are not line numbers: six lines are already written, so "Ligne 9" is the seventh
    // on the page and "Ligne 41" the thirty-ninth.
    for (int i = 9; i <= 41; ++i)
        rows.push_back(L"Ligne " + std::to_wstring(i));
    rows.push_back(std::wstring(68, L'm'));
    const std::string file = BilanPdfBytes(rows);
    // 3 heading lines, 2 + 1 lines, 33 lines: the next row's first part is the fortieth line, its second part
    // starts the second page, indented.
    EXPECT_NE(file.find("/Kids [3 0 R 6 0 R] /Count 2"), std::string::npos);
    // The second page adds two objects after the five fixed ones, 6 for the page and 7 for its
    // content, so the numbers of the first page and of the font do not move.
    EXPECT_NE(file.find("/Contents 7 0 R"), std::string::npos);
    EXPECT_NE(file.find("(Ligne 41) Tj  0 -20 Td (" + std::string(45, 'm') + ") Tj  ET"), std::string::npos);
    // A new page starts with a fresh position, so the indentation has to be part of its first
    // move: 50 + 20 gives 70, at the same height of 795 as the first page.
    EXPECT_NE(file.find("stream\nBT /F1 13 Tf 70 795 Td (" + std::string(23, 'm') + ") Tj  ET\nendstream"),
              std::string::npos);
    // Seven objects and the free entry 0 make 8, and the trailer's /Size has to give the same
    // number.
    EXPECT_NE(file.find("xref\n0 8\n"), std::string::npos);
    EXPECT_NE(file.find("<< /Size 8 /Root 1 0 R >>"), std::string::npos);
}

TEST(BilanPdf, SavedFileHasTheHeadingOfThisPcAndNow) {
    test::ScratchFolder folder(L"bilan-now");
    // The name in the heading comes from this environment variable, so setting it makes the line
    // predictable. Its accents show that the name is cleaned like the other text.
    test::ScopedVariable name(L"COMPUTERNAME", L"PC-Réparé");
    const std::wstring path = folder / L"Bilan_Orvane.pdf";
    // The save reads the clock itself, so the test takes the time on both sides of it. If the
    // minute turns in between, the heading may carry either date, and the check at the end accepts
    // both.
    const core::Instant before = core::Now();
    SaveOrvaneBilanPDF(path, {L"Destination : E:\\Sauvegarde Tools Orvane\\PC-Réparé", L""});
    const core::Instant after = core::Now();
    const std::string file = core::ReadWholeFile(path);
    // The two rows passed in follow the three heading lines that the save adds itself, which makes
    // five.
    ExpectConsistentStructure(file, 5);
    const std::string rows = "(Ordinateur : PC-Repare) Tj  0 -20 Td (Destination : E:\\\\Sauvegarde Tools "
                             "Orvane\\\\PC-Repare) Tj  0 -20 Td () Tj  ET";
    EXPECT_NE(file.find(rows), std::string::npos);
    const std::string dateBefore = core::WideToUtf8(BilanHeading(before, L"")[1]);
    const std::string dateAfter = core::WideToUtf8(BilanHeading(after, L"")[1]);
    EXPECT_TRUE(file.find("(" + dateBefore + ")") != std::string::npos ||
                file.find("(" + dateAfter + ")") != std::string::npos);
}

TEST(BilanPdf, ReplacesAnExistingFileWhole) {
    test::ScratchFolder folder(L"bilan-replace");
    const std::wstring path = folder / L"rapport.pdf";
    // The old content is far longer than the new report. If the file were only overwritten from
    // its start, thousands of "x" would remain after the trailer, and the check of the last six
    // bytes would fail.
    core::WriteWholeFile(path, std::string(100000, 'x'));
    SaveOrvaneBilanPDF(path, {L"court"});
    const std::string file = core::ReadWholeFile(path);
    ExpectConsistentStructure(file, 4);
    EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
}

TEST(BilanPdf, UnwritableTargetsFailWithTheSystemMessageAndLeaveNothing) {
    test::ScratchFolder folder(L"bilan-fail");
    const std::wstring missing = folder / L"absent\\rapport.pdf";
    const std::wstring readOnly = folder / L"lecture-seule.pdf";
    core::WriteWholeFile(readOnly, "ancien rapport");
    // The attribute is set after the content is written, since it blocks writing. It is taken off
    // again at the end of the test because Windows refuses to delete a read-only file.
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring aFolder = folder / L"dossier.pdf";
    core::CreateDirectories(aFolder);
    const std::wstring held = folder / L"ouvert.pdf";
    core::WriteWholeFile(held, "rapport ouvert");
    // A share mode of 0 refuses every other opening while this handle lives, which is what
    // produces the sharing violation below.
    core::UniqueHandle holder(
        ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);

    // Each target fails for a reason of its own, and the code listed is the one Windows gives for
    // it. A folder standing at the path is reported as access denied, just like a read-only file.
    const std::pair<std::wstring, DWORD> cases[] = {
        {missing, ERROR_PATH_NOT_FOUND},
        {readOnly, ERROR_ACCESS_DENIED},
        {aFolder, ERROR_ACCESS_DENIED},
        {held, ERROR_SHARING_VIOLATION},
    };
    for (const auto& [path, code] : cases) {
        try {
            SaveOrvaneBilanPDF(path, {L"ligne"});
            // This failure does not end the test, so one target that is written by mistake does
            // not hide the results of the others.
            ADD_FAILURE() << "no failure for " << core::WideToUtf8(path);
        } catch (const core::Error& error) {
            // The whole message is compared, so the verb, the path and the system's text for the
            // code must all reach the user.
            EXPECT_EQ(error.message(), core::FileErrorText(L"écrire", path, code));
        }
    }
    // The missing parent folder is not created on the way, and the three checks after this one
    // show that what already stood at each path is unchanged.
    EXPECT_FALSE(core::PathExists(folder / L"absent"));
    EXPECT_EQ(core::ReadWholeFile(readOnly), "ancien rapport");
    EXPECT_TRUE(core::IsDirectory(aFolder));
    // The handle must be closed before the read that follows, because its share mode would refuse
    // that opening as well.
    holder.reset();
    EXPECT_EQ(core::ReadWholeFile(held), "rapport ouvert");
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
