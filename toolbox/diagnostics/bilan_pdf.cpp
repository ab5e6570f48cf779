#include "diagnostics/bilan_pdf.h"

#include <windows.h>

#include <array>
#include <cstdio>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::diagnostics {

namespace {

constexpr wchar_t kTitle[] = L"ORVANE - BILAN & SAUVEGARDES";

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

std::string CleanPdfLine(std::wstring_view line) {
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
        if (c < 0x20 || c > 0x7E) {
            out += '?';
        } else if (c == L'\\' || c == L'(' || c == L')') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::vector<std::wstring> BilanHeading(const core::Instant& now, std::wstring_view computerName) {
    // yyyy-MM-dd HH:mm:ss cut to the minute.
    const std::wstring date = core::ReadableLocal(now).substr(0, 16);
    return {kTitle, L"Date : " + date, L"Ordinateur : " + std::wstring(computerName)};
}

std::string BilanPdfBytes(const std::vector<std::wstring>& pageLines) {
    std::string stream = "BT /F1 13 Tf 50 795 Td ";
    for (size_t i = 0; i < pageLines.size(); ++i) {
        if (i > 0) stream += " 0 -20 Td ";
        stream += "(" + CleanPdfLine(pageLines[i]) + ") Tj ";
    }
    stream += " ET";

    const std::array<std::string, 5> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
    };

    std::string file = "%PDF-1.4\n";
    std::array<size_t, 5> offsets{};
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets[i] = file.size();
        file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    file += "xref\n0 6\n0000000000 65535 f \n";
    for (const size_t offset : offsets)
        file += Offset10(offset) + " 00000 n \n";
    file += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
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
