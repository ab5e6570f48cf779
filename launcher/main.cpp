// Orvane-Toolbox-V16.exe: the one executable users start.
#include <windows.h>

#include <string>

#include "launcher/carried_files.h"
#include "launcher/run_sequence.h"
#include "launcher/startup_messages.h"

namespace {

// The error box. The window library is bound only here, at first use: a run without error
// never loads it, which keeps the launcher's own start short.
void ShowErrorBox(const std::string& message) noexcept {
    using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
    const HMODULE user32 = ::LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!user32) return;
    const auto messageBox = reinterpret_cast<MessageBoxFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "MessageBoxW")));
    if (!messageBox) return;
    const std::wstring body = orvane::launcher::BoxText(message);
    const std::wstring title(orvane::launcher::kBoxTitle);
    messageBox(nullptr, body.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First thing: every DLL loaded from now on comes from System32, never from the run folder
    // in %TEMP% (the import tables name only KnownDLLs; the others are delay-loaded).
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto failure = orvane::launcher::RunSequence(orvane::launcher::CarriedFiles());
    if (!failure) return 0;
    ShowErrorBox(*failure);
    return 1;
}
