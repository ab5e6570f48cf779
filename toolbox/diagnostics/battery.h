// Card 24's battery diagnosis: the batteries Windows reports, their charge and wear, and the
// detailed report that Windows writes on request. The battery data come through a small
// interface (the system's WMI classes, or a fake in tests); the lines and the decisions are
// plain functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::diagnostics {

// One instance of Win32_Battery, its properties as WMI gives them in text.
struct Battery {
    std::wstring name;
    std::wstring estimatedChargeRemaining;
    std::wstring status;
};

// One capacity instance's value in mWh; none when the instance holds no number.
using Capacity = std::optional<uint64_t>;

// Where the battery data come from.
class BatterySource {
public:
    virtual ~BatterySource() = default;
    // Win32_Battery; throws core::Error when the query fails.
    virtual std::vector<Battery> Batteries() = 0;
    // DesignedCapacity of every BatteryStaticData and FullChargedCapacity of every
    // BatteryFullChargedCapacity instance (root\wmi), in mWh, one entry per instance in the
    // order returned; each throws when its query fails.
    virtual std::vector<Capacity> DesignedCapacities() = 0;
    virtual std::vector<Capacity> FullChargedCapacities() = 0;
};

// The system's classes through WMI.
BatterySource& SystemBatterySource();

// A value in thousandths written in units, rounded to one decimal with ties to the even
// digit, in the invariant form: 41250 gives "41.2", 50000 gives "50", 82500 gives "82.5".
std::wstring ThousandthsText(uint64_t thousandths);

// The summary lines: three per battery, then the three capacity lines when both capacity
// lists hold an instance, the first design capacity is a number above 0 and the first full
// charge capacity a number, else the single line saying that the health is not available.
// Only the first instance of each list counts, whatever the others hold.
std::vector<std::wstring> BatteryLines(const std::vector<Battery>& batteries,
                                       const std::vector<Capacity>& designed,
                                       const std::vector<Capacity>& fullCharged);

// %TEMP%\Orvane_Batterie_{32 hexadecimal digits}.html, new at each call.
std::wstring NewBatteryReportPath();

// What the card shows and does, as the window sees it; tests pass a fake.
class BatteryCardSystem {
public:
    virtual ~BatteryCardSystem() = default;
    virtual void Inform(const std::wstring& text, const std::wstring& title, bool warning) = 0;
    virtual void ShowError(const std::wstring& text, const std::wstring& title) = 0;
    virtual bool Ask(const std::wstring& text, const std::wstring& title) = 0;
    // powercfg.exe /batteryreport /output {path}, waited for, its output discarded. The only
    // member called from the thread that gathers the findings.
    virtual void MakeReport(const std::wstring& path) = 0;
    virtual bool ReportExists(const std::wstring& path) = 0;
    virtual void OpenReport(const std::wstring& path) = 0;
};

// Runs powercfg.exe of the system folder for the report at that path.
void MakeBatteryReport(const std::wstring& path);

// What the card found before it asks anything: no battery, or the summary lines (the report
// made).
struct BatteryFindings {
    bool noBattery = false;
    std::vector<std::wstring> lines;
};

// Show-OrvaneBattery's steps in two parts: the queries and the report, which take time and
// may run off the window's thread (throws core::Error for what ends in the error box); then
// what the window shows and asks, every failure ending in a box.
BatteryFindings GatherBatteryFindings(BatterySource& source, BatteryCardSystem& system,
                                      const std::wstring& reportPath);
void ShowBatteryFindings(const BatteryFindings& findings, BatteryCardSystem& system,
                         const std::wstring& reportPath);
// "Batterie : {message}" titled "Erreur".
void ShowBatteryFailure(BatteryCardSystem& system, const std::wstring& message);

// Show-OrvaneBattery's steps: the whole card, every failure ending in a box.
void RunBatteryDiagnosis(BatterySource& source, BatteryCardSystem& system, const std::wstring& reportPath);

} // namespace orvane::diagnostics
