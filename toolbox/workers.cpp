#include "workers.h"

#include <utility>

#include "destination/driver_worker.h"
#include "maintenance/printer_worker.h"

namespace orvane {

namespace {

// Each worker joins this table with the subsystem that builds it.
constexpr std::pair<core::Mode, WorkerEntry> kWorkers[] = {
    {core::Mode::Backup, destination::InvokeDriverWorker},
    {core::Mode::Restore, destination::InvokeDriverWorker},
    {core::Mode::PrintBackup, maintenance::InvokeOrvanePrinterWorker},
    {core::Mode::PrintRestore, maintenance::InvokeOrvanePrinterWorker},
};

} // namespace

WorkerEntry FindWorker(core::Mode mode) noexcept {
    for (const auto& [entryMode, entry] : kWorkers)
        if (entryMode == mode) return entry;
    return nullptr;
}

} // namespace orvane
