// The driver worker (modes Backup and Restore): exports every driver package added to the
// driver store into a new Drivers folder, or offers the drivers of such a folder to Windows,
// with the system's pnputil.exe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/timestamps.h"
#include "core/held_folder.h"
#include "core/write_target.h"
#include "destination/folder_name.h"

namespace orvane::destination {

inline constexpr wchar_t kDriverInfoFileName[] = L"_Informations_PC.txt";
// The private folder pnputil exports into, in the worker's TEMP: this prefix and a GUID's digits.
inline constexpr wchar_t kDriverExportFolderPrefix[] = L"Orvane_Pilotes_";
inline constexpr wchar_t kDriverTargetNotAllowed[] =
    L"Le dossier des pilotes doit se trouver dans un répertoire Orvane autorisé.";

// What the worker takes from outside: the roots a target must lie in, and where the system
// says a folder really is. Tests pass roots of their own scratch tree and a fake answer.
struct DriverWorkerEnvironment {
    std::vector<std::wstring> allowedRoots = AllowedBackupRoots();
    core::FinalPathQuery finalPath = core::SystemFinalPath;
    // How export folders left by killed workers are told (tests: Wine keeps no access list).
    core::PrivateFolderCheck isPrivate = core::HasPrivateAccessList;
};

// The information file written beside an export: UTF-8 with a byte-order mark, seven
// lines ended by CR LF.
std::string DriverInfoFileBytes(const std::wstring& computer, const std::wstring& model,
                                const std::wstring& system, const core::Instant& now, int64_t infCount);

// The log of pnputil's run: its merged output as text, UTF-8 with a byte-order mark,
// ending with a line break.
std::string ToolLogBytes(std::string_view toolOutput);

// Runs the worker for -Action Backup or Restore; returns the process exit code. A target
// outside the allowed roots is refused before any tool runs; a backup checks that the folder
// it exports into is where its path says (no junction or link redirects it) before creating
// it and again before the export.
int InvokeDriverWorker(const core::WorkerRequest& parameters);

// The same worker with the given environment.
int RunDriverWorker(const core::WorkerRequest& parameters, const DriverWorkerEnvironment& environment);

} // namespace orvane::destination
