// The administrator test against the token it reads. The test platform runs elevated, so this
// process's token has Administrators enabled; a child started under a restricted copy of that
// token in which Administrators is deny-only (as in the token of a program that is not elevated)
// must answer false. The child is admin-probe.exe, built beside this program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "admin_probe.h"
#include "core/error.h"
#include "core/files.h"
#include "core/process.h"
#include "core/unique_handle.h"

namespace {

using namespace orvane::core;
using orvane::test::kProbeAdmin;
using orvane::test::kProbeNotAdmin;

// The built-in Administrators group's SID, in a buffer of its own (nothing to free).
struct Sid {
    BYTE bytes[SECURITY_MAX_SID_SIZE];
    PSID get() { return bytes; }
};

Sid AdministratorsSid() {
    Sid sid;
    DWORD size = sizeof sid.bytes;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid.bytes, &size))
        throw SystemError(::GetLastError());
    return sid;
}

// The Administrators group as the token lists it, read from its groups and their attributes
// (not through CheckTokenMembership, which the test under test uses).
enum class Administrators { Absent, Enabled, DenyOnly, Disabled };

const char* Name(Administrators group) {
    switch (group) {
    case Administrators::Absent:
        return "absent";
    case Administrators::Enabled:
        return "enabled";
    case Administrators::DenyOnly:
        return "deny-only";
    case Administrators::Disabled:
        return "disabled";
    }
    return "?";
}

Administrators AdministratorsIn(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenGroups, buffer.data(), size, &size))
        throw SystemError(::GetLastError());
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    Sid administrators = AdministratorsSid();
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (!::EqualSid(groups->Groups[i].Sid, administrators.get())) continue;
        const DWORD attributes = groups->Groups[i].Attributes;
        if (attributes & SE_GROUP_USE_FOR_DENY_ONLY) return Administrators::DenyOnly;
        return (attributes & SE_GROUP_ENABLED) ? Administrators::Enabled : Administrators::Disabled;
    }
    return Administrators::Absent;
}

UniqueHandle OwnToken() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, token.put()))
        throw SystemError(::GetLastError());
    return token;
}

// A primary token made from this process's: a plain copy, or one where Administrators is deny-only.
UniqueHandle ChildToken(bool administratorsDenyOnly) {
    const UniqueHandle own = OwnToken();
    Sid administrators = AdministratorsSid();
    SID_AND_ATTRIBUTES disable{administrators.get(), 0};
    UniqueHandle token;
    if (!::CreateRestrictedToken(own.get(), 0, administratorsDenyOnly ? 1 : 0,
                                 administratorsDenyOnly ? &disable : nullptr, 0, nullptr, 0, nullptr,
                                 token.put()))
        throw SystemError(::GetLastError());
    return token;
}

struct ProbeRun {
    Administrators group; // in the child's token, read while it was suspended
    DWORD exitCode;
};

ProbeRun RunProbe(HANDLE token) {
    const std::wstring program = JoinPath(ModuleDirectory(), L"admin-probe.exe");
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessAsUserW(token, program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        throw SystemError(::GetLastError());
    const UniqueHandle process(info.hProcess), thread(info.hThread);
    ProbeRun run{};
    {
        UniqueHandle childToken;
        const bool opened = ::OpenProcessToken(process.get(), TOKEN_QUERY, childToken.put());
        const DWORD error = ::GetLastError();
        if (opened) run.group = AdministratorsIn(childToken.get());
        ::ResumeThread(thread.get());
        if (!opened) {
            ::TerminateProcess(process.get(), 1);
            throw SystemError(error);
        }
    }
    if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        throw Error(L"admin-probe.exe ne s'est pas terminé.");
    }
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    return run;
}

TEST(TestOrvaneAdmin, AgreesWithThisProcessTokenGroups) {
    const Administrators group = AdministratorsIn(OwnToken().get());
    EXPECT_EQ(group, Administrators::Enabled)
        << "the test platform runs elevated; the group is " << Name(group);
    EXPECT_EQ(TestOrvaneAdmin(), group == Administrators::Enabled);
}

TEST(TestOrvaneAdmin, AChildAnswersForItsOwnToken) {
    struct Case {
        const char* token;
        bool denyOnly;
        Administrators group;
        DWORD answer;
    };
    const Case cases[] = {
        {"a copy of this process's token", false, Administrators::Enabled, kProbeAdmin},
        {"Administrators deny-only, as when not elevated", true, Administrators::DenyOnly, kProbeNotAdmin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const ProbeRun run = RunProbe(ChildToken(c.denyOnly).get());
        EXPECT_STREQ(Name(run.group), Name(c.group)) << "the child runs under the token it was given";
        EXPECT_EQ(run.exitCode, c.answer) << kProbeAdmin << ": administrator, " << kProbeNotAdmin << ": not";
    }
}

} // namespace
