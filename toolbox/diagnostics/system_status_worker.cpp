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
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, kCbs)) return true;
    if (RegistryKeyExists(HKEY_LOCAL_MACHINE, kUpdate)) return true;
    const auto renames = RegistryMultiText(HKEY_LOCAL_MACHINE, kSession, L"PendingFileRenameOperations");
    return renames && !renames->empty();
}

void GatherSystemStatus(const SystemStatusSources& sources,
                        const std::function<void(const core::Record&)>& write) {
    core::Record record = SystemStatusStartRecord();
    try {
        if (!sources.disks) throw core::Error(L"Aucune source de disques");
        const std::vector<PhysicalDisk> disks = sources.disks->List();
        record["Disks"] = DiskEntries(disks);
        record["Disk"] = core::WideToUtf8(DiskLevelWord(OverallDiskLevel(disks)));
    } catch (...) {
        record["Disk"] = core::WideToUtf8(DiskLevelWord(DiskLevel::Unknown));
        record["Disks"] = core::Record::array();
    }
    write(record);
    try {
        record["Volumes"] = VolumeEntries(sources.volumes());
    } catch (...) {
        record["Volumes"] = core::Record::array();
    }
    try {
        record["Reboot"] = sources.restartPending() ? "yes" : "no";
    } catch (...) {
        record["Reboot"] = "unknown";
    }
    write(record);
}

int RunSystemStatusWorker(const core::WorkerRequest& parameters, PhysicalDiskSource& disks) {
    try {
        SystemStatusSources sources{&disks, SystemFixedVolumes, SystemRestartPending};
        GatherSystemStatus(sources, [&](const core::Record& record) {
            // Through a side file and one move: the window reads the record while the worker runs.
            core::SaveRecordFile(
                parameters.resultPath, [&] { return core::RecordBytes(record); }, core::kWritingSuffix);
        });
    } catch (...) {
    }
    return 0;
}

int InvokeSystemStatusWorker(const core::WorkerRequest& parameters) {
    StoragePhysicalDisks disks;
    return RunSystemStatusWorker(parameters, disks);
}

} // namespace orvane::diagnostics
