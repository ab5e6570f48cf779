#include "diagnostics/bilan_pdf.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::diagnostics {

namespace {

constexpr wchar_t kTitle[] = L"ORVANE - BILAN & SAUVEGARDES";

// The page's text geometry, in points: lines start at x = 50 (70 when they continue a row) and
// end by x = 545, 50 points before the right edge; 13-point text; the first baseline at y = 795
// and then one every 20 points, the fortieth at y = 15.
constexpr int kLeft = 50, kIndent = 20, kContinuedLeft = kLeft + kIndent, kTextRight = 545, kFontSize = 13;
constexpr size_t kLinesPerPage = 40;

// Helvetica's standard widths of the characters 0x20 to 0x7E in the font's standard encoding
// (0x27 is quoteright, 0x60 quoteleft), in thousandths of the font size.
constexpr std::array<short, 95> kHelveticaWidths = {
    278,  278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278, // space to /
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // @ to O
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // P to _
    222,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // ` to o
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,      // p to ~
};

bool IsHighSurrogate(wchar_t c) noexcept {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c) noexcept {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Form D of well-formed text. The system's normaliser refuses the whole text when it holds an
// unpaired surrogate, so the text is normalised run by run between such units, which are kept
// as they are (each becomes one "?" later).
std::wstring DecomposeRun(std::wstring_view run) {
    if (run.empty()) return {};
    const int length = static_cast<int>(run.size());
    int capacity = ::NormalizeString(NormalizationD, run.data(), length, nullptr, 0);
    for (int attempt = 0; attempt < 8 && capacity > 0; ++attempt) {
        std::wstring out(static_cast<size_t>(capacity), L'\0');
        const int written = ::NormalizeString(NormalizationD, run.data(), length, out.data(), capacity);
        if (written > 0) {
            out.resize(static_cast<size_t>(written));
            return out;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        capacity = -written > capacity ? -written : capacity * 2;
    }
    return std::wstring(run); // not normalisable: the characters are judged as they are
}

std::wstring Decompose(std::wstring_view text) {
    std::wstring out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool pairStart = IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
        if (pairStart) {
            ++i;
            continue;
        }
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            out += DecomposeRun(text.substr(start, i - start));
            out += c;
            start = i + 1;
        }
    }
    out += DecomposeRun(text.substr(start));
    return out;
}

std::string Offset10(size_t offset) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010zu", offset);
    return digits;
}

} // namespace

std::string PdfGlyphs(std::wstring_view line) {
    const std::wstring decomposed = Decompose(line);
    std::vector<WORD> types(decomposed.size() + 1, 0);
    if (!decomposed.empty() &&
        !::GetStringTypeW(CT_CTYPE3, decomposed.data(), static_cast<int>(decomposed.size()), types.data()))
        types.assign(types.size(), 0);
    std::string out;
    out.reserve(decomposed.size());
    for (size_t i = 0; i < decomposed.size(); ++i) {
        const wchar_t c = decomposed[i];
        if ((types[i] & C3_NONSPACING) && !IsHighSurrogate(c) && !IsLowSurrogate(c)) continue;
        out += c < 0x20 || c > 0x7E ? '?' : static_cast<char>(c);
    }
    return out;
}

std::string EscapePdfString(std::string_view glyphs) {
    std::string out;
    out.reserve(glyphs.size());
    for (const char c : glyphs) {
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out;
}

std::string CleanPdfLine(std::wstring_view line) {
    return EscapePdfString(PdfGlyphs(line));
}

int HelveticaWidth(std::string_view glyphs) noexcept {
    int width = 0;
    for (const char c : glyphs)
        width += c >= 0x20 && c <= 0x7E ? kHelveticaWidths[static_cast<size_t>(c - 0x20)] : 0;
    return width;
}

std::vector<PdfLine> WrapPdfRow(std::string_view glyphs) {
    std::vector<PdfLine> lines;
    bool continued = false;
    for (;;) {
        // Widths in thousandths of the font size against the room in thousandths of a point.
        const int room = (kTextRight - (continued ? kContinuedLeft : kLeft)) * 1000;
        if (HelveticaWidth(glyphs) * kFontSize <= room) {
            lines.push_back({std::string(glyphs), continued});
            return lines;
        }
        // The longest start that fits (one character always does), then the last blank within it
        // or just after it.
        size_t fits = 0;
        for (int width = 0; fits < glyphs.size(); ++fits) {
            width += HelveticaWidth(glyphs.substr(fits, 1));
            if (width * kFontSize > room) break;
        }
        fits = fits == 0 ? 1 : fits;
        const size_t blank = glyphs.substr(0, fits + 1).find_last_of(' ');
        if (blank != std::string_view::npos && blank > 0) {
            lines.push_back({std::string(glyphs.substr(0, blank)), continued});
            glyphs.remove_prefix(blank + 1);
        } else {
            lines.push_back({std::string(glyphs.substr(0, fits)), continued});
            glyphs.remove_prefix(fits);
        }
        if (glyphs.empty()) return lines;
        continued = true;
    }
}

std::vector<std::wstring> BilanHeading(const core::Instant& now, std::wstring_view computerName) {
    // yyyy-MM-dd HH:mm:ss cut to the minute.
    const std::wstring date = core::ReadableLocal(now).substr(0, 16);
    return {kTitle, L"Date : " + date, L"Ordinateur : " + std::wstring(computerName)};
}

std::string BilanPdfBytes(const std::vector<std::wstring>& rows) {
    std::vector<PdfLine> lines;
    for (const std::wstring& row : rows) {
        std::vector<PdfLine> wrapped = WrapPdfRow(PdfGlyphs(row));
        lines.insert(lines.end(), std::make_move_iterator(wrapped.begin()),
                     std::make_move_iterator(wrapped.end()));
    }

    // One content stream per page of forty lines; a line 20 points below the one before, its
    // start moved by the indent it gains or loses.
    std::vector<std::string> streams;
    for (size_t first = 0; first < lines.size() || streams.empty(); first += kLinesPerPage) {
        const size_t end = std::min(lines.size(), first + kLinesPerPage);
        std::string stream = "BT /F1 13 Tf " +
                             std::to_string(first < end && lines[first].continued ? kContinuedLeft : kLeft) +
                             " 795 Td ";
        for (size_t i = first; i < end; ++i) {
            if (i > first) {
                const int shift = (lines[i].continued ? kIndent : 0) - (lines[i - 1].continued ? kIndent : 0);
                stream += " " + std::to_string(shift) + " -20 Td ";
            }
            stream += "(" + EscapePdfString(lines[i].glyphs) + ") Tj ";
        }
        streams.push_back(stream + " ET");
    }

    // Objects 1 to 5 are the catalogue, the page tree, the first page, the font and the first
    // page's content; each further page adds its page and its content.
    const auto pageObject = [](size_t page) { return page == 0 ? size_t{3} : 4 + 2 * page; };
    const auto contentObject = [](size_t page) { return page == 0 ? size_t{5} : 5 + 2 * page; };
    std::string kids;
    for (size_t page = 0; page < streams.size(); ++page)
        kids += (page > 0 ? " " : "") + std::to_string(pageObject(page)) + " 0 R";
    std::vector<std::string> bodies(3 + 2 * streams.size());
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(streams.size()) + " >>";
    bodies[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (size_t page = 0; page < streams.size(); ++page) {
        bodies[pageObject(page) - 1] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
            "/Contents " +
            std::to_string(contentObject(page)) + " 0 R >>";
        bodies[contentObject(page) - 1] = "<< /Length " + std::to_string(streams[page].size()) +
                                          " >>\nstream\n" + streams[page] + "\nendstream";
    }

    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets[i] = file.size();
        file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    const std::string size = std::to_string(bodies.size() + 1);
    file += "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets)
        file += Offset10(offset) + " 00000 n \n";
    file += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

void SaveOrvaneBilanPDF(const std::wstring& path, const std::vector<std::wstring>& rows) {
    std::vector<std::wstring> lines = BilanHeading(core::Now(), core::EnvironmentVariable(L"COMPUTERNAME"));
    lines.insert(lines.end(), rows.begin(), rows.end());
    const std::string bytes = BilanPdfBytes(lines);

    const std::wstring target = core::ExtendedLengthPath(core::FullPath(path));
    // A read-only report stays as it is, whatever the file system beneath enforces for the
    // account that runs the toolbox.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        core::ThrowFileError(L"écrire", path, ERROR_ACCESS_DENIED);
    core::UniqueHandle file(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) core::ThrowFileError(L"écrire", path, ::GetLastError());
    DWORD written = 0, error = ERROR_SUCCESS;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        error = ::GetLastError();
    else if (written != bytes.size())
        error = ERROR_HANDLE_DISK_FULL;
    if (!file.reset() && error == ERROR_SUCCESS) error = ::GetLastError();
    if (error == ERROR_SUCCESS) return;
    ::DeleteFileW(target.c_str());
    core::ThrowFileError(L"écrire", path, error);
}

} // namespace orvane::diagnostics
