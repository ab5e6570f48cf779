// The one start through the shell: the started process when asked for, the shell's failure as a
// SystemError that carries a code.
#include <gtest/gtest.h>

#include <windows.h>

#include "admin_probe.h"
#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"

namespace {

using namespace orvane::core;

// Builds a request with no visible window; a null verb leaves the choice of action to the shell's
// default.
ShellRequest Hidden(const std::wstring& file, const wchar_t* verb, bool keepProcess) {
    ShellRequest start;
    start.file = file;
    start.parameters = L"-x";
    start.verb = verb;
    start.show = SW_HIDE;
    start.keepProcess = keepProcess;
    return start;
}

TEST(StartThroughShell, HandsBackTheStartedProgramOnlyWhenAsked) {
    const std::wstring probe = JoinPath(ModuleDirectory(), L"admin-probe.exe");
    // The cast gives the braced list a single element type; a bare nullptr beside string literals
    // would not compile.
    for (const wchar_t* verb : {static_cast<const wchar_t*>(nullptr), L"open", L"runas"}) {
        const UniqueHandle process = StartThroughShell(Hidden(probe, verb, true));
        ASSERT_TRUE(process) << (verb ? verb : L"(default)");
        // The exit code means something only after the process has ended: read earlier, it would
        // be STILL_ACTIVE (259).
        ASSERT_EQ(::WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(::GetExitCodeProcess(process.get(), &code));
        // Either answer proves that the probe ran to its end; which rights it had is not judged
        // here.
        EXPECT_TRUE(code == orvane::test::kProbeAdmin || code == orvane::test::kProbeNotAdmin) << code;
    }
    EXPECT_FALSE(StartThroughShell(Hidden(probe, nullptr, false)));
}

TEST(StartThroughShell, AFailureIsASystemErrorWithItsCodeAndText) {
    const std::wstring missing = JoinPath(ModuleDirectory(), L"n'existe pas.exe");
    for (const wchar_t* verb : {static_cast<const wchar_t*>(nullptr), L"runas"}) {
        try {
            StartThroughShell(Hidden(missing, verb, false));
            // Not fatal, so the second verb is still tried when the first one wrongly succeeds.
            ADD_FAILURE() << "a missing program started";
        } catch (const SystemError& error) {
            EXPECT_NE(error.code(), static_cast<DWORD>(ERROR_SUCCESS));
            // The error's text must be the system's own message for the same code, so the two
            // cannot disagree.
            EXPECT_EQ(error.message(), SystemMessage(error.code()));
        }
    }
    EXPECT_THROW(ShellOpen(missing), SystemError);
}

} // namespace
