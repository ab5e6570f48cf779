// The physical disks' health, from the Windows storage management provider. The test platform
// has no such provider, so the status worker takes this interface and tests give it a fake.
#pragma once

#include <vector>

#include "diagnostics/probe_rules.h"

namespace orvane::diagnostics {

class PhysicalDiskSource {
public:
    virtual ~PhysicalDiskSource() = default;
    // Every physical disk in the provider's order. Throws Error when they cannot be listed.
    virtual std::vector<PhysicalDisk> List() = 0;
};

// The storage provider's MSFT_PhysicalDisk instances (namespace ROOT\Microsoft\Windows\Storage),
// their HealthStatus written as Windows names it (Healthy, Warning, Unhealthy, Unknown).
class StoragePhysicalDisks final : public PhysicalDiskSource {
public:
    std::vector<PhysicalDisk> List() override;
};

// The name of a MSFT_PhysicalDisk HealthStatus code (0 Healthy, 1 Warning, 2 Unhealthy,
// 5 Unknown; another code stays a number).
std::wstring HealthStatusName(std::wstring_view code);

} // namespace orvane::diagnostics
