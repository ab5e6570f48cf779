// The worker modes PrintBackup and PrintRestore: the printer step on its own, run from the
// command line (no card starts them; the files copy worker runs the same step inside its run).
#pragma once

#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/write_target.h"
#include "maintenance/print_brm.h"

namespace orvane::maintenance {

// A target that is not a PC folder of the backup roots.
inline constexpr wchar_t kPrinterTargetNotAllowed[] =
    L"Le dossier PC doit se trouver dans un répertoire Orvane autorisé.";

// Invoke-OrvanePrinterWorker: -Target is the PC folder, -LogPath the log. A target that is not
// a PC folder of the backup roots (destination::AllowedBackupRoots) is refused before anything
// is made or read. Writes the result record (Success, Action, Message, Target, Log) and returns
// the exit code, 0 or 1.
int InvokeOrvanePrinterWorker(const core::WorkerRequest& parameters);

// The same worker with the given system, backup roots and answer to where a folder really is
// (tests).
int RunPrinterWorker(const core::WorkerRequest& parameters, const PrintBrmSystem& system,
                     const std::vector<std::wstring>& allowedRoots,
                     const core::FinalPathQuery& finalPath = core::SystemFinalPath);

} // namespace orvane::maintenance
