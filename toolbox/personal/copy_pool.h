// The threads of the files copy: a few lanes for small files, copied several at once, and one
// lane for large files, copied one after another with a large buffer (interleaving large files
// on one disk gains nothing). The run decides each file on its own thread and hands the files
// to copy to the pool; each lane owns one buffer for the whole run, so the memory in flight is
// bounded by the lane count, whatever the number of files.
//
// Each lane runs under the token of the thread that made the pool when that thread has one
// (an elevated worker impersonating the user copies with the user's rights on every lane), and
// reverts to the process's own token before it ends.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "core/slim_lock.h"
#include "core/unique_handle.h"

namespace orvane::personal {

// A file at least this long goes to the large lane.
inline constexpr int64_t kLargeFileBytes = 8 << 20;
// The buffers: one per small lane, one for the large lane.
inline constexpr size_t kSmallLaneBuffer = 256 << 10;
inline constexpr size_t kLargeLaneBuffer = 4 << 20;

// Small lanes for a processor count: two per processor, at least 4 and at most 8.
unsigned SmallLaneCount(unsigned processors) noexcept;

struct CopyJob {
    size_t file = 0;   // the file's index in the queue
    bool copy = false; // copy it (else: verify what is already there)
};

class DestinationFolder;

// What a job runs with: its lane's buffer and held destination folder, and why the lane cannot
// copy (0 when it can): it could not take the starting thread's token (a job must then fail
// rather than run with the process's rights), or its buffer could not be allocated.
struct CopyLane {
    std::span<std::byte> buffer;
    DestinationFolder* destination = nullptr;
    DWORD tokenError = 0;
};

class CopyPool {
public:
    // Runs `run` on the lanes; `run` must not throw (what it throws is lost).
    using Run = std::function<void(const CopyJob&, const CopyLane&)>;

    CopyPool(unsigned smallLanes, Run run);
    ~CopyPool(); // Finish()
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // Queues a job on the large lane or on the small lanes; waits while the small lanes have
    // kSmallBacklog jobs per lane waiting.
    void Submit(const CopyJob& job, bool large);

    // Returns once every queued job has run and the lanes have ended.
    void Finish();

private:
    struct Queue {
        std::deque<CopyJob> jobs;
        core::SlimCondition work; // a job queued here, or the end
        std::vector<std::thread> threads;
    };
    static constexpr size_t kSmallBacklog = 4;

    void Lane(Queue& queue, size_t bufferBytes) noexcept;

    Run run_;
    core::UniqueHandle token_; // the starting thread's token, if it has one
    core::SlimLock mutex_;
    core::SlimCondition space_; // a small job taken
    bool closing_ = false;
    size_t smallLanes_ = 0;
    Queue small_, large_;
};

} // namespace orvane::personal
