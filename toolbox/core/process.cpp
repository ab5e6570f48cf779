#include "core/process.h"

#include <windows.h>
#include <shellapi.h>

#include "core/command_line.h"
#include "core/error.h"

namespace orvane::core {

namespace {

std::wstring ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw SystemError(::GetLastError());
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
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
    const std::wstring program = ExecutablePath();
    const std::wstring arguments = JoinArguments(request.ToArguments());
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = elevated ? L"runas" : L"open";
    info.lpFile = program.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) throw SystemError(::GetLastError());
    if (!info.hProcess) throw SystemError(ERROR_PROCESS_ABORTED);
    return UniqueHandle(info.hProcess);
}

} // namespace orvane::core
