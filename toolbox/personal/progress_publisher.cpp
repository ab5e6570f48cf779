#include "personal/progress_publisher.h"

#include "core/exchange.h"

namespace orvane::personal {

ProgressPublisher::ProgressPublisher(const std::wstring& progressPath)
    : ProgressPublisher(progressPath.empty() ? Writer() : Writer([progressPath](const ProgressState& state) {
          core::WriteOrvaneProgress(progressPath, state.phase, state.done, state.total, state.file,
                                    state.count, state.fileCount);
      })) {}

ProgressPublisher::ProgressPublisher(Writer writer, std::chrono::milliseconds spacing)
    : writer_(std::move(writer)), spacing_(spacing) {
    if (writer_)
        thread_ = std::thread([this]() noexcept {
            try {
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

void ProgressPublisher::Publish(ProgressState state) {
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
    for (;;) {
        idle_ = true;
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        idle_ = false;
        if (!pending_) return; // stopping, and everything written
        ProgressState state = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        try {
            writer_(state);
        } catch (...) {
            // A progress write never stops the copy.
        }
        lock.lock();
        writing_ = false;
        ++written_;
        if (flushing_) changed_.notify_all();
        // The spacing: newer states gather meanwhile; a flush or the end cuts it short.
        changed_.wait_for(lock, spacing_, [this] { return stopping_ || flushing_; });
    }
}

} // namespace orvane::personal
