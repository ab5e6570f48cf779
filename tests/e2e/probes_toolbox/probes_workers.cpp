// The test build of the toolbox for the header probes: the shipped window and cards, the real
// probe workers, with stand-ins chosen by environment variables for what the test platform
// lacks:
//   ORVANE_TEST_DISKS        the physical disks, a JSON array of {"Name","Size","Health"}
//                            (Size in bytes), or "fail" for a storage provider that fails;
//                            unset: no disk at all
//   ORVANE_TEST_DISKS_DELAY_MS   a wait before the disks are listed (a slow provider)
//   ORVANE_TEST_INTERFACES   the network interfaces, a JSON array of {"name","description",
//                            "type","up","speed","gateways","ipv4"}; unset: the system's
//   ORVANE_TEST_PC_DELAY_MS  a wait before the PC summary is gathered (a slow probe)
//   ORVANE_TEST_BATTERY      card 24's battery, {"name","charge","status","designed","full"}
//                            (capacities in mWh); unset: the system's (none on the platform)
//   ORVANE_TEST_DEVICES_DELAY_MS  a wait before card 27 reads the system's devices (a slow query)
// Everything else (HTTP, netsh, WMI, registry, Winsock) is the real thing.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "core/error.h"
#include "core/exchange.h"
#include "core/result_record.h"
#include "core/files.h"
#include "core/text.h"
#include "diagnostics/device_cards.h"
#include "diagnostics/network_test_worker.h"
#include "diagnostics/network_worker.h"
#include "diagnostics/pc_summary_worker.h"
#include "diagnostics/system_status_worker.h"
#include "workers.h"

namespace orvane {

namespace {

using Json = nlohmann::json;

void WaitFor(const wchar_t* variable) {
    const std::wstring delay = core::EnvironmentVariable(variable);
    if (!delay.empty()) ::Sleep(static_cast<DWORD>(std::wcstoul(delay.c_str(), nullptr, 10)));
}

class ScriptedDisks : public diagnostics::PhysicalDiskSource {
public:
    std::vector<diagnostics::PhysicalDisk> List() override {
        WaitFor(L"ORVANE_TEST_DISKS_DELAY_MS");
        const std::string text = core::WideToUtf8(core::EnvironmentVariable(L"ORVANE_TEST_DISKS"));
        if (text.empty()) return {};
        if (text == "fail") throw core::Error(L"Get-PhysicalDisk indisponible");
        std::vector<diagnostics::PhysicalDisk> disks;
        for (const Json& item : Json::parse(text))
            disks.push_back({core::Utf8ToWide(item.at("Name").get<std::string>()),
                             item.at("Size").get<uint64_t>(),
                             core::Utf8ToWide(item.at("Health").get<std::string>())});
        return disks;
    }
};

std::vector<std::wstring> Texts(const Json& list) {
    std::vector<std::wstring> texts;
    for (const Json& item : list)
        texts.push_back(core::Utf8ToWide(item.get<std::string>()));
    return texts;
}

std::vector<diagnostics::NetInterface> ScriptedInterfaces(const std::string& text) {
    std::vector<diagnostics::NetInterface> list;
    for (const Json& item : Json::parse(text)) {
        diagnostics::NetInterface adapter;
        adapter.name = core::Utf8ToWide(item.value("name", ""));
        adapter.description = core::Utf8ToWide(item.value("description", ""));
        adapter.type = item.value("type", 6UL);
        adapter.up = item.value("up", true);
        adapter.speed = item.value("speed", int64_t{0});
        adapter.gateways = Texts(item.value("gateways", Json::array()));
        adapter.ipv4 = Texts(item.value("ipv4", Json::array()));
        list.push_back(std::move(adapter));
    }
    return list;
}

class ScriptedBattery : public diagnostics::BatterySource {
public:
    std::vector<diagnostics::Battery> Batteries() override {
        const std::optional<Json> battery = Scripted();
        if (!battery) return diagnostics::SystemBatterySource().Batteries();
        return {{core::Utf8ToWide(battery->value("name", "")), core::Utf8ToWide(battery->value("charge", "")),
                 core::Utf8ToWide(battery->value("status", ""))}};
    }
    std::vector<diagnostics::Capacity> DesignedCapacities() override { return Capacities("designed"); }
    std::vector<diagnostics::Capacity> FullChargedCapacities() override { return Capacities("full"); }

private:
    static std::optional<Json> Scripted() {
        const std::string text = core::WideToUtf8(core::EnvironmentVariable(L"ORVANE_TEST_BATTERY"));
        if (text.empty()) return std::nullopt;
        return Json::parse(text);
    }
    std::vector<diagnostics::Capacity> Capacities(const char* key) {
        const std::optional<Json> battery = Scripted();
        if (!battery) return {};
        return {battery->value(key, uint64_t{0})};
    }
};

class SlowDevices : public diagnostics::DeviceSource {
public:
    std::vector<diagnostics::Device> Devices() override {
        WaitFor(L"ORVANE_TEST_DEVICES_DELAY_MS");
        return diagnostics::SystemDeviceSource().Devices();
    }
};

// Cards 24 and 27 read these from the start.
const bool kCardSourcesSet = [] {
    static ScriptedBattery battery;
    static SlowDevices devices;
    diagnostics::SetDeviceCardSources(battery, devices);
    return true;
}();

int NetworkWorker(const core::WorkerRequest& parameters) {
    const std::string interfaces = core::WideToUtf8(core::EnvironmentVariable(L"ORVANE_TEST_INTERFACES"));
    if (interfaces.empty()) return diagnostics::InvokeNetworkWorker(parameters);
    diagnostics::NetworkSources sources = diagnostics::SystemNetworkSources(diagnostics::LoadProbeSettings());
    sources.interfaces = [interfaces] { return ScriptedInterfaces(interfaces); };
    diagnostics::SaveProbeRecord(parameters.resultPath, diagnostics::GatherNetworkRecord(sources));
    return 0;
}

int PCSummaryWorker(const core::WorkerRequest& parameters) {
    WaitFor(L"ORVANE_TEST_PC_DELAY_MS");
    return diagnostics::InvokePCSummaryWorker(parameters);
}

int SystemStatusWorker(const core::WorkerRequest& parameters) {
    ScriptedDisks disks;
    return diagnostics::RunSystemStatusWorker(parameters, disks);
}

} // namespace

WorkerEntry FindWorker(core::Mode mode) noexcept {
    switch (mode) {
    case core::Mode::Network:
        return NetworkWorker;
    case core::Mode::PCSummary:
        return PCSummaryWorker;
    case core::Mode::SystemStatus:
        return SystemStatusWorker;
    case core::Mode::NetworkTest:
        return diagnostics::InvokeNetworkTestWorker;
    default:
        return nullptr;
    }
}

} // namespace orvane
