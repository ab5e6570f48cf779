#include "diagnostics/header_probes.h"

#include <utility>
#include <vector>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/process.h"
#include "core/result_record.h"
#include "core/text.h"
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
    : host_(host), starter_(std::move(starter)) {}

HeaderProbes::~HeaderProbes() {
    Kill(pcProcess_);
    Kill(netProcess_);
    Kill(systemCheckProcess_);
}

void HeaderProbes::Kill(core::UniqueHandle& process) noexcept {
    if (process) ::TerminateProcess(process.get(), 1);
    process.reset();
}

// ---- network ---------------------------------------------------------------------------------

void HeaderProbes::BeginNetworkCheck() {
    if (netProcess_) return;
    try {
        netResultFile_ = core::TempExchangePath(L"Orvane_Net", L".json");
        netProcess_ = starter_(core::Mode::Network, netResultFile_);
        netStarted_ = ::GetTickCount64();
        host_.StartTimer(kNetPollingTimer, kNetPollingMs);
    } catch (...) {
        Kill(netProcess_);
        host_.SetHeaderText(HeaderLabel::NetState, kStartUnavailable);
        host_.SetNetworkLed(kAmber);
    }
}

void HeaderProbes::StartNetworkInterval() {
    host_.StartTimer(kNetIntervalTimer, kNetIntervalMs);
}

void HeaderProbes::OnNetworkPoll() {
    if (!netProcess_) return;
    try {
        if (!Finished(netProcess_)) {
            if (::GetTickCount64() - netStarted_ < kNetLimitMs) return;
            ::TerminateProcess(netProcess_.get(), 1); // a failure to kill is ignored
        }
        host_.StopTimer(kNetPollingTimer);
        std::optional<NetworkPanel> panel;
        if (const std::optional<core::Record> record = core::ReadWorkerResult(netResultFile_)) {
            try {
                panel = NetworkPanelFor(*record);
            } catch (...) {
                // a record of another shape counts as none
            }
        }
        if (panel) {
            const ui::Rgb colour = LedRgb(panel->colour);
            host_.SetNetworkLed(colour);
            host_.SetHeaderColour(HeaderLabel::NetState, colour);
            host_.SetHeaderText(HeaderLabel::NetState, panel->state);
            host_.SetHeaderText(HeaderLabel::NetMode, panel->mode);
            host_.SetHeaderText(HeaderLabel::NetSSID, panel->ssid);
            host_.SetHeaderText(HeaderLabel::NetSpeed, panel->speed);
            host_.SetHeaderText(HeaderLabel::NetIp, panel->ip);
        } else {
            host_.SetNetworkLed(kAmber);
            host_.SetHeaderText(HeaderLabel::NetState, kUnavailable);
        }
        netProcess_.reset();
        core::DeleteIfPresent(netResultFile_);
    } catch (...) {
        host_.StopTimer(kNetPollingTimer);
        netProcess_.reset();
        try {
            host_.SetHeaderText(HeaderLabel::NetState, kUnavailable);
        } catch (...) {
        }
    }
}

// ---- PC summary ------------------------------------------------------------------------------

void HeaderProbes::BeginOrvanePCCheck() {
    if (pcProcess_) return;
    try {
        pcResultFile_ = core::TempExchangePath(L"Orvane_PC", L".json");
        pcProcess_ = starter_(core::Mode::PCSummary, pcResultFile_);
        pcStarted_ = ::GetTickCount64();
        host_.StartTimer(kPcTimer, kPcTimerMs);
    } catch (...) {
        Kill(pcProcess_);
        host_.SetHeaderText(HeaderLabel::PCModel, L"Informations momentanément indisponibles");
    }
}

void HeaderProbes::OnPCPoll() {
    if (!pcProcess_) return;
    try {
        CollectPC();
    } catch (...) {
        host_.StopTimer(kPcTimer);
        pcProcess_.reset();
    }
}

void HeaderProbes::CollectPC() {
    if (!Finished(pcProcess_)) {
        if (::GetTickCount64() - pcStarted_ <= kPcLimitMs) return;
        ::TerminateProcess(pcProcess_.get(), 1);
    }
    host_.StopTimer(kPcTimer);
    std::optional<PCPanel> panel;
    if (const std::optional<core::Record> record = core::ReadWorkerResult(pcResultFile_)) {
        try {
            panel = PCPanelFor(*record);
        } catch (...) {
        }
    }
    if (panel) {
        // Each label's tooltip takes its new text as well, so that a cut text can be read whole.
        const std::pair<HeaderLabel, const std::wstring&> readings[] = {
            {HeaderLabel::PCModel, panel->model}, {HeaderLabel::PCCpu, panel->cpu},
            {HeaderLabel::PCRam, panel->ram},     {HeaderLabel::PCWin, panel->windows},
            {HeaderLabel::PCDrive, panel->drive},
        };
        for (const auto& [label, text] : readings) {
            host_.SetHeaderText(label, text);
            host_.SetHeaderTip(label, text);
        }
    } else {
        host_.SetHeaderText(HeaderLabel::PCModel, L"Informations PC indisponibles");
    }
    pcProcess_.reset();
    core::DeleteIfPresent(pcResultFile_);
}

// ---- system status ---------------------------------------------------------------------------

void HeaderProbes::BeginOrvaneStatusCheck() {
    if (systemCheckProcess_) return;
    try {
        systemStatusResult_ = core::TempExchangePath(L"Orvane_Status", L".json");
        systemLastRaw_.clear();
        systemCheckProcess_ = starter_(core::Mode::SystemStatus, systemStatusResult_);
        systemStatusStarted_ = ::GetTickCount64();
        host_.StartTimer(kStatusTimer, kStatusTimerMs);
    } catch (...) {
        Kill(systemCheckProcess_); // silent: the next interval tick tries again
    }
}

void HeaderProbes::StartStatusInterval() {
    host_.StartTimer(kStatusIntervalTimer, kStatusIntervalMs);
}

// Applies the record when the file holds a new complete one; a text caught half written
// fails to parse and is read again at the next tick.
void HeaderProbes::ReadStatusRecord() noexcept {
    try {
        if (!core::PathExists(systemStatusResult_)) return;
        std::string text = core::ReadWholeFile(systemStatusResult_);
        if (text.empty() || text == systemLastRaw_) return;
        core::Record record = core::ParseRecord(text);
        systemLastRaw_ = std::move(text);
        systemData_ = record;
        host_.SetCardIndicator(ui::kDiskHealthCard, DiskLevelWord(RecordDiskLevel(record)));
        const auto reboot = record.find("Reboot");
        const RestartLabel label = RestartLabelFor(reboot != record.end() && reboot->is_string()
                                                       ? core::Utf8ToWide(reboot->get<std::string>())
                                                       : L"");
        host_.SetHeaderText(HeaderLabel::Restart, label.text);
        host_.SetHeaderColour(HeaderLabel::Restart, ui::C(label.r, label.g, label.b));
    } catch (...) {
    }
}

void HeaderProbes::OnStatusPoll() {
    if (!systemCheckProcess_) return;
    ReadStatusRecord();
    bool finished = Finished(systemCheckProcess_);
    if (!finished && ::GetTickCount64() - systemStatusStarted_ >= kStatusLimitMs) {
        ::TerminateProcess(systemCheckProcess_.get(), 1);
        finished = true;
    }
    if (!finished) return;
    host_.StopTimer(kStatusTimer);
    // The last record may have been written between the read above and the end being seen.
    ReadStatusRecord();
    systemCheckProcess_.reset();
    core::DeleteIfPresent(systemStatusResult_);
}

void HeaderProbes::ShowOrvaneDiskStatus(ui::Host& host) {
    if (!systemData_) {
        BeginOrvaneStatusCheck();
        ui::ShowOrvaneMessage(L"Vérification en cours. Réessaie dans quelques instants.", L"Disques",
                              ui::MessageIcon::Information);
        return;
    }
    DiskDialog dialog;
    dialog.data = *systemData_;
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
        OnNetworkPoll();
        return true;
    case kNetIntervalTimer:
        BeginNetworkCheck();
        return true;
    case kPcTimer:
        OnPCPoll();
        return true;
    case kStatusTimer:
        OnStatusPoll();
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
    std::pair<core::UniqueHandle*, std::wstring*> probes[] = {{&pcProcess_, &pcResultFile_},
                                                              {&netProcess_, &netResultFile_},
                                                              {&systemCheckProcess_, &systemStatusResult_}};
    // All killed first, then one wait for them together: a killed process lets go of its files
    // once it has gone, which takes moments.
    std::vector<HANDLE> killed;
    for (auto& [process, resultFile] : probes) {
        if (!*process) continue;
        ::TerminateProcess(process->get(), 1);
        killed.push_back(process->get());
    }
    if (!killed.empty())
        ::WaitForMultipleObjects(static_cast<DWORD>(killed.size()), killed.data(), TRUE, kShutdownWaitMs);
    for (auto& [process, resultFile] : probes) {
        process->reset();
        // A probe's result file, and the side file of a record it was writing, outlive it otherwise.
        if (resultFile->empty()) continue;
        core::DeleteIfPresent(*resultFile);
        core::DeleteIfPresent(*resultFile + core::kWritingSuffix);
        resultFile->clear();
    }
}

void DiskStatusCard(ui::Host& host) {
    host.ShowOrvaneDiskStatus();
}

void NetworkTestCard(ui::Host& host) {
    host.BeginOrvaneJob(core::Mode::NetworkTest, L"");
}

} // namespace orvane::diagnostics
