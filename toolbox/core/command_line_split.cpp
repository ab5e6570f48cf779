// Reading command lines back, kept apart from composing them so that a program that only
// composes one (the launcher) does not load the shell library.
#include "core/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "core/unique_handle.h"

namespace orvane::core {

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
    const std::wstring text(commandLine);
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(text.c_str(), &count);
    if (!argv) return {};
    UniqueLocal owner(reinterpret_cast<HLOCAL>(argv));
    return std::vector<std::wstring>(argv, argv + count);
}

std::vector<std::wstring> ProcessArguments() {
    return SplitCommandLine(::GetCommandLineW());
}

} // namespace orvane::core
