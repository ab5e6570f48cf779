// The progress writer thread. The spacing rule is checked on a clock the test moves by hand: the
// test waits until the writer has looked at the clock's current time and gone to sleep, then
// counts the writes, so every count is exact whatever the machine's speed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../core/scratch.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "personal/progress_publisher.h"

namespace {

using namespace orvane;
using namespace orvane::personal;
using namespace std::chrono_literals;
using Clock = ProgressPublisher::Clock;
using TimePoint = Clock::TimePoint;

// A clock that stands still until Advance. It remembers where the writer sleeps (until which
// time, and which time it last saw) so that the test knows when the writer has taken a step.
class ManualClock final : public Clock {
public:
    TimePoint Now() const override {
        std::lock_guard guard(mutex_);
        return now_;
    }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, TimePoint deadline,
                   const std::function<bool()>& ready) override {
        {
            std::lock_guard guard(mutex_);
            writerMutex_ = lock.mutex();
            writerChanged_ = &changed;
        }
        changed.wait(lock, [&] {
            const bool go = ready() || Now() >= deadline;
            std::lock_guard guard(mutex_);
            seen_ = now_;
            asleepUntil_ = go ? std::nullopt : std::optional(deadline);
            stepped_.notify_all();
            return go;
        });
    }

    void Advance(std::chrono::milliseconds step) {
        std::unique_lock guard(mutex_);
        if (!writerMutex_) { // the writer has not waited yet: it reads the time when it does
            now_ += step;
            return;
        }
        std::mutex* writerMutex = writerMutex_;
        std::condition_variable* writerChanged = writerChanged_;
        guard.unlock();
        {
            // Under the writer's mutex, so that a writer about to wait cannot miss the change.
            std::lock_guard writer(*writerMutex);
            std::lock_guard again(mutex_);
            now_ += step;
        }
        writerChanged->notify_all();
    }

    // Waits until the writer has seen the current time and sleeps until `until` (nullopt: until
    // a state is published). Reports the writer's last step when it does not get there.
    bool WaitForSleep(std::optional<TimePoint> until) {
        const TimePoint wanted = until.value_or(TimePoint::max());
        std::unique_lock guard(mutex_);
        // A bound against a hung writer only: the writer gets there within microseconds.
        if (stepped_.wait_for(guard, 10s, [&] { return seen_ == now_ && asleepUntil_ == wanted; }))
            return true;
        ADD_FAILURE() << "at " << Ms(now_) << " ms the writer "
                      << (seen_ ? "last saw " + std::to_string(Ms(*seen_)) + " ms"
                                : "never looked at the clock")
                      << " and " << (asleepUntil_ ? "sleeps " + Describe(*asleepUntil_) : "is awake")
                      << ", expected to sleep " << Describe(wanted);
        return false;
    }

    TimePoint At(std::chrono::milliseconds since) const { return kStart + since; }
    int64_t Ms(TimePoint time) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(time - kStart).count();
    }

private:
    std::string Describe(TimePoint until) const {
        return until == TimePoint::max() ? "until a state comes"
                                         : "until " + std::to_string(Ms(until)) + " ms";
    }

    static constexpr TimePoint kStart = TimePoint(std::chrono::hours(1000));
    mutable std::mutex mutex_;
    std::condition_variable stepped_;
    TimePoint now_ = kStart;
    std::optional<TimePoint> seen_; // the time the writer last looked at
    std::optional<TimePoint> asleepUntil_;
    std::mutex* writerMutex_ = nullptr;
    std::condition_variable* writerChanged_ = nullptr;
};

// A write: the state's `done`, and the clock's time of the write in milliseconds since its start.
struct Write {
    int64_t done;
    int64_t at;
    bool operator==(const Write&) const = default;
};
using Writes = std::vector<Write>;

void PrintTo(const Write& write, std::ostream* out) {
    *out << "{" << write.done << " at " << write.at << " ms}";
}

class SpacedWrites : public testing::Test {
protected:
    static constexpr std::optional<TimePoint> kUntilPublished = std::nullopt;

    SpacedWrites() {
        publisher_.emplace(
            [this](const core::Progress& state) {
                std::lock_guard guard(mutex_);
                writes_.push_back({state.done, clock_.Ms(clock_.Now())});
                written_.notify_all();
                if (failNext_.exchange(false)) throw std::runtime_error("disque plein");
            },
            50ms, clock_);
    }

    void Publish(int64_t done) {
        publisher_->Publish({core::ProgressPhase::Copy, done, 100, L"f", done, 100});
    }
    std::optional<TimePoint> Until(std::chrono::milliseconds since) { return clock_.At(since); }

    // Waits for `expected.size()` writes, then for the writer to sleep until `until` having seen
    // the clock's time: then no further write can come, and the writes are exactly `expected`.
    void ExpectWrites(const Writes& expected, std::optional<TimePoint> until) {
        {
            std::unique_lock guard(mutex_);
            // A bound against a hung writer only.
            written_.wait_for(guard, 30s, [&] { return writes_.size() >= expected.size(); });
        }
        ASSERT_TRUE(clock_.WaitForSleep(until));
        std::lock_guard guard(mutex_);
        EXPECT_EQ(writes_, expected);
    }

    ManualClock clock_;
    std::mutex mutex_;
    std::condition_variable written_;
    Writes writes_;
    std::atomic<bool> failNext_{false};
    std::optional<ProgressPublisher> publisher_;
};

TEST_F(SpacedWrites, NewestStateOncePerSpacing) {
    // Nothing written for the spacing (nothing written at all): the first state is written at once.
    Publish(1);
    ExpectWrites({{1, 0}}, kUntilPublished);

    // States published within the spacing wait for its end; only the newest is written.
    clock_.Advance(10ms);
    Publish(2);
    Publish(3);
    ExpectWrites({{1, 0}}, Until(50ms));
    clock_.Advance(39ms);
    ExpectWrites({{1, 0}}, Until(50ms)); // one millisecond short
    Publish(4);
    clock_.Advance(1ms);
    ExpectWrites({{1, 0}, {4, 50}}, kUntilPublished);

    // A state published long after the last write is written at once again, and so is one
    // published exactly the spacing after a write.
    clock_.Advance(200ms);
    Publish(5);
    ExpectWrites({{1, 0}, {4, 50}, {5, 250}}, kUntilPublished);
    clock_.Advance(50ms);
    Publish(6);
    ExpectWrites({{1, 0}, {4, 50}, {5, 250}, {6, 300}}, kUntilPublished);
    EXPECT_EQ(publisher_->Written(), 4u);
}

TEST_F(SpacedWrites, FlushAndTheEndCutTheSpacingShort) {
    Publish(1);
    ExpectWrites({{1, 0}}, kUntilPublished);
    Publish(2);
    ExpectWrites({{1, 0}}, Until(50ms));
    publisher_->Flush(); // returns once 2 is written, the clock still at 0
    ExpectWrites({{1, 0}, {2, 0}}, kUntilPublished);
    publisher_->Flush(); // nothing pending: returns at once
    EXPECT_EQ(publisher_->Written(), 2u);

    // The spacing counts from the flushed write.
    clock_.Advance(20ms);
    Publish(3);
    ExpectWrites({{1, 0}, {2, 0}}, Until(50ms));
    clock_.Advance(30ms);
    ExpectWrites({{1, 0}, {2, 0}, {3, 50}}, kUntilPublished);

    // What is pending when the publisher ends is written without waiting for the clock.
    Publish(4);
    ExpectWrites({{1, 0}, {2, 0}, {3, 50}}, Until(100ms));
    publisher_.reset();
    EXPECT_EQ(writes_, (Writes{{1, 0}, {2, 0}, {3, 50}, {4, 50}}));
}

TEST_F(SpacedWrites, FailedWriteStartsTheSpacingAndTheNextStateIsWritten) {
    failNext_ = true;
    Publish(1);
    publisher_->Flush();
    Publish(2);
    ExpectWrites({{1, 0}}, Until(50ms));
    clock_.Advance(50ms);
    publisher_->Flush();
    ExpectWrites({{1, 0}, {2, 50}}, kUntilPublished);
    EXPECT_EQ(publisher_->Written(), 2u);
}

TEST(ProgressPublisher, SteadyClockWritesTheProgressFile) {
    test::ScratchFolder folder(L"files-progress");
    const std::wstring path = folder / L"Orvane_Progress_x.json";
    {
        ProgressPublisher publisher(path);
        publisher.Publish({core::ProgressPhase::Copy, 50, 200, L"C:\\Users\\Zoé\\a.txt", 3, 9});
        publisher.Flush();
        // What the window's progress dialog reads back.
        const core::ProgressReading read = core::ReadProgress(core::ReadRecord(path));
        EXPECT_EQ(read.progress.phase, core::ProgressPhase::Copy);
        EXPECT_EQ(read.percent, 25);
        EXPECT_EQ(read.progress.done, 50);
        EXPECT_EQ(read.progress.total, 200);
        EXPECT_EQ(read.progress.file, L"C:\\Users\\Zoé\\a.txt");
        EXPECT_EQ(read.progress.count, 3);
        EXPECT_EQ(read.progress.fileCount, 9);
        EXPECT_EQ(publisher.Written(), 1u);

        // Without a flush, the steady clock's spacing ends by itself and the newest state is written.
        publisher.Publish({core::ProgressPhase::Copy, 100, 200, L"b.txt", 4, 9});
        publisher.Publish({core::ProgressPhase::Copy, 150, 200, L"c.txt", 5, 9});
        for (int i = 0; i < 3000 && publisher.Written() < 2; ++i) // a bound against a hung writer only
            ::Sleep(10);
        EXPECT_EQ(publisher.Written(), 2u);
        EXPECT_EQ(core::ReadRecord(path)["File"], "c.txt");
    }
    EXPECT_FALSE(core::PathExists(path + L".writing"));
    ProgressPublisher none(std::wstring{});
    none.Publish({core::ProgressPhase::Copy, 1, 1, L"", 0, 0});
    none.Flush(); // nothing to write, nothing to wait for
    EXPECT_EQ(none.Written(), 0u);
}

} // namespace
