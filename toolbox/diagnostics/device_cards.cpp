#include "diagnostics/device_cards.h"

#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"
#include "diagnostics/battery.h"
#include "diagnostics/missing_drivers.h"
#include "ui/wait_cursor.h"
#include "ui/widgets.h"

namespace orvane::diagnostics {

namespace {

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
        break;
    }
    return ui::MessageIcon::Error;
}

} // namespace

void ShowOrvaneBattery(ui::Host&) {
    WindowBatterySystem system;
    std::wstring reportPath;
    try {
        reportPath = NewBatteryReportPath();
    } catch (const core::Error& error) {
        system.ShowError(L"Batterie : " + error.message(), L"Erreur");
        return;
    }
    // The queries and the report keep the window busy.
    const ui::WaitCursor wait;
    RunBatteryDiagnosis(SystemBatterySource(), system, reportPath);
}

void ShowOrvaneMissingDrivers(ui::Host&) {
    DevicesMessage message;
    {
        const ui::WaitCursor wait;
        message = ReadMissingDrivers(SystemDeviceSource());
    }
    ui::ShowOrvaneMessage(message.text, message.title, IconOf(message.icon));
}

} // namespace orvane::diagnostics
