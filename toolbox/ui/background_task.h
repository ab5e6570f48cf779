// Work done off the window's thread: a query or a tool that may take seconds runs on a thread
// of its own while the window keeps painting and answering; what it gives is handed back to
// the window's thread (through a message to a small window of the task's own) and shown from
// there. One run at a time: a start while a run goes is refused.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/unique_handle.h"

namespace orvane::ui {

class BackgroundTask {
public:
    BackgroundTask() = default;
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    // A run still going is left to end on its own; what it gives is dropped.
    ~BackgroundTask();

    // A run has started and its answer has not been handled yet.
    bool Running() const noexcept { return running_; }

    // Drops what a run still going gives (neither handler is called) and ends the wait cursor;
    // the work is left to end on its own. For an owner whose window goes before it does. A
    // later Start runs again.
    void Abandon() noexcept;

    // Runs `work` on a thread of its own, unless a run goes (false: nothing is started). Later,
    // on the thread that called Start (it must run a message loop), `done` receives what the
    // work gave, or `failed` the message of what it threw; the run counts as going until that
    // handler returns. With `busyWindow`, the wait cursor shows over that window until then.
    // Nothing `work` throws crosses its thread's entry; `done` and `failed` handle their own.
    template <typename Result>
    bool Start(std::function<Result()> work, std::function<void(Result)> done,
               std::function<void(const std::wstring& message)> failed, HWND busyWindow = nullptr) {
        return StartWork(
            [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
                auto result = std::make_shared<Result>(work());
                return [done, result] { done(std::move(*result)); };
            },
            std::move(failed), busyWindow);
    }

private:
    using Answer = std::function<void()>;

    bool StartWork(std::function<Answer()> work, std::function<void(const std::wstring&)> failed,
                   HWND busyWindow);
    void Finish(Answer& answer) noexcept;
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK BusyCursorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR) noexcept;

    core::UniqueWindow window_;
    std::thread thread_;
    bool running_ = false;
    HWND busyWindow_ = nullptr;
};

} // namespace orvane::ui
