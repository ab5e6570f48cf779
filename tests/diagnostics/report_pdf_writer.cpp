// Writes one report with the toolbox's writer, for the checks by independent PDF readers:
//   report_pdf_writer <pdf path> <rows file>
// The rows file is a UTF-8 JSON array of strings. Exit code 0, or 1 with the error on stderr.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "diagnostics/bilan_pdf.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: report_pdf_writer <pdf> <rows.json>\n", stderr);
        return 2;
    }
    try {
        std::vector<std::wstring> rows;
        for (const auto& row : nlohmann::json::parse(orvane::core::ReadWholeFile(argv[2])))
            rows.push_back(orvane::core::Utf8ToWide(row.get<std::string>()));
        orvane::diagnostics::SaveOrvaneBilanPDF(argv[1], rows);
        return 0;
    } catch (const orvane::core::Error& error) {
        std::fputs((orvane::core::WideToUtf8(error.message()) + "\n").c_str(), stderr);
    } catch (const std::exception& error) {
        std::fputs((std::string(error.what()) + "\n").c_str(), stderr);
    }
    return 1;
}
