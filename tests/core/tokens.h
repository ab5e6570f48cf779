// Tokens for the tests of an elevated worker's rights (the test platform runs elevated).
#pragma once

#include <windows.h>

#include "core/error.h"
#include "core/unique_handle.h"

namespace orvane::test {

// This process's token with the Administrators group made deny-only, as an impersonation
// token: what a window without administrator rights would hand over.
inline core::UniqueHandle TokenWithoutAdministrators() {
    core::UniqueHandle own, restricted, impersonation;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put()))
        throw core::SystemError(::GetLastError());
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size))
        throw core::SystemError(::GetLastError());
    SID_AND_ATTRIBUTES disable{sid, 0};
    if (!::CreateRestrictedToken(own.get(), 0, 1, &disable, 0, nullptr, 0, nullptr, restricted.put()))
        throw core::SystemError(::GetLastError());
    if (!::DuplicateTokenEx(restricted.get(), TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, SecurityImpersonation,
                            TokenImpersonation, impersonation.put()))
        throw core::SystemError(::GetLastError());
    return impersonation;
}

} // namespace orvane::test
