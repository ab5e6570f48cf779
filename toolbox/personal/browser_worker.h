// The worker modes BrowserBackup and BrowserRestore: the Bookmarks file of each browser
// profile copied into the backup tree's "Navigateurs" folder (checked by SHA-256, moved into
// place in one step, a receipt per browser) and back (a safety copy of the current favourites
// first, refused while the browser runs).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/parameters.h"

namespace orvane::personal {

// What the worker asks of the PC.
struct BrowserEnvironment {
    // The user's local application data folder, where the browsers keep their profiles.
    std::wstring localAppData;
    // True when a process of that name (without ".exe") runs on the PC, for any user.
    std::function<bool(std::wstring_view processName)> isRunning;
    // The stamp of a safety copy: the local time as yyyyMMdd-HHmmss.
    std::function<std::wstring()> stamp;
};

// The PC's own: %LOCALAPPDATA%, the system's process list, the clock. Throws core::Error when
// the system gives no local application data folder.
BrowserEnvironment SystemBrowserEnvironment();

// True when any process on the PC has this name (file name without ".exe", letter case
// ignored). Throws core::Error when the process list cannot be read.
bool IsProcessRunning(std::wstring_view processName);

// Invoke-OrvaneBrowserWorker: -Target the PC folder, -Selections the browsers, -LogPath,
// -ResultPath, -StopPath. Writes the result record (Success, Action, Message, Count, Target,
// Log), the log's one line, and returns the exit code, 0 or 1.
int InvokeOrvaneBrowserWorker(const core::WorkerRequest& parameters);

// The same worker with the environment the run asks for once it has checked its target (tests).
int RunBrowserWorker(const core::WorkerRequest& parameters,
                     const std::function<BrowserEnvironment()>& makeEnvironment);

} // namespace orvane::personal
