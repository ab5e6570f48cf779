// admin-probe: a program that answers by its exit code what core::TestOrvaneAdmin() says in
// its own process, for the administrator test to start under chosen tokens. The codes are not
// ones a failed start or a crash leaves.
#pragma once

#include <windows.h>

namespace orvane::test {

constexpr DWORD kProbeAdmin = 10;
constexpr DWORD kProbeNotAdmin = 11;

} // namespace orvane::test
