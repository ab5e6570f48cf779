// The window side of the three header probes: each starts an unelevated worker, polls it on a
// window timer and paints what its record says through the host (the network panel, the PC
// column, card 14's indicator and the restart label). The window's thread never waits on a
// probe: it only starts processes, reads their files once they have ended (or, for the status
// probe, while it runs) and kills them when they overrun.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "core/modes.h"
#include "core/records.h"
#include "core/unique_handle.h"
#include "ui/host.h"

namespace orvane::diagnostics {

// Starts a probe worker of that kind writing to that result path; throws when it cannot start.
using ProbeStarter = std::function<core::UniqueHandle(core::Mode kind, const std::wstring& resultPath)>;

// Start-OrvaneWorker with the kind, an empty target and log path, the result path, unelevated.
core::UniqueHandle StartProbeWorker(core::Mode kind, const std::wstring& resultPath);

class HeaderProbes {
public:
    // Window timers of the probes (the window forwards their ticks to OnTimer).
    static constexpr UINT_PTR kNetPollingTimer = 40, kNetIntervalTimer = 41, kPcTimer = 42, kStatusTimer = 43,
                              kStatusIntervalTimer = 44;
    static constexpr UINT kNetPollingMs = 600, kNetIntervalMs = 45000, kPcTimerMs = 850, kStatusTimerMs = 500,
                          kStatusIntervalMs = 180000;
    // Kill limits: the network probe at 12 s or more, the PC probe past 24 s, the status probe at 30 s or
    // more.
    static constexpr ULONGLONG kNetLimitMs = 12000, kPcLimitMs = 24000, kStatusLimitMs = 30000;
    // At shutdown, how long a killed probe is given to let go of its files.
    static constexpr DWORD kShutdownWaitMs = 1000;

    explicit HeaderProbes(ui::Host& host, ProbeStarter starter = StartProbeWorker);
    ~HeaderProbes();
    HeaderProbes(const HeaderProbes&) = delete;
    HeaderProbes& operator=(const HeaderProbes&) = delete;

    // Begin-NetworkCheck, Begin-OrvanePCCheck, Begin-OrvaneStatusCheck: each starts its probe
    // unless one is running.
    void BeginNetworkCheck();
    void BeginOrvanePCCheck();
    void BeginOrvaneStatusCheck();

    // The repeating timers, started by the start-up sequence.
    void StartNetworkInterval();
    void StartStatusInterval();

    // A tick of one of the probes' timers: true when it was one of them.
    bool OnTimer(UINT_PTR id);

    // Show-OrvaneDiskStatus (card 14).
    void ShowOrvaneDiskStatus();

    // Shutdown: stops the timers, kills the running probes and removes their result files
    // (failures ignored).
    void Shutdown() noexcept;

    // The last status record read, none before the first.
    const std::optional<core::Record>& SystemData() const noexcept { return systemData_; }

private:
    void OnNetworkPoll();
    void OnPCPoll();
    void CollectPC();
    void OnStatusPoll();
    void ReadStatusRecord() noexcept;
    void Kill(core::UniqueHandle& process) noexcept;

    ui::Host& host_;
    ProbeStarter starter_;

    core::UniqueHandle netProcess_;
    std::wstring netResultFile_;
    ULONGLONG netStarted_ = 0;

    core::UniqueHandle pcProcess_;
    std::wstring pcResultFile_;
    ULONGLONG pcStarted_ = 0;

    core::UniqueHandle systemCheckProcess_;
    std::wstring systemStatusResult_;
    ULONGLONG systemStatusStarted_ = 0;
    std::string systemLastRaw_;
    std::optional<core::Record> systemData_;
};

// Card 14: the disk dialog, or the "check in progress" message before the first record.
void DiskStatusCard(ui::Host& host);

// Card 28: the network test as a job.
void NetworkTestCard(ui::Host& host);

} // namespace orvane::diagnostics
