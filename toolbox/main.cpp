// The toolbox executable: the main window, and (started by the window) every worker mode.
#include <windows.h>

#include <string>

#include "core/command_line.h"
#include "ui/main_window.h"

namespace {

// The value that follows a parameter name, matched without regard to case; empty when absent.
std::wstring ArgumentValue(const std::vector<std::wstring>& arguments, const wchar_t* name) {
    for (size_t i = 1; i + 1 < arguments.size(); ++i)
        if (::CompareStringOrdinal(arguments[i].c_str(), -1, name, -1, TRUE) == CSTR_EQUAL) return arguments[i + 1];
    return {};
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto arguments = orvane::core::ProcessArguments();
    return orvane::ui::RunMainWindow(ArgumentValue(arguments, L"-ReadyPath"));
}
