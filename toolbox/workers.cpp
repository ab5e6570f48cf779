#include "workers.h"

#include <utility>

#include "destination/driver_worker.h"
#include "personal/browser_worker.h"
#include "personal/files_worker.h"
#include "maintenance/print_brm.h"
#include "maintenance/printer_worker.h"
#include "personal/wifi_worker.h"

namespace orvane {

namespace {

int FilesCopyWorker(const core::Parameters& parameters) {
    return personal::InvokeFilesCopyWorker(
        parameters, personal::FilesCopyEnvironment(
                        [](bool restoring, const std::wstring& pcFolder, const std::wstring& logPath) {
                            maintenance::InvokeOrvanePrintBrm(restoring, pcFolder, logPath);
                        }));
}

// Each worker joins this table with the subsystem that builds it.
constexpr std::pair<core::Mode, WorkerEntry> kWorkers[] = {
    {core::Mode::Backup, destination::InvokeDriverWorker},
    {core::Mode::Restore, destination::InvokeDriverWorker},
    {core::Mode::PrintBackup, maintenance::InvokeOrvanePrinterWorker},
    {core::Mode::PrintRestore, maintenance::InvokeOrvanePrinterWorker},
    {core::Mode::FilesBackup, FilesCopyWorker},
    {core::Mode::FilesRestore, FilesCopyWorker},
    {core::Mode::BrowserBackup, personal::InvokeOrvaneBrowserWorker},
    {core::Mode::BrowserRestore, personal::InvokeOrvaneBrowserWorker},
    {core::Mode::WiFiBackup, personal::InvokeWiFiWorker},
    {core::Mode::WiFiRestore, personal::InvokeWiFiWorker},
};

} // namespace

WorkerEntry FindWorker(core::Mode mode) noexcept {
    for (const auto& [entryMode, entry] : kWorkers)
        if (entryMode == mode) return entry;
    return nullptr;
}

} // namespace orvane
