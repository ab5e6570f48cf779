// The progress file of the files copy worker, written by a thread of its own. The copy
// publishes a state at every point where the run reports progress (after each folder of the analysis whose
// count is a multiple of 250, in the chunk loop at most every 350 ms, after every file ...) and
// goes on at once; the writer thread writes the newest published state through the side file
// and its move (Write-OrvaneProgress). The rule: a state published while nothing was written for
// kSpacing is written at once; otherwise the writer waits until kSpacing has passed since the end of
// the last write and then writes the newest state published meanwhile (the ones in between are
// never written). A reader (the window polls every 650 ms) thus always sees a complete file at most
// kSpacing behind, and the writes (a side file and a move each, up to a millisecond) no longer cost
// the copy of a tree of small files half its time.
// The writer thread acts with the rights of the thread that made the publisher.
// Flush writes at once and waits: phase changes and the end are never late. The destructor writes
// what is pending at once too. The spacing is counted on a Clock: the steady clock in the worker,
// a clock the test moves by hand in the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/progress_record.h"

namespace orvane::personal {

class ProgressPublisher {
public:
    using Writer = std::function<void(const core::Progress&)>;

    // The time the writer thread counts the spacing on, and its waits on that time.
    class Clock {
    public:
        using TimePoint = std::chrono::steady_clock::time_point;
        virtual ~Clock() = default;
        virtual TimePoint Now() const = 0;
        // Waits on `changed`, whose mutex `lock` holds, until `ready()` holds or Now() reaches
        // `deadline` (TimePoint::max(): no deadline). Called on the writer thread only.
        virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                               TimePoint deadline, const std::function<bool()>& ready) = 0;
    };
    // std::chrono::steady_clock, shared by every publisher.
    static Clock& SteadyClock();

    // The least time between two writes, unless a flush asks for one.
    static constexpr std::chrono::milliseconds kSpacing{50};

    // Writes to `progressPath` with Write-OrvaneProgress; nothing at all when the path is empty.
    explicit ProgressPublisher(const std::wstring& progressPath);
    // Tests pass their own writer and clock; `clock` must outlive the publisher.
    explicit ProgressPublisher(Writer writer, std::chrono::milliseconds spacing = kSpacing,
                               Clock& clock = SteadyClock());
    // Writes the newest state if it is not written yet, then ends the thread.
    ~ProgressPublisher();
    ProgressPublisher(const ProgressPublisher&) = delete;
    ProgressPublisher& operator=(const ProgressPublisher&) = delete;

    // Hands over a state and returns at once; it replaces a state not yet written.
    void Publish(core::Progress state);

    // Returns once the newest published state has been written.
    void Flush();

    // How many states were written (tests and the bench).
    uint64_t Written() const;

private:
    void Run();

    Writer writer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<core::Progress> pending_;
    bool writing_ = false;
    bool idle_ = false; // the writer waits for a state to write
    bool stopping_ = false;
    bool flushing_ = false;
    std::chrono::milliseconds spacing_;
    Clock& clock_;
    uint64_t written_ = 0;
    std::thread thread_;
};

} // namespace orvane::personal
