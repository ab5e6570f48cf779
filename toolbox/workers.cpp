/*
 * Maps a worker mode to the function that runs it, through one constexpr table of mode and
 * function pairs. FindWorker hands back a pointer and runs nothing itself; the caller passes the
 * request to it. Paired modes such as Backup and Restore share one function, which has only the
 * request to tell them apart. A compile-time check compares the table with core::kModeTable, so a
 * mode added there without a row here stops the build.
 */
#include "workers.h"

#include <utility>

#include "destination/driver_worker.h"
#include "personal/browser_worker.h"
#include "diagnostics/network_test_worker.h"
#include "diagnostics/network_worker.h"
#include "diagnostics/pc_summary_worker.h"
#include "diagnostics/system_status_worker.h"
#include "personal/files_worker.h"
#include "maintenance/bitlocker_status.h"
#include "maintenance/cleanup_worker.h"
#include "maintenance/print_brm.h"
#include "maintenance/printer_worker.h"
#include "maintenance/repair_worker.h"
#include "maintenance/restore_point_worker.h"
#include "personal/wifi_worker.h"

namespace orvane {

namespace {

// Adapts the files worker to the WorkerEntry signature by supplying the printer step as a
// callback, so the call into maintenance is made here.
int FilesCopyWorker(const core::WorkerRequest& parameters) {
    return personal::InvokeFilesCopyWorker(
        parameters, personal::FilesCopyEnvironment(
                        [&parameters](bool restoring, const std::wstring& pcFolder, core::LogFile& log) {
                            // The callback's arguments carry no stop path, so it is taken from the
                            // request, captured by reference; the callback must therefore not
                            // outlive this call.
                            maintenance::InvokeOrvanePrintBrm(restoring, pcFolder, log, parameters.stopPath);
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
    {core::Mode::Cleanup, maintenance::InvokeCleanupWorker},
    {core::Mode::Analyze, maintenance::InvokeRepairWorker},
    {core::Mode::Repair, maintenance::InvokeRepairWorker},
    {core::Mode::RestorePoint, maintenance::InvokeRestorePointWorker},
    {core::Mode::BitLockerStatus, maintenance::InvokeOrvaneBitLockerStatusWorker},
    {core::Mode::WiFiBackup, personal::InvokeWiFiWorker},
    {core::Mode::WiFiRestore, personal::InvokeWiFiWorker},
    {core::Mode::Network, diagnostics::InvokeNetworkWorker},
    {core::Mode::PCSummary, diagnostics::InvokePCSummaryWorker},
    {core::Mode::SystemStatus, diagnostics::InvokeSystemStatusWorker},
    {core::Mode::NetworkTest, diagnostics::InvokeNetworkTestWorker},
};

// Every kind of the mode table but the window has its worker here, checked as the table is built.
constexpr bool EveryKindHasItsWorker() {
    for (const core::ModeInfo& info : core::kModeTable) {
        if (info.mode == core::Mode::GUI) continue;
        bool found = false;
        // A row whose function is null counts as missing. Duplicate rows for a mode pass
        // unnoticed.
        for (const auto& [mode, entry] : kWorkers)
            found = found || (mode == info.mode && entry != nullptr);
        if (!found) return false;
    }
    return true;
}
static_assert(EveryKindHasItsWorker(), "a worker mode of core/modes.h has no worker in this table");

} // namespace

WorkerEntry FindWorker(core::Mode mode) noexcept {
    // The first matching row wins, so a second row for the same mode would never be reached.
    for (const auto& [entryMode, entry] : kWorkers)
        if (entryMode == mode) return entry;
    // Reached for Mode::GUI, which has no row, and for values outside the table; callers must test
    // for null before calling.
    return nullptr;
}

} // namespace orvane
