// A reading that runs off the window's thread and hands its result back on it: the work runs
// on a thread of its own, then a message is posted to the window, whose handler takes the
// result. The window keeps painting and answering meanwhile. When the owner goes first (the
// dialog closed during the reading), the thread finishes on its own and posts nothing.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace orvane::diagnostics {

template <typename Result> class BackgroundReading {
public:
    BackgroundReading() = default;
    ~BackgroundReading() { Abandon(); }
    BackgroundReading(const BackgroundReading&) = delete;
    BackgroundReading& operator=(const BackgroundReading&) = delete;

    // A reading was started and its result not yet taken.
    bool Running() const noexcept { return static_cast<bool>(shared_); }

    // Starts `work` (which owns what it reads) on a thread of its own; once it has ended,
    // `message` is posted to `window`. A reading still running is abandoned. Throws when the
    // thread cannot start.
    template <typename Work> void Start(HWND window, UINT message, Work work) {
        Abandon();
        auto shared = std::make_shared<Shared>();
        shared->window = window;
        shared->message = message;
        std::thread([shared, work = std::move(work)]() mutable noexcept { Run(*shared, work); }).detach();
        shared_ = std::move(shared);
    }

    // On the window's thread, when the message came: the result, or the work's failure
    // thrown again; none when the reading has not ended (a message of an earlier reading).
    std::optional<Result> Take() {
        const std::shared_ptr<Shared> shared = shared_;
        if (!shared) return std::nullopt;
        std::optional<Result> result;
        std::exception_ptr failure;
        {
            const std::lock_guard lock(shared->lock);
            if (!shared->ended) return std::nullopt;
            result = std::move(shared->result);
            failure = shared->failure;
        }
        shared_.reset();
        if (failure) std::rethrow_exception(failure);
        return result;
    }

private:
    struct Shared {
        std::mutex lock;
        HWND window = nullptr;
        UINT message = 0;
        bool ended = false;
        bool abandoned = false;
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    template <typename Work> static void Run(Shared& shared, Work& work) noexcept {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(shared.lock);
        shared.result = std::move(result);
        shared.failure = failure;
        shared.ended = true;
        if (!shared.abandoned) ::PostMessageW(shared.window, shared.message, 0, 0);
    }

    void Abandon() noexcept {
        if (!shared_) return;
        {
            const std::lock_guard lock(shared_->lock);
            shared_->abandoned = true;
        }
        shared_.reset();
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace orvane::diagnostics
