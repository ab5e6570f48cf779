#include "diagnostics/battery.h"

#include <array>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/tool.h"
#include "diagnostics/instances.h"

namespace orvane::diagnostics {

namespace {

constexpr wchar_t kNoBattery[] = L"Aucune batterie détectée. Cet ordinateur est peut-être un PC fixe.";
constexpr wchar_t kHealthUnknown[] = L"Santé : non disponible via Windows (voir rapport complet).";
constexpr wchar_t kAskReport[] = L"\r\n\r\nOuvrir le rapport détaillé Windows ?";
constexpr wchar_t kNoReport[] = L"Rapport Windows non disponible.";

std::wstring Value(const std::optional<std::wstring>& text) {
    return text.value_or(L"");
}

// The first property of each instance as a number; instances without one are left out.
std::vector<uint64_t> Capacities(const wchar_t* className, const wchar_t* property) {
    const std::array<std::wstring, 1> properties{property};
    std::vector<uint64_t> values;
    for (const Instance& instance : ClassInstances(L"ROOT\\WMI", className, properties))
        if (const auto number = NumberOf(instance.at(0))) values.push_back(*number);
    return values;
}

class WmiBatterySource final : public BatterySource {
public:
    std::vector<Battery> Batteries() override {
        const std::array<std::wstring, 3> properties{L"Name", L"EstimatedChargeRemaining", L"Status"};
        std::vector<Battery> batteries;
        for (const Instance& instance : ClassInstances(L"ROOT\\CIMV2", L"Win32_Battery", properties))
            batteries.push_back({Value(instance.at(0)), Value(instance.at(1)), Value(instance.at(2))});
        return batteries;
    }
    std::vector<uint64_t> DesignedCapacities() override {
        return Capacities(L"BatteryStaticData", L"DesignedCapacity");
    }
    std::vector<uint64_t> FullChargedCapacities() override {
        return Capacities(L"BatteryFullChargedCapacity", L"FullChargedCapacity");
    }
};

// A query that fails counts as one without instances.
template <typename Query> auto OrNone(Query query) -> decltype(query()) {
    try {
        return query();
    } catch (const core::Error&) {
        return {};
    }
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines)
        text += (text.empty() ? L"" : L"\r\n") + line;
    return text;
}

} // namespace

BatterySource& SystemBatterySource() {
    static WmiBatterySource source;
    return source;
}

std::wstring ThousandthsText(uint64_t thousandths) {
    uint64_t tenths = thousandths / 100;
    const uint64_t rest = thousandths % 100;
    if (rest > 50 || (rest == 50 && tenths % 2 == 1)) ++tenths;
    std::wstring text = std::to_wstring(tenths / 10);
    if (tenths % 10) text += L"." + std::to_wstring(tenths % 10);
    return text;
}

std::vector<std::wstring> BatteryLines(const std::vector<Battery>& batteries,
                                       const std::vector<uint64_t>& designed,
                                       const std::vector<uint64_t>& fullCharged) {
    std::vector<std::wstring> lines;
    for (const Battery& battery : batteries) {
        lines.push_back(L"Modèle : " + battery.name);
        lines.push_back(L"Charge restante : " + battery.estimatedChargeRemaining + L" %");
        lines.push_back(L"État : " + battery.status);
    }
    if (designed.empty() || fullCharged.empty() || designed.front() == 0) {
        lines.push_back(kHealthUnknown);
        return lines;
    }
    const uint64_t design = designed.front(), full = fullCharged.front();
    lines.push_back(L"Capacité de conception : " + ThousandthsText(design) + L" Wh");
    lines.push_back(L"Capacité actuelle : " + ThousandthsText(full) + L" Wh");
    // 100 × full ÷ design in thousandths of a percent, truncated; when what was cut off makes
    // an apparent tie (a 5 in the hundredths) larger than a tie, it rounds up, not to even.
    const uint64_t scaled = full * 100000;
    uint64_t health = scaled / design;
    if (health % 100 == 50 && scaled % design != 0) ++health;
    const std::wstring healthText = ThousandthsText(health);
    lines.push_back(L"Santé estimée : " + healthText + L" %");
    return lines;
}

std::wstring NewBatteryReportPath() {
    return core::JoinPath(core::TempFolder(), L"Orvane_Batterie_" + core::NewGuidText() + L".html");
}

void MakeBatteryReport(const std::wstring& path) {
    const std::array<std::wstring, 3> arguments{L"/batteryreport", L"/output", path};
    core::RunTool(core::SystemToolPath(L"powercfg.exe"), arguments);
}

void RunBatteryDiagnosis(BatterySource& source, BatteryCardSystem& system, const std::wstring& reportPath) {
    try {
        const std::vector<Battery> batteries = OrNone([&] { return source.Batteries(); });
        if (batteries.empty()) {
            system.Inform(kNoBattery, L"Batterie", false);
            return;
        }
        const std::vector<std::wstring> lines =
            BatteryLines(batteries, OrNone([&] { return source.DesignedCapacities(); }),
                         OrNone([&] { return source.FullChargedCapacities(); }));
        system.MakeReport(reportPath);
        if (!system.Ask(Joined(lines) + kAskReport, L"Diagnostic batterie")) return;
        if (system.ReportExists(reportPath))
            system.OpenReport(reportPath);
        else
            system.Inform(kNoReport, L"Batterie", true);
    } catch (const core::Error& error) {
        system.ShowError(L"Batterie : " + error.message(), L"Erreur");
    }
}

} // namespace orvane::diagnostics
