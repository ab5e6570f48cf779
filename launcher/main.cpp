// Orvane-Toolbox-V16.exe: the one executable users start.
#include <windows.h>

#include "launcher/carried_files.h"
#include "launcher/run_sequence.h"
#include "launcher/startup_messages.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto failure = orvane::launcher::RunSequence(orvane::launcher::CarriedFiles());
    if (!failure) return 0;
    const std::wstring body = orvane::launcher::BoxText(*failure);
    const std::wstring title(orvane::launcher::kBoxTitle);
    ::MessageBoxW(nullptr, body.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return 1;
}
