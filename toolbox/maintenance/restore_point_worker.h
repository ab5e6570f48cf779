// The worker mode RestorePoint: asks Windows for a system restore point and reports success
// only once the new point is seen in the list of restore points.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/timestamps.h"

namespace orvane::maintenance {

struct RestorePointInfo {
    int64_t sequenceNumber = 0;
    std::wstring description;
};

// The system's restore points. The platform has no stand-in for them, so tests pass a fake.
class RestorePoints {
public:
    virtual ~RestorePoints() = default;
    // Every restore point of the system. Throws core::Error.
    virtual std::vector<RestorePointInfo> List() = 0;
    // Asks for a point of the type "settings changed" with that description. Throws core::Error
    // when the system refuses (system protection off, ...).
    virtual void Create(const std::wstring& description) = 0;
};

// The native one: System Restore's WMI class in root\default.
std::unique_ptr<RestorePoints> SystemRestorePoints();

inline constexpr int kRestorePointAttempts = 5;
inline constexpr std::chrono::milliseconds kRestorePointWait{2000};

// "Orvane Toolbox V16 {yyyy-MM-dd HH:mm:ss}"
std::wstring RestorePointDescription(const core::Instant& now);

// The description of the point with the highest sequence number; empty when there is none.
std::wstring NewestDescription(const std::vector<RestorePointInfo>& points);

// "Nouveau point de restauration confirmé dans Windows : {description}"
std::wstring RestorePointConfirmedMessage(std::wstring_view description);
extern const wchar_t kNoNewPointMessage[];
// "{error} Aucun nouveau point n'est confirmé. Windows limite ..."
std::wstring RestorePointFailureMessage(std::wstring_view error);

struct RestorePointSystem {
    std::function<bool()> isAdmin;
    RestorePoints* points = nullptr;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<core::Instant()> now;
};

// Invoke-RestorePointWorker: -LogPath. Writes the result record (Success, Action, Message,
// PointCount, LastPoint, Log); returns 0 or 1.
int InvokeRestorePointWorker(const core::WorkerRequest& parameters);
int RunRestorePointWorker(const core::WorkerRequest& parameters, const RestorePointSystem& system);

} // namespace orvane::maintenance
