#include "core/process.h"

#include <windows.h>

#include "core/command_line.h"
#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"

namespace orvane::core {

namespace {

std::wstring ExecutablePath() {
    std::wstring path = GrowingBuffer(
        [](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
    if (path.empty()) throw SystemError(::GetLastError());
    return path;
}

} // namespace

bool TestOrvaneAdmin() noexcept {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    UniqueSid administrators;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                    0, 0, 0, 0, 0, administrators.put()))
        return false;
    BOOL member = FALSE;
    if (!::CheckTokenMembership(nullptr, administrators.get(), &member)) member = FALSE;
    return member != FALSE;
}

UniqueHandle StartOrvaneWorker(const WorkerRequest& request, bool elevated) {
    UniqueHandle process = StartThroughShell({.file = ExecutablePath(),
                                              .parameters = JoinArguments(request.ToArguments()),
                                              .verb = elevated ? L"runas" : L"open",
                                              .show = SW_HIDE,
                                              .keepProcess = true});
    if (!process) throw SystemError(ERROR_PROCESS_ABORTED);
    return process;
}

} // namespace orvane::core
