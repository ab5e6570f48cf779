// The printer configuration, exported and imported with the system's printer migration tool
// (PrintBrm.exe), kept as one archive in the PC folder's "Imprimantes" folder.
#pragma once

#include <string>

#include "core/parameters.h"

namespace orvane::printers {

// Invoke-OrvanePrintBrm: backs up (restoring false) or restores the printer configuration
// of this PC into or from `pcFolder`. Needs administrator rights. Appends its lines to
// `logPath` when that is not blank. Throws core::Error with the user's message on failure.
void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, const std::wstring& logPath);

} // namespace orvane::printers
