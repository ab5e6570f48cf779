// The report PDF writer: A4 pages of plain text lines in Helvetica 13 pt, written byte by byte
// (no PDF library) as a minimal PDF 1.4 file with its cross-reference table. The whole file is
// ASCII: accents are taken off and any other character becomes "?". A row wider than the text
// area continues on the next line, indented; forty lines fill a page, and the next one starts
// another. A report of at most forty lines that all fit is one page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/timestamps.h"

namespace orvane::diagnostics {

// The characters a line shows: decomposed (form D), its non-spacing marks removed, every UTF-16
// unit outside 0x20..0x7E turned into "?" (a character outside the BMP becomes "??").
std::string PdfGlyphs(std::wstring_view line);

// Those characters inside a literal string: "\" doubled, "(" and ")" escaped.
std::string EscapePdfString(std::string_view glyphs);

// One line as it is written inside the page's literal string: EscapePdfString(PdfGlyphs(line)).
std::string CleanPdfLine(std::wstring_view line);

// The width of those characters in Helvetica, in thousandths of the font size (the font's
// standard widths).
int HelveticaWidth(std::string_view glyphs) noexcept;

// A line of the page: the characters it shows, and whether it continues the row above (it is
// then indented by 20 points).
struct PdfLine {
    std::string glyphs;
    bool continued = false;

    bool operator==(const PdfLine&) const = default;
};

// The page lines of one row's characters. The text area runs from x = 50 to 50 points before the
// page's right edge (x = 545), at 13 points; a continued line starts at x = 70. A row that fits
// is one line; otherwise it breaks at the last blank that leaves a line that fits (that blank is
// not shown), or, with no such blank, cuts the word at the margin.
std::vector<PdfLine> WrapPdfRow(std::string_view glyphs);

// The three heading lines: the title, "Date : yyyy-MM-dd HH:mm" (local time) and
// "Ordinateur : {computer name}".
std::vector<std::wstring> BilanHeading(const core::Instant& now, std::wstring_view computerName);

// The bytes of the whole file for these rows (heading included), in order.
std::string BilanPdfBytes(const std::vector<std::wstring>& pageLines);

// Creates or replaces `path` with the report: the heading (now, COMPUTERNAME) then `rows`,
// an empty row being an empty line. One write; a failure throws core::Error with the system's
// message ("écrire {path} : ...") and leaves no partial file.
void SaveOrvaneBilanPDF(const std::wstring& path, const std::vector<std::wstring>& rows);

} // namespace orvane::diagnostics
