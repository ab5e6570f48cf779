/*
 * Tells whether the caller holds active administrator rights, and launches this same executable as
 * a hidden worker from a WorkerRequest. The returned handle belongs to the caller.
 */
#include "core/process.h"

#include <windows.h>

#include "core/command_line.h"
#include "core/error.h"
#include "core/held_program.h"
#include "core/shell.h"

namespace orvane::core {

bool TestOrvaneAdmin() noexcept {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    UniqueSid administrators;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                    0, 0, 0, 0, 0, administrators.put()))
        return false;
    BOOL member = FALSE;
    // A null token means the calling thread's own when it impersonates, else the process's. Under
    // a filtered token the group serves for denial only, and the answer is false; a failed check
    // also counts as false.
    if (!::CheckTokenMembership(nullptr, administrators.get(), &member)) member = FALSE;
    return member != FALSE;
}

UniqueHandle StartOrvaneWorker(const WorkerRequest& request, bool elevated) {
    // The file this process holds, by its final path: not a program put since at the path the
    // window was started by.
    UniqueHandle process = StartThroughShell({.file = ThisProgram().StartPath(),
                                              .parameters = JoinArguments(request.ToArguments()),
                                              .verb = elevated ? L"runas" : L"open",
                                              .show = SW_HIDE,
                                              .keepProcess = true});
    // A start that yields no process handle becomes an error, so callers always receive a handle
    // they can wait on.
    if (!process) throw SystemError(ERROR_PROCESS_ABORTED);
    return process;
}

} // namespace orvane::core
