#include <gtest/gtest.h>

#include "core/mitigation.h"
#include "core/text.h"

namespace orvane::core {
namespace {

// The workers that run elevated turn the policy on; the window, the probes and the workers
// that run with the user's rights do not.
TEST(RedirectionTrust, TheElevatedWorkersTurnItOn) {
    const struct {
        Mode mode;
        const wchar_t* selections;
        bool on;
    } cases[] = {
        {Mode::GUI, L"", false},
        {Mode::Backup, L"", true},
        {Mode::Restore, L"", true},
        {Mode::Cleanup, L"", true},
        {Mode::RestorePoint, L"", true},
        {Mode::Analyze, L"", true},
        {Mode::Repair, L"", true},
        {Mode::PrintBackup, L"", true},
        {Mode::PrintRestore, L"", true},
        {Mode::BitLockerStatus, L"", true},
        {Mode::WiFiBackup, L"", true},
        {Mode::WiFiRestore, L"", true},
        {Mode::FilesBackup, L"Bureau,Documents", false},
        {Mode::FilesBackup, L"Bureau,Imprimantes", true},
        {Mode::FilesRestore, L"imprimantes", true},
        {Mode::FilesRestore, L"Images", false},
        {Mode::BrowserBackup, L"Chrome", false},
        {Mode::BrowserRestore, L"Edge", false},
        {Mode::Network, L"", false},
        {Mode::PCSummary, L"", false},
        {Mode::SystemStatus, L"", false},
        {Mode::NetworkTest, L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TurnsOnRedirectionTrust(c.mode, c.selections), c.on)
            << WideToUtf8(ModeName(c.mode)) << " " << WideToUtf8(c.selections);
}

} // namespace
} // namespace orvane::core
