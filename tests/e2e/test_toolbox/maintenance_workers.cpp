// The test build of the toolbox for the maintenance cards: the shipped window and card handlers,
// the real worker modes, but restore points and BitLocker volumes (which the test platform lacks)
// taken from a scenario file, C:\orvane-fakes\maintenance.json. It is never shipped.
//
//   "points":            [[sequence number, description], ...]   the restore points before the request
//   "appear_on_listing": n        the n-th listing after the request shows the requested point
//   "create_error":      text     the request fails with this text
//   "available":         false    this Windows has no volume encryption (default true)
//   "volumes":           [volume records as the BitLockerStatus result writes them]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "maintenance/bitlocker_status.h"
#include "maintenance/cleanup_worker.h"
#include "maintenance/repair_worker.h"
#include "maintenance/restore_point_worker.h"
#include "workers.h"

namespace orvane {

namespace {

core::Record Scenario() {
    return core::ReadRecord(L"C:\\orvane-fakes\\maintenance.json");
}

class ScenarioPoints : public maintenance::RestorePoints {
public:
    std::vector<maintenance::RestorePointInfo> List() override {
        const core::Record scenario = Scenario();
        std::vector<maintenance::RestorePointInfo> points;
        for (const auto& point : scenario.value("points", core::Record::array()))
            points.push_back({point.at(0).get<int64_t>(), core::Utf8ToWide(point.at(1).get<std::string>())});
        if (requested_ && ++listingsAfterRequest_ >= scenario.value("appear_on_listing", 1000)) {
            int64_t next = 1;
            for (const auto& point : points)
                next = std::max(next, point.sequenceNumber + 1);
            points.push_back({next, *requested_});
        }
        return points;
    }
    void Create(const std::wstring& description) override {
        const core::Record scenario = Scenario();
        if (scenario.contains("create_error"))
            throw core::Error(core::Utf8ToWide(scenario["create_error"].get<std::string>()));
        requested_ = description;
    }

private:
    std::optional<std::wstring> requested_;
    int listingsAfterRequest_ = 0;
};

class ScenarioVolumes : public maintenance::BitLockerVolumes {
public:
    bool Available() override { return Scenario().value("available", true); }
    std::vector<maintenance::BitLockerVolume> List() override {
        std::vector<maintenance::BitLockerVolume> volumes;
        for (const auto& v : Scenario().value("volumes", core::Record::array()))
            volumes.push_back(
                {core::Utf8ToWide(v["Drive"].get<std::string>()),
                 core::Utf8ToWide(v["VolumeStatus"].get<std::string>()), v["EncryptionPercent"].get<int>(),
                 core::Utf8ToWide(v["Protection"].get<std::string>()),
                 core::Utf8ToWide(v["Lock"].get<std::string>()), v["RecoveryProtector"].get<bool>()});
        return volumes;
    }
};

int RestorePointWorker(const core::WorkerRequest& parameters) {
    ScenarioPoints points;
    return maintenance::RunRestorePointWorker(
        parameters, {core::TestOrvaneAdmin, &points,
                     [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }, core::Now});
}

int BitLockerWorker(const core::WorkerRequest& parameters) {
    ScenarioVolumes volumes;
    return maintenance::RunBitLockerStatusWorker(parameters, {core::TestOrvaneAdmin, &volumes, core::Now});
}

} // namespace

WorkerEntry FindWorker(core::Mode mode) noexcept {
    switch (mode) {
    case core::Mode::Cleanup:
        return maintenance::InvokeCleanupWorker;
    case core::Mode::Analyze:
    case core::Mode::Repair:
        return maintenance::InvokeRepairWorker;
    case core::Mode::RestorePoint:
        return RestorePointWorker;
    case core::Mode::BitLockerStatus:
        return BitLockerWorker;
    default:
        return nullptr;
    }
}

} // namespace orvane
