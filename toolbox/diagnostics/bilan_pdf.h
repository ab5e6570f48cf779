// The report PDF writer: one A4 page of plain text lines in Helvetica 13 pt, written byte by
// byte (no PDF library) as a minimal PDF 1.4 file with its cross-reference table. The whole
// file is ASCII: accents are taken off and any other character becomes "?".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/timestamps.h"

namespace orvane::diagnostics {

// One line as it is written inside the page's literal string: decomposed (form D), its
// non-spacing marks removed, every UTF-16 unit outside 0x20..0x7E turned into "?" (a character
// outside the BMP becomes "??"), then "\" doubled and "(" and ")" escaped.
std::string CleanPdfLine(std::wstring_view line);

// The three heading lines: the title, "Date : yyyy-MM-dd HH:mm" (local time) and
// "Ordinateur : {computer name}".
std::vector<std::wstring> BilanHeading(const core::Instant& now, std::wstring_view computerName);

// The bytes of the whole file for these page lines (heading included), in order.
std::string BilanPdfBytes(const std::vector<std::wstring>& pageLines);

// Creates or replaces `path` with the report: the heading (now, COMPUTERNAME) then `rows`,
// an empty row being an empty line. One write; a failure throws core::Error with the system's
// message ("écrire {path} : ...") and leaves no partial file.
void SaveOrvaneBilanPDF(const std::wstring& path, const std::vector<std::wstring>& rows);

} // namespace orvane::diagnostics
