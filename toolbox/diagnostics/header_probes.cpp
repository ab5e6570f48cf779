#include "diagnostics/header_probes.h"

#include <utility>
#include <vector>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/process.h"
#include "diagnostics/disk_dialog.h"
#include "diagnostics/probe_rules.h"
#include "ui/cards.h"
#include "ui/widgets.h"

namespace orvane::diagnostics {

namespace {

using ui::HeaderLabel;

constexpr ui::Rgb kAmber = ui::C(245, 179, 79);
constexpr wchar_t kUnavailable[] = L"Contrôle indisponible";
constexpr wchar_t kStartUnavailable[] = L"Contrôle indisponible (réessai automatique)";

ui::Rgb LedRgb(LedColour colour) {
    switch (colour) {
    case LedColour::Green:
        return ui::COL_GREEN;
    case LedColour::Red:
        return ui::COL_RED;
    default:
        return kAmber;
    }
}

// Card 14's light for a disk level; grey for any level not named here.
ui::Indicator IndicatorOf(DiskLevel level) noexcept {
    switch (level) {
    case DiskLevel::Green:
        return ui::Indicator::Green;
    case DiskLevel::Amber:
        return ui::Indicator::Amber;
    case DiskLevel::Red:
        return ui::Indicator::Red;
    default:
        return ui::Indicator::Unknown;
    }
}

// Finished: the process has ended, or its state cannot be asked.
bool Finished(const core::UniqueHandle& process) noexcept {
    return ::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT;
}

} // namespace

core::UniqueHandle StartProbeWorker(core::Mode kind, const std::wstring& resultPath) {
    core::WorkerRequest request;
    request.action = kind;
    request.resultPath = resultPath;
    return core::StartOrvaneWorker(request, false);
}

HeaderProbes::HeaderProbes(ui::ProbeHost& host, ProbeStarter starter)
    : host_(host), starter_(std::move(starter)),
      net_{.kind = core::Mode::Network,
           .filePrefix = L"Orvane_Net",
           .timer = kNetPollingTimer,
           .timerMs = kNetPollingMs,
           .killFromMs = kNetLimitMs,
           .readWhileRunning = false,
           .paint = [this](std::string_view bytes) { return PaintNetwork(bytes); },
           .paintNone =
               [this] {
                   host_.SetNetworkLed(kAmber);
                   host_.SetHeaderText(HeaderLabel::NetState, kUnavailable);
               },
           .paintFailure = [this] { host_.SetHeaderText(HeaderLabel::NetState, kUnavailable); },
           .paintStartFailure =
               [this] {
                   host_.SetHeaderText(HeaderLabel::NetState, kStartUnavailable);
                   host_.SetNetworkLed(kAmber);
               }},
      pc_{.kind = core::Mode::PCSummary,
          .filePrefix = L"Orvane_PC",
          .timer = kPcTimer,
          .timerMs = kPcTimerMs,
          .killFromMs = kPcLimitMs + 1, // past the limit
          .readWhileRunning = false,
          .paint = [this](std::string_view bytes) { return PaintPC(bytes); },
          .paintNone =
              [this] { host_.SetHeaderText(HeaderLabel::PCModel, L"Informations PC indisponibles"); },
          .paintFailure = {},
          .paintStartFailure =
              [this] {
                  host_.SetHeaderText(HeaderLabel::PCModel, L"Informations momentanément indisponibles");
              }},
      // Silent when it fails: the next interval tick tries again.
      status_{.kind = core::Mode::SystemStatus,
              .filePrefix = L"Orvane_Status",
              .timer = kStatusTimer,
              .timerMs = kStatusTimerMs,
              .killFromMs = kStatusLimitMs,
              .readWhileRunning = true,
              .paint = [this](std::string_view bytes) { return PaintStatus(bytes); },
              .paintNone = {},
              .paintFailure = {},
              .paintStartFailure = {}} {}

HeaderProbes::~HeaderProbes() {
    Kill(pc_.process);
    Kill(net_.process);
    Kill(status_.process);
}

void HeaderProbes::Kill(core::UniqueHandle& process) noexcept {
    if (process) ::TerminateProcess(process.get(), 1);
    process.reset();
}

// ---- one run for every probe -------------------------------------------------------------------

void HeaderProbes::Begin(Probe& probe) {
    if (probe.process) return;
    try {
        probe.resultFile = core::TempExchangePath(probe.filePrefix, L".json");
        probe.lastPainted.clear();
        probe.process = starter_(probe.kind, probe.resultFile);
        probe.started = ::GetTickCount64();
        host_.StartTimer(probe.timer, probe.timerMs);
    } catch (...) {
        Kill(probe.process);
        if (probe.paintStartFailure) probe.paintStartFailure();
    }
}

// Paints the file's record when it holds a new one. A text caught half written holds none and
// is read again at the next tick; once the probe has ended, a run that painted nothing paints
// that it left no record.
void HeaderProbes::Read(Probe& probe, bool ended) {
    std::string bytes;
    try {
        if (core::PathExists(probe.resultFile)) bytes = core::ReadWholeFile(probe.resultFile);
    } catch (...) {
        bytes.clear(); // an unreadable file holds no record
    }
    if (!bytes.empty() && bytes != probe.lastPainted && probe.paint(bytes)) {
        probe.lastPainted = std::move(bytes);
        return;
    }
    if (ended && probe.lastPainted.empty() && probe.paintNone) probe.paintNone();
}

void HeaderProbes::Poll(Probe& probe) {
    if (!probe.process) return;
    try {
        if (probe.readWhileRunning) Read(probe, false);
        if (!Finished(probe.process)) {
            if (::GetTickCount64() - probe.started < probe.killFromMs) return;
            // Killing only begins the end: the probe may still put a record in place until it has
            // gone, so its files are read and removed once it has (a failure to kill is ignored).
            ::TerminateProcess(probe.process.get(), 1);
            ::WaitForSingleObject(probe.process.get(), kShutdownWaitMs);
        }
        host_.StopTimer(probe.timer);
        // The last record may have been written between a read and the end being seen.
        Read(probe, true);
    } catch (...) {
        host_.StopTimer(probe.timer);
        try {
            if (probe.paintFailure) probe.paintFailure();
        } catch (...) {
        }
    }
    probe.process.reset();
    core::DeleteIfPresent(probe.resultFile);
    core::DeleteIfPresent(probe.resultFile + core::kWritingSuffix);
}

// ---- what each probe paints ----------------------------------------------------------------------

bool HeaderProbes::PaintNetwork(std::string_view bytes) {
    const std::optional<NetworkRecord> record = ParseNetworkRecord(bytes);
    if (!record) return false;
    const NetworkPanel panel = NetworkPanelFor(*record);
    const ui::Rgb colour = LedRgb(panel.colour);
    host_.SetNetworkLed(colour);
    host_.SetHeaderColour(HeaderLabel::NetState, colour);
    host_.SetHeaderText(HeaderLabel::NetState, panel.state);
    host_.SetHeaderText(HeaderLabel::NetMode, panel.mode);
    host_.SetHeaderText(HeaderLabel::NetSSID, panel.ssid);
    host_.SetHeaderText(HeaderLabel::NetSpeed, panel.speed);
    host_.SetHeaderText(HeaderLabel::NetIp, panel.ip);
    return true;
}

bool HeaderProbes::PaintPC(std::string_view bytes) {
    const std::optional<PCSummaryRecord> record = ParsePCSummaryRecord(bytes);
    if (!record) return false;
    const PCPanel panel = PCPanelFor(*record);
    // Each label's tooltip takes its new text as well, so that a cut text can be read whole.
    const std::pair<HeaderLabel, const std::wstring&> readings[] = {
        {HeaderLabel::PCModel, panel.model}, {HeaderLabel::PCCpu, panel.cpu},
        {HeaderLabel::PCRam, panel.ram},     {HeaderLabel::PCWin, panel.windows},
        {HeaderLabel::PCDrive, panel.drive},
    };
    for (const auto& [label, text] : readings) {
        host_.SetHeaderText(label, text);
        host_.SetHeaderTip(label, text);
    }
    return true;
}

// The record is kept for card 14's dialog once read, even when painting it fails.
bool HeaderProbes::PaintStatus(std::string_view bytes) noexcept {
    try {
        std::optional<SystemStatusRecord> record = ParseSystemStatusRecord(bytes);
        if (!record) return false;
        systemData_ = std::move(*record);
    } catch (...) {
        return false;
    }
    try {
        host_.SetCardIndicator(ui::kDiskHealthCard, IndicatorOf(systemData_->disk));
        const RestartLabel label = RestartLabelFor(systemData_->reboot);
        host_.SetHeaderText(HeaderLabel::Restart, label.text);
        host_.SetHeaderColour(HeaderLabel::Restart, ui::C(label.r, label.g, label.b));
    } catch (...) {
    }
    return true;
}

// ---- the three probes ----------------------------------------------------------------------------

void HeaderProbes::BeginNetworkCheck() {
    Begin(net_);
}

void HeaderProbes::BeginOrvanePCCheck() {
    Begin(pc_);
}

void HeaderProbes::BeginOrvaneStatusCheck() {
    Begin(status_);
}

void HeaderProbes::StartNetworkInterval() {
    host_.StartTimer(kNetIntervalTimer, kNetIntervalMs);
}

void HeaderProbes::StartStatusInterval() {
    host_.StartTimer(kStatusIntervalTimer, kStatusIntervalMs);
}

void HeaderProbes::ShowOrvaneDiskStatus(ui::Host& host) {
    if (!systemData_) {
        BeginOrvaneStatusCheck();
        ui::ShowOrvaneMessage(L"Vérification en cours. Réessaie dans quelques instants.", L"Disques",
                              ui::MessageIcon::Information);
        return;
    }
    DiskDialog dialog;
    dialog.status = *systemData_;
    dialog.Show(host);
}

// ---- timers and shutdown ---------------------------------------------------------------------

void HeaderProbes::Start() {
    host_.StartTimer(kPcDelayTimer, kPcDelayMs);
    host_.StartTimer(kStartChecksTimer, kStartChecksMs);
}

bool HeaderProbes::OnTimer(UINT_PTR id) {
    switch (id) {
    case kPcDelayTimer:
        host_.StopTimer(id);
        BeginOrvanePCCheck();
        return true;
    case kStartChecksTimer:
        host_.StopTimer(id);
        BeginNetworkCheck();
        StartNetworkInterval();
        host_.StartTimer(kDelayedStatusTimer, kDelayedStatusMs);
        return true;
    case kDelayedStatusTimer:
        host_.StopTimer(id);
        BeginOrvaneStatusCheck();
        StartStatusInterval();
        return true;
    case kNetPollingTimer:
        Poll(net_);
        return true;
    case kNetIntervalTimer:
        BeginNetworkCheck();
        return true;
    case kPcTimer:
        Poll(pc_);
        return true;
    case kStatusTimer:
        Poll(status_);
        return true;
    case kStatusIntervalTimer:
        BeginOrvaneStatusCheck();
        return true;
    default:
        return false;
    }
}

void HeaderProbes::Shutdown() noexcept {
    for (const UINT_PTR timer : {kStartChecksTimer, kDelayedStatusTimer, kPcDelayTimer, kPcTimer,
                                 kNetIntervalTimer, kStatusIntervalTimer, kStatusTimer, kNetPollingTimer})
        host_.StopTimer(timer);
    Probe* const probes[] = {&pc_, &net_, &status_};
    // All killed first, then one wait for them together: a killed process lets go of its files
    // once it has gone, which takes moments.
    std::vector<HANDLE> killed;
    for (Probe* probe : probes) {
        if (!probe->process) continue;
        ::TerminateProcess(probe->process.get(), 1);
        killed.push_back(probe->process.get());
    }
    if (!killed.empty())
        ::WaitForMultipleObjects(static_cast<DWORD>(killed.size()), killed.data(), TRUE, kShutdownWaitMs);
    for (Probe* probe : probes) {
        probe->process.reset();
        // A probe's result file, and the side file of a record it was writing, outlive it otherwise.
        if (probe->resultFile.empty()) continue;
        core::DeleteIfPresent(probe->resultFile);
        core::DeleteIfPresent(probe->resultFile + core::kWritingSuffix);
        probe->resultFile.clear();
    }
}

void DiskStatusCard(ui::Host& host) {
    host.ShowOrvaneDiskStatus();
}

void NetworkTestCard(ui::Host& host) {
    host.BeginOrvaneJob(core::Mode::NetworkTest, L"");
}

} // namespace orvane::diagnostics
