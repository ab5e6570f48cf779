#include "maintenance/printer_worker.h"

#include <string>

#include "core/error.h"
#include "core/modes.h"
#include "core/records.h"
#include "core/text.h"
#include "core/worker.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis pour les imprimantes.";
constexpr wchar_t kDoneMessage[] =
    L"Opération imprimantes terminée. Vérifie les pilotes et les fonctions scanner.";

} // namespace

int InvokeOrvanePrinterWorker(const core::Parameters& parameters) {
    return RunPrinterWorker(parameters, SystemPrintBrm());
}

int RunPrinterWorker(const core::Parameters& parameters, const PrintBrmSystem& system) {
    core::Record start;
    start["Action"] = core::WideToUtf8(core::ModeName(parameters.action));
    start["Target"] = core::WideToUtf8(parameters.target);
    start["Log"] = core::WideToUtf8(parameters.logPath);
    return core::RunWorker(parameters, start, [&](const core::Parameters& p, core::Record& record) {
        bool success = false;
        std::wstring message;
        try {
            if (!system.isAdmin()) throw core::Error(kNoAdminMessage);
            InvokeOrvanePrintBrm(p.action == core::Mode::PrintRestore, p.target, p.logPath, system);
            success = true;
            message = kDoneMessage;
        } catch (...) {
            message = core::CurrentExceptionMessage();
        }
        try {
            AppendLogLine(p.logPath, ResultLine(message));
        } catch (...) {
        }
        record["Success"] = success;
        record["Message"] = core::WideToUtf8(message);
    });
}

} // namespace orvane::maintenance
