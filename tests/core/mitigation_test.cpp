#include <gtest/gtest.h>

#include "core/mitigation.h"
#include "core/text.h"

namespace orvane::core {
namespace {

// Every worker that runs elevated turns the policy on, also one of a mode the window never
// elevates (a browser backup or a probe started elevated by someone else); the window and the
// workers that run with the user's rights do not.
TEST(RedirectionTrust, EveryElevatedWorkerTurnsItOn) {
    for (const ModeInfo& info : AllModes()) {
        const bool worker = info.mode != Mode::GUI;
        EXPECT_EQ(TurnsOnRedirectionTrust(info.mode, true), worker) << WideToUtf8(info.name);
        EXPECT_FALSE(TurnsOnRedirectionTrust(info.mode, false)) << WideToUtf8(info.name);
    }
}

} // namespace
} // namespace orvane::core
