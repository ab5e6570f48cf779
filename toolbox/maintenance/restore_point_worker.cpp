/*
 * Asks System Restore for a new point through WMI and reports success only when a later listing
 * shows it. RunRestorePointWorker lists the points, calls Create, then polls List for an entry
 * that was not there before and carries the expected description. An error on that path becomes
 * the result's message instead of leaving the worker body. A last listing then refreshes the
 * figures, the log is rewritten and the record is filled.
 */
#include "maintenance/restore_point_worker.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <thread>

#include "core/error.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/modes.h"
#include "core/process.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/user_rights.h"
#include "core/wmi.h"
#include "core/worker.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis.";
// Starts with a space because RestorePointFailureMessage appends it directly to the error text.
constexpr wchar_t kFailureSentences[] =
    L" Aucun nouveau point n'est confirmé. Windows limite habituellement Checkpoint-Computer à un point par "
    L"24 h. La création manuelle est disponible dans Protection du système.";

// System Restore's own values: a change of settings, at the beginning of a system change.
constexpr int32_t kModifySettings = 12;
constexpr int32_t kBeginSystemChange = 100;

// Each call opens its own connection to the WMI namespace, so no state passes from one poll to the
// next. WMI errors are rethrown as core::Error, the type that the RestorePoints interface
// promises.
class WmiRestorePoints : public RestorePoints {
public:
    std::vector<RestorePointInfo> List() override {
        try {
            core::WmiConnection space(L"ROOT\\DEFAULT");
            std::vector<RestorePointInfo> points;
            // A row without a number or description is kept as 0 or empty text, so it still counts
            // in the number of visible points.
            for (const core::WmiObject& row :
                 space.Query(L"SELECT SequenceNumber, Description FROM SystemRestore"))
                points.push_back({core::WmiInteger(row.get(), L"SequenceNumber").value_or(0),
                                  core::WmiText(row.get(), L"Description").value_or(L"")});
            return points;
        } catch (const core::WmiError& error) {
            throw core::Error(L"Lecture des points de restauration impossible (" + error.message() + L").");
        }
    }

    void Create(const std::wstring& description) override {
        int64_t code = 0;
        try {
            core::WmiConnection space(L"ROOT\\DEFAULT");
            const core::WmiObject out = space.Call(
                L"SystemRestore", L"SystemRestore", L"CreateRestorePoint", [&](IWbemClassObject* in) {
                    core::SetWmiText(in, L"Description", description);
                    core::SetWmiInteger(in, L"RestorePointType", kModifySettings);
                    core::SetWmiInteger(in, L"EventType", kBeginSystemChange);
                });
            // A missing ReturnValue is taken as 0, that is, as not refused. This does not confirm
            // a point: the worker decides that from its own listings.
            code = core::WmiInteger(out.get(), L"ReturnValue").value_or(0);
        } catch (const core::WmiError& error) {
            throw core::Error(L"Demande de point de restauration impossible (" + error.message() + L").");
        }
        // A refusal arrives as a return value of a call that itself worked, not as a WmiError, so
        // it needs its own test. The code is also looked up as a system error to add its text.
        if (code != 0)
            throw core::Error(L"Windows a refusé le point de restauration (code " + std::to_wstring(code) +
                              L") : " + core::SystemMessage(static_cast<DWORD>(code)));
    }
};

std::set<int64_t> SequenceNumbers(const std::vector<RestorePointInfo>& points) {
    std::set<int64_t> numbers;
    for (const RestorePointInfo& point : points)
        numbers.insert(point.sequenceNumber);
    return numbers;
}

} // namespace

const wchar_t kNoNewPointMessage[] =
    L"Windows n'a pas ajouté de nouveau point. Un autre point a peut-être été créé dans les dernières 24 h. "
    L"Ouvre Protection du système (SystemPropertiesProtection.exe) pour tenter une création manuelle.";

std::unique_ptr<RestorePoints> SystemRestorePoints() {
    return std::make_unique<WmiRestorePoints>();
}

std::wstring RestorePointDescription(const core::Instant& now) {
    return L"Orvane Toolbox V16 " + core::ReadableLocal(now);
}

std::wstring NewestDescription(const std::vector<RestorePointInfo>& points) {
    // The highest sequence number decides, not the order of the rows: 41, 43, 42 gives the
    // description of 43. For an empty list max_element returns end, which must not be
    // dereferenced.
    const auto newest = std::max_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.sequenceNumber < b.sequenceNumber;
    });
    return newest == points.end() ? std::wstring() : newest->description;
}

std::wstring RestorePointConfirmedMessage(std::wstring_view description) {
    return L"Nouveau point de restauration confirmé dans Windows : " + std::wstring(description);
}

std::wstring RestorePointFailureMessage(std::wstring_view error) {
    return std::wstring(error) + kFailureSentences;
}

int InvokeRestorePointWorker(const core::WorkerRequest& parameters) {
    // Owns the object for the whole run; the RestorePointSystem below only borrows the raw
    // pointer.
    const std::unique_ptr<RestorePoints> points = SystemRestorePoints();
    return RunRestorePointWorker(
        parameters, {core::TestOrvaneAdmin, points.get(),
                     [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }, core::Now});
}

int RunRestorePointWorker(const core::WorkerRequest& parameters, const RestorePointSystem& system) {
    const core::Record start = core::WorkerStartRecord(core::Mode::RestorePoint, parameters);
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        bool success = false;
        std::wstring message;
        int64_t pointCount = 0;
        std::wstring lastPoint;
        try {
            if (!system.isAdmin()) throw core::Error(kNoAdminMessage);
            // Has to come before Create, since these numbers are what tells a new point from an
            // old one. If this listing fails, no point is requested.
            const std::vector<RestorePointInfo> before = system.points->List();
            pointCount = static_cast<int64_t>(before.size());
            const std::set<int64_t> known = SequenceNumbers(before);
            lastPoint = NewestDescription(before);
            // Built once and used for both the request and the comparison. The text holds the time
            // to the second, so building it again later could give one that never matches.
            const std::wstring expected = RestorePointDescription(system.now());
            system.points->Create(expected);
            // Waits before each listing, the first included: with five attempts of 2000 ms, a
            // missing point is reported after at least ten seconds. The first match ends the loop.
            for (int attempt = 0; attempt < kRestorePointAttempts && !success; ++attempt) {
                system.sleep(kRestorePointWait);
                const std::vector<RestorePointInfo> now = system.points->List();
                pointCount = static_cast<int64_t>(now.size());
                // Both tests are needed. With 41 and 42 known, a 43 made by another program under
                // another description is ignored, and an old point is ruled out by its number even
                // if its text matches.
                success = std::any_of(now.begin(), now.end(), [&](const RestorePointInfo& point) {
                    return !known.contains(point.sequenceNumber) &&
                           core::EqualsIgnoringCase(point.description, expected);
                });
            }
            if (success) lastPoint = expected;
            message = success ? RestorePointConfirmedMessage(expected) : std::wstring(kNoNewPointMessage);
        } catch (...) {
            // Reset because building the confirmation text can still throw after the search has
            // set it to true.
            success = false;
            message = RestorePointFailureMessage(core::CurrentExceptionMessage());
        }
        // Runs after success and failure alike and touches only the figures, not the outcome or
        // message. The last point is filled in only if still empty, so a confirmed description is
        // not replaced.
        try {
            const std::vector<RestorePointInfo> final = system.points->List();
            pointCount = static_cast<int64_t>(final.size());
            if (lastPoint.empty()) lastPoint = NewestDescription(final);
        } catch (...) {
            // the figures of the last listing that succeeded stay
        }
        // The log is optional, and a failure to write it is swallowed so that the record below
        // still receives the outcome.
        if (!core::IsBlank(p.logPath)) {
            try {
                // The log is the user's: written with the user's rights, never through a link.
                core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
                log.Replace();
                log.Write(std::string(core::kUtf8Bom) +
                          core::WideToUtf8(message + L"\r\nPoints visibles : " + std::to_wstring(pointCount) +
                                           L"\r\nDernier point : " + lastPoint + L"\r\n"));
            } catch (...) {
            }
        }
        core::SetWorkerOutcome(record, success, message);
        record["PointCount"] = pointCount;
        record["LastPoint"] = core::WideToUtf8(lastPoint);
    });
}

} // namespace orvane::maintenance
