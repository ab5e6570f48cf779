// The system status probe's worker (mode SystemStatus): the physical disks' health, the fixed
// volumes' space and whether Windows waits for a restart. It writes its record twice: once the
// disks are read (so card 14's indicator follows at once), then complete.
#pragma once

#include <functional>
#include <vector>

#include "core/parameters.h"
#include "diagnostics/physical_disks.h"
#include "diagnostics/probe_rules.h"

namespace orvane::diagnostics {

// Where the worker's facts come from; tests replace the disks.
struct SystemStatusSources {
    PhysicalDiskSource* disks = nullptr;
    // Fixed volumes (Win32_LogicalDisk, DriveType=3). Throws when they cannot be read.
    std::function<std::vector<LogicalVolume>()> volumes;
    // Whether a restart is pending. Throws when that cannot be told.
    std::function<bool()> restartPending;
};

std::vector<LogicalVolume> SystemFixedVolumes();

// The three pending-restart markers of the registry.
bool SystemRestartPending();

// Runs the steps and calls `write` with the record after the disks and at the end.
void GatherSystemStatus(const SystemStatusSources& sources,
                        const std::function<void(const SystemStatusRecord&)>& write);

// Invoke-SystemStatusWorker with a disk source; always exits with 0.
int RunSystemStatusWorker(const core::WorkerRequest& parameters, PhysicalDiskSource& disks);

// Invoke-SystemStatusWorker with the storage provider's disks.
int InvokeSystemStatusWorker(const core::WorkerRequest& parameters);

} // namespace orvane::diagnostics
