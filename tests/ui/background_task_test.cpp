// Work off the window's thread: the answer comes back on the thread that started it, through
// its message loop; one run at a time; a failure reaches its handler as a message; a task that
// goes while its work runs does not wait for it, and its answer is dropped.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/text.h"
#include "ui/background_task.h"

namespace {

using orvane::ui::BackgroundTask;

// Runs this thread's message loop until `done` holds or 10 s have passed.
template <typename Done> bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(5);
    }
    return true;
}

TEST(BackgroundTask, TheAnswerComesBackOnTheStartingThreadAndOneRunGoesAtATime) {
    BackgroundTask task;
    const DWORD window = ::GetCurrentThreadId();
    std::atomic<bool> release{false};
    std::atomic<DWORD> workThread{0};
    std::optional<int> answer;
    DWORD answerThread = 0;
    ASSERT_TRUE(task.Start<int>(
        [&] {
            workThread = ::GetCurrentThreadId();
            while (!release)
                ::Sleep(5);
            return 42;
        },
        [&](int value) {
            answer = value;
            answerThread = ::GetCurrentThreadId();
            EXPECT_TRUE(task.Running()); // the run goes until its handler returns
        },
        [](const std::wstring& message) { ADD_FAILURE() << orvane::core::WideToUtf8(message); }));
    EXPECT_TRUE(task.Running());
    // A second start while the first goes is refused and runs nothing.
    bool secondRan = false;
    EXPECT_FALSE(task.Start<int>(
        [&] {
            secondRan = true;
            return 0;
        },
        [](int) {}, [](const std::wstring&) {}));

    ASSERT_TRUE(PumpUntil([&] { return workThread != 0; }));
    EXPECT_NE(workThread.load(), window);
    EXPECT_FALSE(answer.has_value());
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return !task.Running(); }));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(answerThread, window);
    EXPECT_FALSE(secondRan);

    // Once answered, the task starts again.
    std::optional<std::wstring> failure;
    ASSERT_TRUE(task.Start<int>([]() -> int { throw orvane::core::Error(L"WMI : pas de réponse (requête)"); },
                                [](int) { ADD_FAILURE() << "an answer after a failure"; },
                                [&](const std::wstring& message) { failure = message; }));
    ASSERT_TRUE(PumpUntil([&] { return !task.Running(); }));
    EXPECT_EQ(failure, L"WMI : pas de réponse (requête)");
}

// A run whose work waits to be released, and whose answer, or failure, is only noted.
struct HeldRun {
    std::atomic<bool> release{false}, ended{false};
    bool answered = false;

    bool StartOn(BackgroundTask& task) {
        return task.Start<int>(
            [this] {
                while (!release)
                    ::Sleep(5);
                ended = true;
                return 1;
            },
            [this](int) { answered = true; }, [this](const std::wstring&) { answered = true; });
    }
    // Lets the work end, then runs the loop on for 200 ms: true when anything was handed back.
    bool AnsweredOnceReleased() {
        release = true;
        EXPECT_TRUE(PumpUntil([&] { return ended.load(); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
        return answered;
    }
};

TEST(BackgroundTask, ATaskThatGoesFirstNeitherWaitsNorAnswers) {
    HeldRun run;
    {
        BackgroundTask task;
        ASSERT_TRUE(run.StartOn(task));
    } // the owner goes while the work runs
    EXPECT_FALSE(run.AnsweredOnceReleased());
}

// An owner whose window goes first abandons the run: nothing it gives is handed back, even
// with the loop running on; the task starts again afterwards.
TEST(BackgroundTask, AnAbandonedRunNeverAnswers) {
    BackgroundTask task;
    HeldRun run;
    ASSERT_TRUE(run.StartOn(task));
    task.Abandon();
    EXPECT_FALSE(task.Running());
    EXPECT_FALSE(run.AnsweredOnceReleased());

    std::optional<int> again;
    ASSERT_TRUE(task.Start<int>(
        [] { return 7; }, [&](int value) { again = value; },
        [](const std::wstring& message) { ADD_FAILURE() << orvane::core::WideToUtf8(message); }));
    ASSERT_TRUE(PumpUntil([&] { return !task.Running(); }));
    EXPECT_EQ(again, 7);
}

} // namespace
