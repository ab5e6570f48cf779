/*
 * Reads battery data through WMI, turns it into text lines, has Windows write its detailed report,
 * then offers to open it. RunBatteryDiagnosis chains the two halves: GatherBatteryFindings does
 * the slow queries and the report, ShowBatteryFindings does the talking. Failed queries are
 * softened to empty lists, while other core::Error failures end in an error box. Both halves must
 * get the same report path, because the second looks for the file the first asked for.
 */
#include "diagnostics/battery.h"

#include <array>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/tool.h"
#include "core/wmi.h"

namespace orvane::diagnostics {

namespace {

constexpr wchar_t kNoBattery[] = L"Aucune batterie détectée. Cet ordinateur est peut-être un PC fixe.";
constexpr wchar_t kHealthUnknown[] = L"Santé : non disponible via Windows (voir rapport complet).";
constexpr wchar_t kAskReport[] = L"\r\n\r\nOuvrir le rapport détaillé Windows ?";
constexpr wchar_t kNoReport[] = L"Rapport Windows non disponible.";

// The property of each instance as a number, in the order returned; an instance without a
// number (null, negative, not a number) keeps its place, empty.
std::vector<Capacity> Capacities(const std::wstring& className, const std::wstring& property) {
    core::WmiConnection connection(L"ROOT\\WMI");
    std::vector<Capacity> values;
    for (const core::WmiObject& object : connection.Query(L"SELECT " + property + L" FROM " + className)) {
        const std::optional<int64_t> number = core::WmiInteger(object.get(), property);
        // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
        values.push_back(number && *number >= 0 ? Capacity(static_cast<uint64_t>(*number)) : std::nullopt);
    }
    return values;
}

// Each method opens its own connection and keeps nothing between calls. Batteries and capacities
// come from different namespaces, and nothing pairs a battery with its capacity instances.
class WmiBatterySource final : public BatterySource {
public:
    std::vector<Battery> Batteries() override {
        core::WmiConnection connection(L"ROOT\\CIMV2");
        std::vector<Battery> batteries;
        for (const core::WmiObject& object :
             connection.Query(L"SELECT Name, EstimatedChargeRemaining, Status FROM Win32_Battery")) {
            const auto text = [&](const wchar_t* name) {
                // A property without text becomes an empty string, so the battery still gets its
                // three lines.
                return core::WmiText(object.get(), name).value_or(L"");
            };
            batteries.push_back({text(L"Name"), text(L"EstimatedChargeRemaining"), text(L"Status")});
        }
        return batteries;
    }
    std::vector<Capacity> DesignedCapacities() override {
        return Capacities(L"BatteryStaticData", L"DesignedCapacity");
    }
    std::vector<Capacity> FullChargedCapacities() override {
        return Capacities(L"BatteryFullChargedCapacity", L"FullChargedCapacity");
    }
};

// A query that fails counts as one without instances.
template <typename Query> auto OrNone(Query query) -> decltype(query()) {
    try {
        return query();
    } catch (const core::Error&) {
        // The braces make an empty value of the query's own return type, here an empty list.
        // Exceptions other than core::Error pass through.
        return {};
    }
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    // The break goes in front of a line once there is text, so the result has no trailing break
    // and kAskReport can add its own blank line.
    for (const std::wstring& line : lines)
        text += (text.empty() ? L"" : L"\r\n") + line;
    return text;
}

} // namespace

BatterySource& SystemBatterySource() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static WmiBatterySource source;
    return source;
}

std::wstring ThousandthsText(uint64_t thousandths) {
    uint64_t tenths = thousandths / 100;
    const uint64_t rest = thousandths % 100;
    // On an exact tie only an odd tenth moves up: 41250 has tenths 412 and stays "41.2", 41350 has
    // 413 and becomes "41.4". The carry needs no special case: 99950 goes from 999 to 1000 tenths
    // and gives "100".
    if (rest > 50 || (rest == 50 && tenths % 2 == 1)) ++tenths;
    std::wstring text = std::to_wstring(tenths / 10);
    if (tenths % 10) text += L"." + std::to_wstring(tenths % 10);
    return text;
}

std::vector<std::wstring> BatteryLines(const std::vector<Battery>& batteries,
                                       const std::vector<Capacity>& designed,
                                       const std::vector<Capacity>& fullCharged) {
    std::vector<std::wstring> lines;
    for (const Battery& battery : batteries) {
        lines.push_back(L"Modèle : " + battery.name);
        lines.push_back(L"Charge restante : " + battery.estimatedChargeRemaining + L" %");
        lines.push_back(L"État : " + battery.status);
    }
    // The first instances are taken, then judged.
    const Capacity firstDesign = designed.empty() ? std::nullopt : designed.front();
    const Capacity firstFull = fullCharged.empty() ? std::nullopt : fullCharged.front();
    // A design capacity of 0 must stop here because it is the divisor below. A full charge of 0 is
    // accepted and gives a health of "0".
    if (!firstDesign || *firstDesign == 0 || !firstFull) {
        lines.push_back(kHealthUnknown);
        return lines;
    }
    const uint64_t design = *firstDesign, full = *firstFull;
    // The capacities are in mWh, which are thousandths of a Wh, so they go in unconverted: 50000
    // gives "50".
    lines.push_back(L"Capacité de conception : " + ThousandthsText(design) + L" Wh");
    lines.push_back(L"Capacité actuelle : " + ThousandthsText(full) + L" Wh");
    // 100 × full ÷ design in thousandths of a percent, truncated; when what was cut off makes
    // an apparent tie (a 5 in the hundredths) larger than a tie, it rounds up, not to even.
    const uint64_t scaled = full * 100000;
    // With design 50000 and full 41250, 4125000000 / 50000 is 82500, shown as "82.5".
    uint64_t health = scaled / design;
    // With design 33333 and full 27350 the quotient is 82050 with a remainder. Left so, it would
    // look like a tie and round to "82"; raised to 82051 it gives "82.1", right for 82.0508.
    if (health % 100 == 50 && scaled % design != 0) ++health;
    const std::wstring healthText = ThousandthsText(health);
    lines.push_back(L"Santé estimée : " + healthText + L" %");
    return lines;
}

std::wstring NewBatteryReportPath() {
    // The new GUID means a file found later at this path is not the report of an earlier run.
    return core::JoinPath(core::TempFolder(), L"Orvane_Batterie_" + core::NewGuidText() + L".html");
}

void MakeBatteryReport(const std::wstring& path) {
    const std::array<std::wstring, 3> arguments{L"/batteryreport", L"/output", path};
    // No success is reported back from here; ShowBatteryFindings finds out by looking for the
    // file.
    core::RunTool(core::SystemToolPath(L"powercfg.exe"), arguments);
}

BatteryFindings GatherBatteryFindings(BatterySource& source, BatteryCardSystem& system,
                                      const std::wstring& reportPath) {
    const std::vector<Battery> batteries = OrNone([&] { return source.Batteries(); });
    // A failed battery query also lands here, as an empty list. No report is made in that case.
    if (batteries.empty()) return {true, {}};
    BatteryFindings findings;
    // Each capacity query is guarded separately: if one fails, the battery lines stay and only the
    // health becomes unavailable.
    findings.lines = BatteryLines(batteries, OrNone([&] { return source.DesignedCapacities(); }),
                                  OrNone([&] { return source.FullChargedCapacities(); }));
    // Not guarded by OrNone: a core::Error thrown here leaves the function and the lines already
    // built are lost.
    system.MakeReport(reportPath);
    return findings;
}

void ShowBatteryFailure(BatteryCardSystem& system, const std::wstring& message) {
    system.ShowError(L"Batterie : " + message, L"Erreur");
}

void ShowBatteryFindings(const BatteryFindings& findings, BatteryCardSystem& system,
                         const std::wstring& reportPath) {
    try {
        if (findings.noBattery) {
            system.Inform(kNoBattery, L"Batterie", false);
            return;
        }
        if (!system.Ask(Joined(findings.lines) + kAskReport, L"Diagnostic batterie")) return;
        // Looked for only after a yes, so a missing report is mentioned only to a user who wanted
        // it.
        if (system.ReportExists(reportPath))
            system.OpenReport(reportPath);
        else
            system.Inform(kNoReport, L"Batterie", true);
    } catch (const core::Error& error) {
        ShowBatteryFailure(system, error.message());
    }
}

void RunBatteryDiagnosis(BatterySource& source, BatteryCardSystem& system, const std::wstring& reportPath) {
    BatteryFindings findings;
    try {
        findings = GatherBatteryFindings(source, system, reportPath);
    } catch (const core::Error& error) {
        ShowBatteryFailure(system, error.message());
        // Without this return the default findings, which do not say "no battery", would lead to
        // the question with no lines above it. The showing stays outside the try because it
        // handles its own core::Error failures.
        return;
    }
    ShowBatteryFindings(findings, system, reportPath);
}

} // namespace orvane::diagnostics
