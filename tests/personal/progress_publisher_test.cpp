// The progress writer thread: the newest state always reaches the file, flushes wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "../core/scratch.h"
#include "core/records.h"
#include "core/text.h"
#include "personal/progress_publisher.h"

namespace {

using namespace orvane;
using namespace orvane::personal;

TEST(ProgressPublisher, NewestStateWrittenAndFlushWaits) {
    std::mutex mutex;
    std::vector<int64_t> seen;
    std::atomic<bool> slow{true};
    {
        ProgressPublisher publisher([&](const ProgressState& state) {
            if (slow) ::Sleep(20);
            std::lock_guard lock(mutex);
            seen.push_back(state.done);
        });
        for (int64_t i = 1; i <= 200; ++i)
            publisher.Publish({L"Copie", i, 200, L"f", i, 200});
        publisher.Flush();
        {
            std::lock_guard lock(mutex);
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), 200) << "the last state published is the last written";
            EXPECT_LT(seen.size(), 200u) << "states published while one was written were superseded";
            for (size_t i = 1; i < seen.size(); ++i)
                EXPECT_LT(seen[i - 1], seen[i]) << "never an older state after a newer";
        }
        slow = false;
        publisher.Publish({L"Terminé", 300, 300, L"x", 0, 0});
    }
    EXPECT_EQ(seen.back(), 300) << "the destructor writes what is pending";
}

TEST(ProgressPublisher, SpacedWritesAndImmediateFlush) {
    std::atomic<int> writes{0};
    std::atomic<int64_t> last{0};
    {
        ProgressPublisher publisher(
            [&](const ProgressState& state) {
                ++writes;
                last = state.done;
            },
            std::chrono::milliseconds(50));
        const ULONGLONG start = ::GetTickCount64();
        int64_t published = 0;
        while (::GetTickCount64() - start < 300) {
            publisher.Publish({L"Copie", ++published, 0, L"f", 0, 0});
            ::Sleep(1);
        }
        const ULONGLONG elapsed = ::GetTickCount64() - start;
        EXPECT_LE(writes.load(), static_cast<int>(elapsed / 50) + 2) << "at most one write per 50 ms";
        EXPECT_GE(writes.load(), 2);
    }
    // With a spacing far longer than the test, a flush still writes the newest state at once.
    ProgressPublisher slow(
        [&](const ProgressState& state) {
            ++writes;
            last = state.done;
        },
        std::chrono::minutes(10));
    slow.Publish({L"Copie", 1, 0, L"", 0, 0});
    slow.Flush();
    EXPECT_EQ(last.load(), 1);
    slow.Publish({L"Terminé", 2, 0, L"", 0, 0});
    slow.Flush();
    EXPECT_EQ(last.load(), 2) << "the flush cut the spacing short";
}

TEST(ProgressPublisher, WritesTheProgressFile) {
    test::ScratchFolder folder(L"files-progress");
    const std::wstring path = folder / L"Orvane_Progress_x.json";
    {
        ProgressPublisher publisher(path);
        publisher.Publish({L"Copie", 50, 200, L"C:\\Users\\Zoé\\a.txt", 3, 9});
        publisher.Flush();
        const core::Record record = core::ReadRecord(path);
        EXPECT_EQ(record["Phase"], "Copie");
        EXPECT_EQ(record["Percent"], 25);
        EXPECT_EQ(record["File"], "C:\\Users\\Zoé\\a.txt");
        EXPECT_EQ(record["Count"], 3);
        EXPECT_EQ(record["FileCount"], 9);
        EXPECT_EQ(publisher.Written(), 1u);
    }
    EXPECT_FALSE(core::PathExists(path + L".writing"));
    ProgressPublisher none(std::wstring{});
    none.Publish({L"Copie", 1, 1, L"", 0, 0});
    none.Flush(); // nothing to write, nothing to wait for
}

} // namespace
