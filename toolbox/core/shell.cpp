#include "core/shell.h"

#include <shellapi.h>

#include "core/com.h"
#include "core/error.h"

namespace orvane::core {

UniqueHandle StartThroughShell(const ShellRequest& start) {
    // Handlers reached through the shell may need COM; the thread keeps the model it has.
    const ComInitialization com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No box of the shell's own (the caller shows its own); the start is complete on return.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = start.owner;
    info.lpVerb = start.verb;
    info.lpFile = start.file.c_str();
    info.lpParameters = start.parameters.empty() ? nullptr : start.parameters.c_str();
    info.nShow = start.show;
    if (!::ShellExecuteExW(&info)) {
        const DWORD code = ::GetLastError();
        throw SystemError(code ? code : ERROR_NO_ASSOCIATION);
    }
    UniqueHandle process(info.hProcess);
    if (!start.keepProcess) process.reset();
    return process;
}

void ShellOpen(const std::wstring& file, const std::wstring& parameters) {
    StartThroughShell({.file = file, .parameters = parameters});
}

void ShellRunElevated(const std::wstring& program, const std::wstring& parameters) {
    StartThroughShell({.file = program, .parameters = parameters, .verb = L"runas"});
}

} // namespace orvane::core
