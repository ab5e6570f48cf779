#include "diagnostics/physical_disks.h"

#include <array>
#include <chrono>
#include <cwctype>

#include "core/wmi.h"

namespace orvane::diagnostics {

std::wstring HealthStatusName(std::wstring_view code) {
    if (code == L"0") return L"Healthy";
    if (code == L"1") return L"Warning";
    if (code == L"2") return L"Unhealthy";
    if (code == L"5") return L"Unknown";
    return std::wstring(code);
}

std::vector<PhysicalDisk> StoragePhysicalDisks::List() {
    const std::array<std::wstring, 3> properties{L"FriendlyName", L"Size", L"HealthStatus"};
    const std::vector<core::WmiRow> rows =
        core::WmiQuery(L"ROOT\\Microsoft\\Windows\\Storage",
                       L"SELECT FriendlyName, Size, HealthStatus FROM MSFT_PhysicalDisk", properties,
                       std::chrono::milliseconds(7000));
    std::vector<PhysicalDisk> disks;
    for (const core::WmiRow& row : rows) {
        PhysicalDisk disk;
        disk.name = row.at(L"FriendlyName").value_or(L"");
        const std::wstring size = row.at(L"Size").value_or(L"0");
        disk.size = !size.empty() && std::iswdigit(size[0]) ? std::wcstoull(size.c_str(), nullptr, 10) : 0;
        disk.health = HealthStatusName(row.at(L"HealthStatus").value_or(L""));
        disks.push_back(std::move(disk));
    }
    return disks;
}

} // namespace orvane::diagnostics
