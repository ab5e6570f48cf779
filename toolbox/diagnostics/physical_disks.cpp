/*
 * Lists the physical disks over WMI, turning each health code into the word that DiskHealthLevel
 * compares.
 */
#include "diagnostics/physical_disks.h"

#include <algorithm>
#include <chrono>

#include "core/wmi.h"

namespace orvane::diagnostics {

std::wstring HealthStatusName(std::wstring_view code) {
    if (code == L"0") return L"Healthy";
    if (code == L"1") return L"Warning";
    if (code == L"2") return L"Unhealthy";
    if (code == L"5") return L"Unknown";
    // A code kept as it is, or an empty one from a disk without a status, matches none of
    // DiskHealthLevel's words and so counts as Unknown.
    return std::wstring(code);
}

std::vector<PhysicalDisk> StoragePhysicalDisks::List() {
    core::WmiConnection storage(L"ROOT\\Microsoft\\Windows\\Storage", core::WmiPrivacy::Default,
                                std::chrono::milliseconds(7000));
    std::vector<PhysicalDisk> disks;
    for (const core::WmiObject& object :
         storage.Query(L"SELECT FriendlyName, Size, HealthStatus FROM MSFT_PhysicalDisk")) {
        PhysicalDisk disk;
        disk.name = core::WmiText(object.get(), L"FriendlyName").value_or(L"");
        // A missing or negative size becomes 0; cast without the clamp, -1 would turn into the
        // largest 64-bit value.
        disk.size =
            static_cast<uint64_t>(std::max<int64_t>(core::WmiInteger(object.get(), L"Size").value_or(0), 0));
        disk.health = HealthStatusName(core::WmiText(object.get(), L"HealthStatus").value_or(L""));
        disks.push_back(std::move(disk));
    }
    return disks;
}

} // namespace orvane::diagnostics
