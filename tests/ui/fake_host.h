// The window's side as the dialogs, the job runner and the header probes see it, for their
// tests: what they ask of the host is recorded, what they read comes from public fields.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/host.h"
#include "ui/job_host.h"
#include "ui/probe_host.h"

namespace orvane::test {

struct StartedJob {
    core::Mode kind;
    std::wstring folder;
    ui::JobStart start;
};

// One fake for the three hosts: what a dialog, the job runner or the probes ask is recorded
// in the same fields.
class FakeHost : public ui::Host, public ui::JobHost, public ui::ProbeHost {
public:
    HWND DialogOwner() const noexcept override { return nullptr; }
    Gdiplus::Bitmap* Logo() const noexcept override { return nullptr; }
    void SetStatus(std::wstring_view text) override { status = text; }
    void SetLastResult(std::wstring, std::wstring) override {}
    void SetBusy(bool) override {}
    void SetStopButtonText(std::wstring_view) override {}
    void EnableCards(bool) override {}
    void StartTimer(UINT_PTR id, UINT milliseconds) override { timers[id] = milliseconds; }
    void StopTimer(UINT_PTR id) noexcept override { timers.erase(id); }
    void BeginOrvaneJob(core::Mode kind, const std::wstring& folder, const ui::JobStart& start) override {
        jobs.push_back({kind, folder, start});
    }
    bool JobActive() const noexcept override { return false; }
    void BeginSequence(std::unique_ptr<ui::JobSequence> run) override { sequence = std::move(run); }
    void SetCardIndicator(int card, ui::Indicator value) override { indicators[card] = value; }
    void SetHeaderText(ui::HeaderLabel label, std::wstring_view text) override { texts[label] = text; }
    void SetHeaderTip(ui::HeaderLabel label, std::wstring_view text) override { tips[label] = text; }
    void SetHeaderColour(ui::HeaderLabel label, ui::Rgb colour) override { colours[label] = colour; }
    void SetNetworkLed(ui::Rgb colour) override { led = colour; }

    std::unique_ptr<ui::JobSequence> sequence;
    std::wstring status;
    std::vector<StartedJob> jobs;
    std::map<UINT_PTR, UINT> timers;
    std::map<int, ui::Indicator> indicators;
    std::map<ui::HeaderLabel, std::wstring> texts;
    std::map<ui::HeaderLabel, std::wstring> tips;
    std::map<ui::HeaderLabel, ui::Rgb> colours;
    std::optional<ui::Rgb> led;
};

} // namespace orvane::test
