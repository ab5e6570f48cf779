#include "maintenance/printer_worker.h"

#include <string>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/modes.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/worker.h"
#include "core/write_target.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis pour les imprimantes.";
constexpr wchar_t kDoneMessage[] =
    L"Opération imprimantes terminée. Vérifie les pilotes et les fonctions scanner.";

} // namespace

int InvokeOrvanePrinterWorker(const core::WorkerRequest& parameters) {
    return RunPrinterWorker(parameters, SystemPrintBrm());
}

int RunPrinterWorker(const core::WorkerRequest& parameters, const PrintBrmSystem& system,
                     const core::FinalPathQuery& finalPath) {
    const core::Record start =
        core::WorkerStartRecord(parameters.action, parameters, core::StartKeys::ActionLogTarget);
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        bool success = false;
        std::wstring message;
        core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
        try {
            if (!system.isAdmin()) throw core::Error(kNoAdminMessage);
            // A backup writes the archive and the receipt into the PC folder: both folders must
            // be where their paths say before the step starts.
            if (p.action == core::Mode::PrintBackup && !core::IsBlank(p.target)) {
                core::CheckWriteTarget(core::JoinPath(p.target, kPrintersFolder), finalPath);
                core::CheckWriteTarget(core::JoinPath(p.target, core::kReceiptFolder), finalPath);
            }
            InvokeOrvanePrintBrm(p.action == core::Mode::PrintRestore, p.target, log, system, p.stopPath);
            success = true;
            message = kDoneMessage;
        } catch (...) {
            message = core::CurrentExceptionMessage();
        }
        log.TryLine(ResultLine(message));
        core::SetWorkerOutcome(record, success, message);
    });
}

} // namespace orvane::maintenance
