// Invoke-FilesCopyWorker (modes FilesBackup and FilesRestore): the user's personal folders
// copied into the PC folder of the backup, or back, file by file through temporary names,
// with progress, stop requests, the printers step, receipts and the result record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/write_target.h"
#include "personal/folder_choices.h"

namespace orvane::personal {

// The printers step (Invoke-OrvanePrintBrm): direction (true on restore), PC folder, log path.
// A normal return means the configuration was exported or imported; a failure throws with a
// message for the user.
using PrinterStep =
    std::function<void(bool restoring, const std::wstring& pcFolder, const std::wstring& logPath)>;

// What the worker takes from outside its own text. The toolbox passes the real printers step;
// the defaults are the real user folders, the allowed roots of the backup tree and the
// system's answer to where a folder really is. Tests pass a fake printers step, and may pass
// folders and roots of their own scratch tree and a fake answer (Wine makes no junction).
struct FilesCopyEnvironment {
    PrinterStep printers;
    std::function<UserFolders()> userFolders;
    std::vector<std::wstring> allowedRoots;
    core::FinalPathQuery finalPath;

    explicit FilesCopyEnvironment(PrinterStep printerStep);
};

// Runs the worker: writes the result record and returns the exit code (0 on success, 1 on
// failure). Never throws.
int InvokeFilesCopyWorker(const core::WorkerRequest& parameters,
                          const FilesCopyEnvironment& environment) noexcept;

} // namespace orvane::personal
