#include "core/shell.h"

#include <windows.h>
#include <shellapi.h>

#include "core/com.h"
#include "core/error.h"

namespace orvane::core {

namespace {

void Start(const wchar_t* verb, const std::wstring& file, const std::wstring& parameters) {
    // Handlers reached through the shell may need COM; the thread keeps the model it has.
    const ComInitialization com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No box of the shell's own (the caller shows its own); the start is complete on return.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return;
    const DWORD code = ::GetLastError();
    throw SystemError(code ? code : ERROR_NO_ASSOCIATION);
}

} // namespace

void ShellOpen(const std::wstring& file, const std::wstring& parameters) {
    Start(nullptr, file, parameters);
}

void ShellRunElevated(const std::wstring& program, const std::wstring& parameters) {
    Start(L"runas", program, parameters);
}

} // namespace orvane::core
