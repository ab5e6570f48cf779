// A lock and a condition variable on the system's slim reader/writer lock and condition
// variable. Their waits and wakes stay inside the process; the run-time's std::mutex and
// std::condition_variable (the POSIX thread layer of this toolchain) wait and wake through
// semaphore and event objects, one request to the system per wait and per wake, which the
// files copy paid several times per file between its lanes.
#pragma once

#include <windows.h>

#include <mutex>

namespace orvane::core {

// Usable with std::lock_guard and std::unique_lock.
class SlimLock {
public:
    SlimLock() noexcept = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    void lock() noexcept { ::AcquireSRWLockExclusive(&lock_); }
    bool try_lock() noexcept { return ::TryAcquireSRWLockExclusive(&lock_) != FALSE; }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&lock_); }

private:
    friend class SlimCondition;
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
public:
    SlimCondition() noexcept = default;
    SlimCondition(const SlimCondition&) = delete;
    SlimCondition& operator=(const SlimCondition&) = delete;

    void notify_one() noexcept { ::WakeConditionVariable(&condition_); }
    void notify_all() noexcept { ::WakeAllConditionVariable(&condition_); }

    // Waits, `lock` released meanwhile, until `ready()` holds (checked under the lock, first
    // before any wait, so a wake that came before the wait is never lost).
    template <typename Predicate> void wait(std::unique_lock<SlimLock>& lock, Predicate ready) {
        while (!ready())
            ::SleepConditionVariableSRW(&condition_, &lock.mutex()->lock_, INFINITE, 0);
    }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

} // namespace orvane::core
