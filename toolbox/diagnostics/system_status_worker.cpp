/*
 * Reads the disks' health, then the fixed volumes' space and the pending restart, into one record
 * handed to a callback after the disks and again at the end. Each reading has its own catch, so a
 * failed one becomes Unknown or an empty list and the next still runs. The worker entry supplies
 * the system's sources and a callback that saves the record to the result path.
 */
#include "diagnostics/system_status_worker.h"

#include <windows.h>

#include <chrono>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/wmi.h"
#include "diagnostics/registry_values.h"

namespace orvane::diagnostics {

std::vector<LogicalVolume> SystemFixedVolumes() {
    core::WmiConnection cimv2(L"ROOT\\CIMV2", core::WmiPrivacy::Default, std::chrono::milliseconds(7000));
    std::vector<LogicalVolume> volumes;
    // A missing Size stays an empty optional, while a missing FreeSpace counts as 0.
    for (const core::WmiObject& disk :
         cimv2.Query(L"SELECT DeviceID, Size, FreeSpace FROM Win32_LogicalDisk WHERE DriveType=3"))
        volumes.push_back({core::WmiText(disk.get(), L"DeviceID").value_or(L""),
                           core::WmiInteger(disk.get(), L"Size"),
                           core::WmiInteger(disk.get(), L"FreeSpace").value_or(0)});
    return volumes;
}

bool SystemRestartPending() {
    constexpr wchar_t kCbs[] =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
    constexpr wchar_t kUpdate[] =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
    constexpr wchar_t kSession[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    // For the first two markers the key's existence is enough; the third needs a value with at
    // least one entry.
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, kCbs)) return true;
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, kUpdate)) return true;
    const auto renames = RegistryMultiText(HKEY_LOCAL_MACHINE, kSession, L"PendingFileRenameOperations");
    return renames && !renames->empty();
}

void GatherSystemStatus(const SystemStatusSources& sources,
                        const std::function<void(const SystemStatusRecord&)>& write) {
    SystemStatusRecord record;
    try {
        if (!sources.disks) throw core::Error(L"Aucune source de disques");
        const std::vector<PhysicalDisk> disks = sources.disks->List();
        record.disks = DiskEntries(disks);
        record.disk = OverallDiskLevel(disks);
    } catch (...) {
        // DiskEntries may have filled the list before OverallDiskLevel threw, so both fields are
        // reset together.
        record.disk = DiskLevel::Unknown;
        record.disks.clear();
    }
    // Volumes and restart still hold their defaults here. If the callback throws, the exception
    // leaves this function and the later readings are skipped.
    write(record);
    try {
        record.volumes = VolumeEntries(sources.volumes());
    } catch (...) {
        record.volumes.clear();
    }
    try {
        record.reboot = sources.restartPending() ? RebootState::Yes : RebootState::No;
    } catch (...) {
        record.reboot = RebootState::Unknown;
    }
    write(record);
}

int RunSystemStatusWorker(const core::WorkerRequest& parameters, PhysicalDiskSource& disks) {
    try {
        SystemStatusSources sources{&disks, SystemFixedVolumes, SystemRestartPending};
        // Written twice: the window reads the record while the worker runs.
        GatherSystemStatus(sources, [&](const SystemStatusRecord& record) {
            SaveProbeRecord(parameters.resultPath, record);
        });
    } catch (...) {
    }
    // A failed save shows in the result file, not in the exit code.
    return 0;
}

int InvokeSystemStatusWorker(const core::WorkerRequest& parameters) {
    StoragePhysicalDisks disks;
    return RunSystemStatusWorker(parameters, disks);
}

} // namespace orvane::diagnostics
