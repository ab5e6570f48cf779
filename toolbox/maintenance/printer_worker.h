// The worker modes PrintBackup and PrintRestore: the printer step on its own, run from the
// command line (no card starts them; the files copy worker runs the same step inside its run).
#pragma once

#include "core/parameters.h"
#include "core/write_target.h"
#include "maintenance/print_brm.h"

namespace orvane::maintenance {

// Invoke-OrvanePrinterWorker: -Target is the PC folder, -LogPath the log. Writes the result
// record (Success, Action, Message, Target, Log) and returns the exit code, 0 or 1.
int InvokeOrvanePrinterWorker(const core::WorkerRequest& parameters);

// The same worker with the given system and answer to where a folder really is (tests).
int RunPrinterWorker(const core::WorkerRequest& parameters, const PrintBrmSystem& system,
                     const core::FinalPathQuery& finalPath = core::SystemFinalPath);

} // namespace orvane::maintenance
