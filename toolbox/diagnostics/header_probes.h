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
#include "ui/probe_host.h"

namespace orvane::diagnostics {

// Starts a probe worker of that kind writing to that result path; throws when it cannot start.
using ProbeStarter = std::function<core::UniqueHandle(core::Mode kind, const std::wstring& resultPath)>;

// Start-OrvaneWorker with the kind, an empty target and log path, the result path, unelevated.
core::UniqueHandle StartProbeWorker(core::Mode kind, const std::wstring& resultPath);

class HeaderProbes : public ui::HeaderPanel {
public:
    // Window timers of the probes (the window forwards their ticks to OnTimer): the start-up
    // sequence's, each used once (the PC probe 1.4 s after the start, the network probe after
    // 0.45 s, the status probe 3 s after the network probe), then the probes' own.
    static constexpr UINT_PTR kPcDelayTimer = 1, kStartChecksTimer = 2, kDelayedStatusTimer = 3;
    static constexpr UINT kPcDelayMs = 1400, kStartChecksMs = 450, kDelayedStatusMs = 3000;
    static constexpr UINT_PTR kNetPollingTimer = 40, kNetIntervalTimer = 41, kPcTimer = 42, kStatusTimer = 43,
                              kStatusIntervalTimer = 44;
    static constexpr UINT kNetPollingMs = 600, kNetIntervalMs = 45000, kPcTimerMs = 850, kStatusTimerMs = 500,
                          kStatusIntervalMs = 180000;
    // Kill limits: the network probe at 12 s or more, the PC probe past 24 s, the status probe at 30 s or
    // more.
    static constexpr ULONGLONG kNetLimitMs = 12000, kPcLimitMs = 24000, kStatusLimitMs = 30000;
    // At shutdown, how long the killed probes are given to end, together. Their files are removed
    // only after that: a probe still running could publish its result after the removal. A killed
    // process ends at once on a quiet machine; the bound is for a loaded one.
    static constexpr DWORD kShutdownWaitMs = 5000;

    explicit HeaderProbes(ui::ProbeHost& host, ProbeStarter starter = StartProbeWorker);
    ~HeaderProbes() override;
    HeaderProbes(const HeaderProbes&) = delete;
    HeaderProbes& operator=(const HeaderProbes&) = delete;

    // Begin-NetworkCheck, Begin-OrvanePCCheck, Begin-OrvaneStatusCheck: each starts its probe
    // unless one is running.
    void BeginNetworkCheck();
    void BeginOrvanePCCheck();
    void BeginOrvaneStatusCheck();

    // The start-up sequence: its three timers, which start the probes and their repeating timers.
    void Start() override;

    // The repeating timers, started by the start-up sequence.
    void StartNetworkInterval();
    void StartStatusInterval();

    // A tick of one of the probes' timers: true when it was one of them.
    bool OnTimer(UINT_PTR id) override;

    // Show-OrvaneDiskStatus (card 14), over the host's window.
    void ShowOrvaneDiskStatus(ui::Host& host) override;

    // Shutdown: stops the timers, kills the running probes and removes their result files
    // (failures ignored).
    void Shutdown() noexcept override;

    // The last status record read, none before the first.
    const std::optional<core::Record>& SystemData() const noexcept { return systemData_; }

private:
    void OnNetworkPoll();
    void OnPCPoll();
    void CollectPC();
    void OnStatusPoll();
    void ReadStatusRecord() noexcept;
    void Kill(core::UniqueHandle& process) noexcept;

    ui::ProbeHost& host_;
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
