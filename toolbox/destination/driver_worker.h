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
#include "core/tool.h"
#include "core/user_rights.h"
#include "core/write_target.h"
#include "destination/folder_name.h"

namespace orvane::destination {

inline constexpr wchar_t kDriverInfoFileName[] = L"_Informations_PC.txt";
inline constexpr wchar_t kDriversFolderName[] = L"Drivers";
// The private folder pnputil exports into, in {Windows}\Temp: this prefix and a GUID's digits.
inline constexpr wchar_t kDriverExportFolderPrefix[] = L"Orvane_Pilotes_";
inline constexpr wchar_t kDriverTargetNotAllowed[] =
    L"Le dossier des pilotes doit se trouver dans un répertoire Orvane autorisé.";

// What the worker takes from outside: the roots a backup's PC folder must lie in, where the
// system says a folder really is, where private folders are made and how they are told, and
// whose rights the user's folders are made with. Tests pass roots of their own scratch tree,
// a fake answer and a folder of their own.
struct DriverWorkerEnvironment {
    std::vector<std::wstring> allowedRoots = AllowedBackupRoots();
    core::FinalPathQuery finalPath = core::SystemFinalPath;
    // How export folders left by killed workers are told (tests: Wine keeps no access list).
    core::PrivateFolderCheck isPrivate = core::HasPrivateAccessList;
    std::wstring workBase = core::WindowsTempFolder();
    // How the export folder just made is checked before pnputil writes into it.
    core::PrivateFolderCheck madePrivate = core::IsPrivateWhereKept;
    const core::UserRights* rights = &core::UserRights::OfThisWorker();
};

// True when a backup may export into the target: the Drivers folder of a PC folder of the
// roots ({root}\{PC folder}\Drivers, letter case ignored).
bool IsDriverBackupTarget(std::wstring_view target, const std::vector<std::wstring>& roots);

// The information file written beside an export: UTF-8 with a byte-order mark, seven
// lines ended by CR LF.
std::string DriverInfoFileBytes(const std::wstring& computer, const std::wstring& model,
                                const std::wstring& system, const core::Instant& now, int64_t infCount);

// The log of pnputil's run: its merged output as text, UTF-8 with a byte-order mark,
// ending with a line break.
std::string ToolLogBytes(std::string_view toolOutput);

// Runs the worker for -Action Backup or Restore; returns the process exit code. A backup's
// target that is not the Drivers folder of a PC folder of the allowed roots is refused before
// anything is made; the PC folder and the Drivers folder are made with the user's rights, must
// be where their paths say (no junction or link redirects them), and are held from then on. A
// restore installs from any folder (pnputil only reads there).
int InvokeDriverWorker(const core::WorkerRequest& parameters);

// The same worker with the given environment.
int RunDriverWorker(const core::WorkerRequest& parameters, const DriverWorkerEnvironment& environment);

} // namespace orvane::destination
