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
#include "destination/folder_name.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis pour les imprimantes.";
constexpr wchar_t kDoneMessage[] =
    L"Opération imprimantes terminée. Vérifie les pilotes et les fonctions scanner.";

} // namespace

int InvokeOrvanePrinterWorker(const core::WorkerRequest& parameters) {
    return RunPrinterWorker(parameters, SystemPrintBrm(), destination::AllowedBackupRoots());
}

int RunPrinterWorker(const core::WorkerRequest& parameters, const PrintBrmSystem& system,
                     const std::vector<std::wstring>& allowedRoots, const core::FinalPathQuery& finalPath) {
    const core::Record start =
        core::WorkerStartRecord(parameters.action, parameters, core::StartKeys::ActionLogTarget);
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        bool success = false;
        std::wstring message;
        core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
        try {
            if (!system.isAdmin()) throw core::Error(kNoAdminMessage);
            // The step's own message answers a blank target; any other must be a PC folder of
            // the backup roots, and the step works on its absolute form.
            std::wstring target = p.target;
            if (!core::IsBlank(target)) {
                if (!destination::IsPcFolderOfRoots(target, allowedRoots))
                    throw core::Error(kPrinterTargetNotAllowed);
                target = destination::AbsoluteFolder(target);
            }
            // A backup writes the archive and the receipt into the PC folder: both folders must
            // be where their paths say before the step starts.
            if (p.action == core::Mode::PrintBackup && !core::IsBlank(target)) {
                core::CheckWriteTarget(core::JoinPath(target, kPrintersFolder), finalPath);
                core::CheckWriteTarget(core::JoinPath(target, core::kReceiptFolder), finalPath);
            }
            InvokeOrvanePrintBrm(p.action == core::Mode::PrintRestore, target, log, system, p.stopPath);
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
