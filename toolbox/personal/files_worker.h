// Invoke-FilesCopyWorker (modes FilesBackup and FilesRestore): the user's personal folders
// copied into the PC folder of the backup, or back, file by file through temporary names,
// with progress, stop requests, the printers step, receipts and the result record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/log_file.h"
#include "core/parameters.h"
#include "core/user_rights.h"
#include "core/write_target.h"
#include "personal/folder_choices.h"

namespace orvane::personal {

// The printers step (Invoke-OrvanePrintBrm): direction (true on restore), PC folder, the run's
// log. A normal return means the configuration was exported or imported; a failure throws
// with a message for the user. The step runs with the worker's own rights; the rest of the
// run with its user's (core/user_rights.h).
using PrinterStep = std::function<void(bool restoring, const std::wstring& pcFolder, core::LogFile& log)>;

// What the worker takes from outside its own text. The toolbox passes the real printers step;
// the defaults are the real user folders, the allowed roots of the backup tree and the
// system's answer to where a folder really is, and the rights this worker process works with.
// Tests pass a fake printers step, and may pass folders and roots of their own scratch tree, a
// fake answer (Wine makes no junction) and rights established from tokens of their choice.
struct FilesCopyEnvironment {
    PrinterStep printers;
    std::function<UserFolders()> userFolders;
    std::vector<std::wstring> allowedRoots;
    core::FinalPathQuery finalPath;
    const core::UserRights* rights;

    explicit FilesCopyEnvironment(PrinterStep printerStep);
};

// Runs the worker: writes the result record and returns the exit code (0 on success, 1 on
// failure). Never throws.
int InvokeFilesCopyWorker(const core::WorkerRequest& parameters,
                          const FilesCopyEnvironment& environment) noexcept;

} // namespace orvane::personal
