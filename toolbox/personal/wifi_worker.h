// The Wi-Fi profiles worker (modes WiFiBackup and WiFiRestore): every Wi-Fi profile of the PC,
// keys included, exported with netsh.exe into one encrypted archive, or every profile of such an
// archive added back to Windows. Plain profiles exist only in a private work folder under the
// user's %TEMP%, removed when the worker ends; a folder that a killed worker left behind is
// removed by the next Wi-Fi run (each live worker holds a lock file in its folder that is
// deleted with its handle, so a folder without a held lock belongs to no running worker).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/write_target.h"
#include "destination/catalogue.h"

namespace orvane::personal {

inline constexpr std::wstring_view kWifiCategory = destination::CatalogueEntry(L"WiFi").folder;
inline constexpr wchar_t kWifiArchiveName[] = L"Tous-les-reseaux.orvwifi";
inline constexpr wchar_t kWifiWorkPrefix[] = L"Orvane_WiFi_";
inline constexpr wchar_t kWifiWorkLock[] = L".orvane-wifi.lock";

// What the worker takes from outside; tests replace the administrator test, the tool and the
// answer to where a folder really is.
struct WifiWorkerSystem {
    std::function<bool()> isAdmin;
    std::wstring netsh;      // full path of netsh.exe
    std::wstring tempFolder; // where the private work folder is made
    core::FinalPathQuery finalPath = core::SystemFinalPath;
};

// The real system: the administrator test, netsh.exe of the system folder, the user's %TEMP%.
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

// True for "Orvane_WiFi_" followed by 32 lower-case hexadecimal digits.
bool IsWifiWorkFolderName(std::wstring_view name) noexcept;

// True when the name ends with ".xml", letter case ignored.
bool HasXmlExtension(std::wstring_view name) noexcept;

std::wstring WifiBackupMessage(size_t count, std::wstring_view archive);
std::wstring WifiRestoreMessage(size_t count, size_t total);
std::wstring WifiReceiptNotice(size_t count);

// Removes every private work folder directly in `tempFolder` whose worker is gone: named as a
// work folder, a real folder (not a link), its lock file not held. Never throws.
void RemoveAbandonedWifiFolders(const std::wstring& tempFolder) noexcept;

} // namespace orvane::personal
