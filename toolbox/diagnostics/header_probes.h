// The window side of the three header probes: each starts an unelevated worker, polls it on a
// window timer and paints what its record says through the host (the network panel, the PC
// column, card 14's indicator and the restart label). The window's thread never waits on a
// probe: it only starts processes, reads their files once they have ended (or, for the status
// probe, while it runs) and kills them when they overrun. The three probes share one run:
// start, poll, kill past the limit, read, paint; they differ by their table row and painters.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/modes.h"
#include "core/unique_handle.h"
#include "diagnostics/probe_records.h"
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
    const std::optional<SystemStatusRecord>& SystemData() const noexcept { return systemData_; }

private:
    // One probe: its kind, its timer and its kill limit, what it paints, and its run (the worker
    // process, its result file, when it started, the last bytes painted from that file).
    struct Probe {
        core::Mode kind;
        const wchar_t* filePrefix;
        UINT_PTR timer;
        UINT timerMs;
        ULONGLONG killFromMs;  // killed once it has run this long
        bool readWhileRunning; // its record is painted while it runs, not only once it has ended
        // Paints what a record's bytes hold; false when they hold no record of its shape.
        std::function<bool(std::string_view bytes)> paint;
        // Paints that an ended run left no record, that painting failed, that the run could not
        // start (each may be empty: nothing is painted).
        std::function<void()> paintNone, paintFailure, paintStartFailure;

        core::UniqueHandle process;
        std::wstring resultFile;
        ULONGLONG started = 0;
        std::string lastPainted;
    };

    void Begin(Probe& probe);
    void Poll(Probe& probe);
    void Read(Probe& probe, bool ended);
    bool PaintNetwork(std::string_view bytes);
    bool PaintPC(std::string_view bytes);
    bool PaintStatus(std::string_view bytes) noexcept;
    static void Kill(core::UniqueHandle& process) noexcept;

    ui::ProbeHost& host_;
    ProbeStarter starter_;
    Probe net_, pc_, status_;
    std::optional<SystemStatusRecord> systemData_;
};

// Card 14: the disk dialog, or the "check in progress" message before the first record.
void DiskStatusCard(ui::Host& host);

// Card 28: the network test as a job.
void NetworkTestCard(ui::Host& host);

} // namespace orvane::diagnostics
