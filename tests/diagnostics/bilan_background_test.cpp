// The check-and-backups dialog's readings off the window's thread: the result comes back as a
// message to the window, the thread's failure is thrown again there, and a reading whose
// owner went first posts nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "diagnostics/bilan_background.h"

namespace {

using orvane::diagnostics::BackgroundReading;

constexpr UINT kReadMessage = WM_APP + 7;

// A message-only window of the test's thread, and the wait for its message.
class Window {
public:
    Window() {
        hwnd_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~Window() { ::DestroyWindow(hwnd_); }
    HWND get() const { return hwnd_; }

    // Pumps this thread's messages until the reading's message came for the window, or the time ran out.
    bool WaitForRead(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            MSG message;
            while (::PeekMessageW(&message, hwnd_, 0, 0, PM_REMOVE))
                if (message.message == kReadMessage) return true;
            ::Sleep(5);
        }
        return false;
    }

private:
    HWND hwnd_ = nullptr;
};

TEST(BackgroundReading, TheResultArrivesAsAMessageWhileTheCallerGoesOn) {
    Window window;
    ASSERT_TRUE(window.get());
    std::atomic<bool> release{false};
    BackgroundReading<std::wstring> reading;
    reading.Start(window.get(), kReadMessage, [&release] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::wstring(L"TPM : Absent");
    });
    // The caller's thread is free while the work waits: nothing arrived, nothing to take.
    EXPECT_TRUE(reading.Running());
    EXPECT_FALSE(window.WaitForRead(std::chrono::milliseconds(100)));
    EXPECT_FALSE(reading.Take().has_value());
    release = true;
    ASSERT_TRUE(window.WaitForRead(std::chrono::seconds(10)));
    EXPECT_EQ(reading.Take(), std::wstring(L"TPM : Absent"));
    EXPECT_FALSE(reading.Running());
}

TEST(BackgroundReading, AFailureIsThrownOnTheWindowsThread) {
    Window window;
    BackgroundReading<int> reading;
    reading.Start(window.get(), kReadMessage,
                  []() -> int { throw std::runtime_error("lecture impossible"); });
    ASSERT_TRUE(window.WaitForRead(std::chrono::seconds(10)));
    EXPECT_THROW(reading.Take(), std::runtime_error);
    EXPECT_FALSE(reading.Running());
}

TEST(BackgroundReading, AnAbandonedReadingPostsNothing) {
    Window window;
    std::atomic<bool> release{false}, ended{false};
    {
        BackgroundReading<int> reading;
        reading.Start(window.get(), kReadMessage, [&release, &ended] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ended = true;
            return 1;
        });
    } // the owner goes while the work runs, and does not wait for it
    release = true;
    while (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(window.WaitForRead(std::chrono::milliseconds(200)));
}

} // namespace
