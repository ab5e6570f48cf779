// The lanes of the files copy: every job runs once, large files one at a time, the backlog
// bounded, and every lane under the token of the thread that made the pool.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/unique_handle.h"
#include "personal/copy_pool.h"

namespace {

using namespace orvane;
using namespace orvane::personal;

TEST(CopyPool, SmallLanesFromTheProcessorCount) {
    struct Case {
        unsigned processors, lanes;
    };
    for (const Case& c : {Case{0, 4}, Case{1, 4}, Case{2, 4}, Case{3, 6}, Case{4, 8}, Case{64, 8}})
        EXPECT_EQ(SmallLaneCount(c.processors), c.lanes) << c.processors << " processors";
}

// Counts the jobs running at once, per kind, while each job waits a little.
struct InFlight {
    std::mutex mutex;
    int small = 0, large = 0, mostSmall = 0, mostLarge = 0;
    std::multiset<size_t> ran;
    std::set<size_t> bufferBytes;

    void Run(const CopyJob& job, const CopyLane& lane) {
        const bool large = job.copy;
        {
            std::lock_guard lock(mutex);
            int& now = large ? this->large : small;
            ++now;
            (large ? mostLarge : mostSmall) = std::max(large ? mostLarge : mostSmall, now);
            ran.insert(job.file);
            bufferBytes.insert(lane.buffer.size());
        }
        lane.buffer[lane.buffer.size() - 1] = std::byte{1}; // the whole buffer is there
        ::Sleep(3);
        std::lock_guard lock(mutex);
        --(large ? this->large : small);
    }
};

TEST(CopyPool, EveryJobOnceLargeOnesOneAtATime) {
    InFlight seen;
    {
        CopyPool pool(3, [&](const CopyJob& job, const CopyLane& lane) { seen.Run(job, lane); });
        // Far more jobs than the backlog holds: Submit waits for room and loses none.
        for (size_t file = 0; file < 200; ++file) {
            const bool large = file % 10 == 0; // the test marks its large jobs by `copy`
            pool.Submit({file, large}, large);
        }
        pool.Finish();
    }
    ASSERT_EQ(seen.ran.size(), 200u);
    for (size_t file = 0; file < 200; ++file)
        EXPECT_EQ(seen.ran.count(file), 1u) << file;
    EXPECT_EQ(seen.mostLarge, 1) << "large files are copied one after another";
    EXPECT_GE(seen.mostSmall, 2) << "small files are copied several at once";
    EXPECT_LE(seen.mostSmall, 3) << "no more small files at once than lanes";
    EXPECT_EQ(seen.bufferBytes, (std::set<size_t>{kSmallLaneBuffer, kLargeLaneBuffer}));
}

// The token a thread runs under: its statistics' identifier, or nothing without a token.
std::optional<LUID> ThreadTokenId() {
    HANDLE handle = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &handle)) return std::nullopt;
    const core::UniqueHandle token(handle);
    TOKEN_STATISTICS statistics{};
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenStatistics, &statistics, sizeof statistics, &size))
        return std::nullopt;
    return statistics.TokenId;
}

TEST(CopyPool, LanesRunUnderTheStartingThreadsToken) {
    struct Seen {
        std::mutex mutex;
        std::vector<std::optional<LUID>> tokens;
        std::vector<DWORD> errors;
    };
    const auto runPool = [](Seen& seen) {
        CopyPool pool(2, [&](const CopyJob&, const CopyLane& lane) {
            const std::optional<LUID> id = ThreadTokenId();
            std::lock_guard lock(seen.mutex);
            seen.tokens.push_back(id);
            seen.errors.push_back(lane.tokenError);
        });
        for (size_t file = 0; file < 8; ++file)
            pool.Submit({file, file == 0}, file == 0);
    };

    // Without a token of its own, the starting thread leaves the lanes with the process's.
    ASSERT_FALSE(ThreadTokenId());
    Seen plain;
    runPool(plain);
    ASSERT_EQ(plain.tokens.size(), 8u);
    for (size_t i = 0; i < plain.tokens.size(); ++i) {
        EXPECT_FALSE(plain.tokens[i]) << i;
        EXPECT_EQ(plain.errors[i], 0u);
    }

    // Impersonating: every lane, the large one too, runs under that very token.
    ASSERT_TRUE(::ImpersonateSelf(SecurityImpersonation)) << ::GetLastError();
    const std::optional<LUID> starting = ThreadTokenId();
    Seen impersonated;
    runPool(impersonated);
    ::RevertToSelf();
    ASSERT_TRUE(starting);
    ASSERT_EQ(impersonated.tokens.size(), 8u);
    for (size_t i = 0; i < impersonated.tokens.size(); ++i) {
        ASSERT_TRUE(impersonated.tokens[i]) << i;
        EXPECT_EQ(impersonated.tokens[i]->LowPart, starting->LowPart) << i;
        EXPECT_EQ(impersonated.tokens[i]->HighPart, starting->HighPart) << i;
        EXPECT_EQ(impersonated.errors[i], 0u);
    }
}

} // namespace
