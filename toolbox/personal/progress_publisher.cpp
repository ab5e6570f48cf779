#include "personal/progress_publisher.h"

#include "core/progress_record.h"
#include "core/user_rights.h"

namespace orvane::personal {

namespace {

class SteadyProgressClock final : public ProgressPublisher::Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, TimePoint deadline,
                   const std::function<bool()>& ready) override {
        if (deadline == TimePoint::max())
            changed.wait(lock, ready);
        else
            changed.wait_until(lock, deadline, ready);
    }
};

} // namespace

ProgressPublisher::Clock& ProgressPublisher::SteadyClock() {
    static SteadyProgressClock clock;
    return clock;
}

ProgressPublisher::ProgressPublisher(const std::wstring& progressPath)
    : ProgressPublisher(progressPath.empty() ? Writer() : Writer([progressPath](const core::Progress& state) {
          core::WriteOrvaneProgress(progressPath, state);
      })) {}

ProgressPublisher::ProgressPublisher(Writer writer, std::chrono::milliseconds spacing, Clock& clock)
    : writer_(std::move(writer)), spacing_(spacing), clock_(clock) {
    if (writer_)
        // The writer acts with the rights of the thread that made the publisher (a worker that
        // writes its files with its user's rights writes its progress with them too).
        thread_ = std::thread([this, token = core::CurrentThreadToken()]() noexcept {
            try {
                const core::ActingAs rights(token.get());
                Run();
            } catch (...) {
            }
        });
}

ProgressPublisher::~ProgressPublisher() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ProgressPublisher::Publish(core::Progress state) {
    if (!writer_) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(state);
        wake = idle_; // a writer in its spacing, or writing, finds the state by itself
    }
    if (wake) changed_.notify_all();
}

void ProgressPublisher::Flush() {
    if (!writer_) return;
    std::unique_lock lock(mutex_);
    flushing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_ && !writing_; });
    flushing_ = false;
}

uint64_t ProgressPublisher::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void ProgressPublisher::Run() {
    std::unique_lock lock(mutex_);
    std::optional<Clock::TimePoint> lastWrite;
    for (;;) {
        idle_ = true;
        clock_.WaitUntil(lock, changed_, Clock::TimePoint::max(), [this] { return pending_ || stopping_; });
        idle_ = false;
        if (!pending_) return; // stopping, and everything written
        // The spacing since the last write: newer states replace this one meanwhile; a flush or
        // the end cuts it short.
        if (lastWrite)
            clock_.WaitUntil(lock, changed_, *lastWrite + spacing_,
                             [this] { return stopping_ || flushing_; });
        core::Progress state = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        try {
            writer_(state);
        } catch (...) {
            // A progress write never stops the copy.
        }
        lastWrite = clock_.Now();
        lock.lock();
        writing_ = false;
        ++written_;
        if (flushing_) changed_.notify_all();
    }
}

} // namespace orvane::personal
