// The Wi-Fi profiles worker (modes WiFiBackup and WiFiRestore): every Wi-Fi profile of the PC,
// keys included, exported with netsh.exe into one encrypted archive, or every profile of such an
// archive added back to Windows. The worker takes as its PC folder only a place the Wi-Fi dialog
// offers, and makes and writes that user's folders with the user's rights. It reads the password
// file with the user's rights, and only from that user's temporary folder. Plain profiles exist
// only in a private work folder under {Windows}\Temp (never under a TEMP the user sets), made
// with a protected access list (read back where the volume keeps lists) and held by the worker
// (without delete sharing), removed by handle when the worker ends; a folder that a killed
// worker left behind is removed by the next Wi-Fi run (a live worker's folder cannot be opened
// for deletion, and a folder without the protected access list is not one of ours).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/held_folder.h"
#include "core/parameters.h"
#include "core/tool.h"
#include "core/user_rights.h"
#include "core/write_target.h"
#include "destination/catalogue.h"
#include "destination/folder_name.h"

namespace orvane::personal {

inline constexpr std::wstring_view kWifiCategory = destination::CatalogueEntry(L"WiFi").folder;
inline constexpr wchar_t kWifiArchiveName[] = L"Tous-les-reseaux.orvwifi";
inline constexpr wchar_t kWifiWorkPrefix[] = L"Orvane_WiFi_";

// A target that is none of the places the dialog offers.
inline constexpr wchar_t kWifiPlaceRefusedMessage[] =
    L"Emplacement Wi-Fi non autorisé : choisis un des emplacements proposés.";

// What the worker takes from outside; tests replace the administrator test, the tool, the
// user's places, the answer to where a folder really is and the private folders' checks.
struct WifiWorkerSystem {
    std::function<bool()> isAdmin;
    std::wstring netsh;             // full path of netsh.exe
    std::wstring tempFolder;        // the user's temporary folder, where the window writes the password file
    core::FinalPathQuery finalPath; // empty: the system's answer
    // How a leftover work folder is told to be one of ours (Wine keeps no access list).
    core::PrivateFolderCheck isPrivateFolder = core::HasPrivateAccessList;
    std::wstring workBase = core::WindowsTempFolder(); // where the private work folder is made
    // How the work folder just made is checked before a profile is written into it.
    core::PrivateFolderCheck madePrivate = core::IsPrivateWhereKept;
    std::vector<std::wstring> allowedRoots = destination::AllowedBackupRoots();
    std::wstring desktop = {}; // the user's desktop; blank: no desktop place
    const core::UserRights* rights = &core::UserRights::OfThisWorker();
};

// The real system: the administrator test, netsh.exe of the system folder, the temporary folder
// and the desktop of the worker's user (found through that user's token).
WifiWorkerSystem SystemWifiWorker();

// Invoke-WiFiWorker: writes the result record and returns the exit code, 0 or 1.
int InvokeWiFiWorker(const core::WorkerRequest& parameters);
int RunWifiWorker(const core::WorkerRequest& parameters, const WifiWorkerSystem& system);

// ---- plain decisions --------------------------------------------------------------------------

// {pcFolder}\WiFi\Tous-les-reseaux.orvwifi
std::wstring WifiArchivePath(std::wstring_view pcFolder);

// wlan export profile folder={folder} key=clear / wlan add profile filename={file} user=all
std::vector<std::wstring> WifiExportArguments(std::wstring_view xmlFolder);
std::vector<std::wstring> WifiImportArguments(std::wstring_view xmlFile);

// The tool's output lines joined with single spaces (a final line break ends the last line).
std::wstring JoinedOutputLines(std::wstring_view output);

// True when the name ends with ".xml", letter case ignored.
bool HasXmlExtension(std::wstring_view name) noexcept;

std::wstring WifiBackupMessage(size_t count, std::wstring_view archive);
std::wstring WifiRestoreMessage(size_t count, size_t total);
std::wstring WifiReceiptNotice(size_t count);

// Removes every private work folder directly in `workBase` whose worker is gone: named as a
// work folder, a real folder (not a link) with the private access list, held by no worker.
// Never throws.
void RemoveAbandonedWifiFolders(const std::wstring& workBase, const core::PrivateFolderCheck& isPrivate =
                                                                  core::HasPrivateAccessList) noexcept;

} // namespace orvane::personal
