/*
 * Answers the clicks on the battery and devices cards by running a query in a background task and
 * showing its outcome in message boxes. Both handlers share one task object, which is how a click
 * on either card is ignored while the other runs. They also share a pair of source pointers, read
 * at each click, so replacing the sources affects only later runs. Each run is given a function
 * that gathers, one that shows the result and one that shows an error text.
 */
#include "diagnostics/device_cards.h"

#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"
#include "ui/background_task.h"
#include "ui/widgets.h"

namespace orvane::diagnostics {

namespace {

// Connects the battery logic to the real message boxes, files and shell. It holds no state, so
// each callback makes its own instance and nothing is shared between threads.
class WindowBatterySystem final : public BatteryCardSystem {
public:
    void Inform(const std::wstring& text, const std::wstring& title, bool warning) override {
        ui::ShowOrvaneMessage(text, title, warning ? ui::MessageIcon::Warning : ui::MessageIcon::Information);
    }
    void ShowError(const std::wstring& text, const std::wstring& title) override {
        ui::ShowOrvaneMessage(text, title, ui::MessageIcon::Error);
    }
    bool Ask(const std::wstring& text, const std::wstring& title) override {
        return ui::AskYesNo(text, title);
    }
    void MakeReport(const std::wstring& path) override { MakeBatteryReport(path); }
    bool ReportExists(const std::wstring& path) override { return core::IsRegularFile(path); }
    void OpenReport(const std::wstring& path) override { core::ShellOpen(path); }
};

ui::MessageIcon IconOf(DevicesMessage::Icon icon) {
    switch (icon) {
    case DevicesMessage::Icon::Information:
        return ui::MessageIcon::Information;
    case DevicesMessage::Icon::Warning:
        return ui::MessageIcon::Warning;
    case DevicesMessage::Icon::Error:
        // Error leaves the switch and shares the final return, which also gives an unexpected
        // value the error icon.
        break;
    }
    return ui::MessageIcon::Error;
}

void ShowDevicesMessage(const DevicesMessage& message) {
    ui::ShowOrvaneMessage(message.text, message.title, IconOf(message.icon));
}

struct Sources {
    BatterySource* battery = &SystemBatterySource();
    DeviceSource* devices = &SystemDeviceSource();
};

Sources& CardSources() {
    // Built on first use, so the system's sources are the default until SetDeviceCardSources
    // replaces both pointers.
    static Sources sources;
    return sources;
}

// The one run of either card.
ui::BackgroundTask& CardTask() {
    static ui::BackgroundTask task;
    return task;
}

} // namespace

void SetDeviceCardSources(BatterySource& battery, DeviceSource& devices) {
    CardSources() = {&battery, &devices};
}

void ShowOrvaneBattery(ui::Host& host) {
    if (CardTask().Running()) return;
    std::wstring reportPath;
    try {
        // The path is made before the task starts, so a failure here is shown directly and no run
        // begins. Only core::Error is handled; another exception passes to the caller.
        reportPath = NewBatteryReportPath();
    } catch (const core::Error& error) {
        WindowBatterySystem system;
        ShowBatteryFailure(system, error.message());
        return;
    }
    BatterySource& source = *CardSources().battery;
    // This function returns before the run ends, so the path is captured by value, and the same
    // path serves both making and showing the report. The source is captured by reference and must
    // therefore outlive the run.
    CardTask().Start<BatteryFindings>(
        [&source, reportPath] {
            WindowBatterySystem system;
            return GatherBatteryFindings(source, system, reportPath);
        },
        [reportPath](BatteryFindings findings) {
            WindowBatterySystem system;
            ShowBatteryFindings(findings, system, reportPath);
        },
        [](const std::wstring& message) {
            WindowBatterySystem system;
            ShowBatteryFailure(system, message);
        },
        host.DialogOwner());
}

void ShowOrvaneMissingDrivers(ui::Host& host) {
    if (CardTask().Running()) return;
    DeviceSource& source = *CardSources().devices;
    // Success and failure end in the same message function; an error text is first turned into a
    // DevicesMessage.
    CardTask().Start<DevicesMessage>(
        [&source] { return ReadMissingDrivers(source); }, ShowDevicesMessage,
        [](const std::wstring& message) { ShowDevicesMessage(DeviceQueryFailure(message)); },
        host.DialogOwner());
}

} // namespace orvane::diagnostics
