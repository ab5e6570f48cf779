#include "personal/copy_pool.h"

#include <algorithm>
#include <new>

#include "core/user_rights.h"
#include "personal/file_copy.h"

namespace orvane::personal {

namespace {

// Lane buffers are page-aligned, so they also serve reads that bypass the system's cache, and
// zero-filled when the lane starts, so the memory they take is taken from the start.
constexpr std::align_val_t kBufferAlignment{4096};

struct AlignedDelete {
    void operator()(std::byte* bytes) const noexcept { ::operator delete[](bytes, kBufferAlignment); }
};

// The lane's thread runs under the starting thread's token for as long as it lives.
class AdoptedToken {
public:
    explicit AdoptedToken(HANDLE token) noexcept {
        if (!token) return;
        if (::SetThreadToken(nullptr, token))
            adopted_ = true;
        else
            error_ = ::GetLastError();
    }
    AdoptedToken(const AdoptedToken&) = delete;
    AdoptedToken& operator=(const AdoptedToken&) = delete;
    ~AdoptedToken() {
        if (adopted_) ::RevertToSelf();
    }
    DWORD error() const noexcept { return error_; }

private:
    bool adopted_ = false;
    DWORD error_ = 0;
};

} // namespace

unsigned SmallLaneCount(unsigned processors) noexcept {
    return std::clamp(processors * 2, 4u, 8u);
}

CopyPool::CopyPool(unsigned smallLanes, Run run)
    : run_(std::move(run)), token_(core::CurrentThreadToken()), smallLanes_(std::max(smallLanes, 1u)) {
    try {
        large_.threads.emplace_back([this] { Lane(large_, kLargeLaneBuffer); });
        for (size_t i = 0; i < smallLanes_; ++i)
            small_.threads.emplace_back([this] { Lane(small_, kSmallLaneBuffer); });
    } catch (...) {
        Finish();
        throw;
    }
}

CopyPool::~CopyPool() {
    Finish();
}

void CopyPool::Submit(const CopyJob& job, bool large) {
    std::unique_lock lock(mutex_);
    Queue& queue = large ? large_ : small_;
    if (!large) space_.wait(lock, [this] { return small_.jobs.size() < kSmallBacklog * smallLanes_; });
    queue.jobs.push_back(job);
    queue.work.notify_one(); // one job: one lane
}

void CopyPool::Finish() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    large_.work.notify_all();
    small_.work.notify_all();
    for (Queue* queue : {&large_, &small_}) {
        for (std::thread& thread : queue->threads)
            if (thread.joinable()) thread.join();
        queue->threads.clear();
    }
}

void CopyPool::Lane(Queue& queue, size_t bufferBytes) noexcept {
    const AdoptedToken adopted(token_.get());
    const std::unique_ptr<std::byte[], AlignedDelete> bytes(new (kBufferAlignment, std::nothrow)
                                                                std::byte[bufferBytes]());
    // Without its buffer the lane still takes its jobs, and each fails with that reason.
    DestinationFolder destination;
    const CopyLane lane{{bytes.get(), bytes ? bufferBytes : 0},
                        &destination,
                        adopted.error() != 0 ? adopted.error()
                        : bytes              ? DWORD{0}
                                             : DWORD{ERROR_NOT_ENOUGH_MEMORY}};
    for (;;) {
        CopyJob job;
        {
            std::unique_lock lock(mutex_);
            queue.work.wait(lock, [&] { return closing_ || !queue.jobs.empty(); });
            if (queue.jobs.empty()) return;
            job = queue.jobs.front();
            queue.jobs.pop_front();
        }
        space_.notify_one();
        run_(job, lane);
    }
}

} // namespace orvane::personal
