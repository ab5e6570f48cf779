// minimal_launcher PATH [MS]: starts orvane_minimal_window.exe from its own folder with the same
// arguments and waits for it to end. The two-process reference for the launcher's start-up: the
// least a program can do to start a window program and watch it.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0 || length >= program.size()) return 2;
    program.resize(length);
    program.resize(program.find_last_of(L'\\') + 1);
    program += L"orvane_minimal_window.exe";
    // The arguments after this program's own name, passed on as they were written.
    const wchar_t* rest = ::GetCommandLineW();
    bool quoted = false;
    for (; *rest && (quoted || (*rest != L' ' && *rest != L'\t')); ++rest)
        if (*rest == L'"') quoted = !quoted;
    std::wstring command = L"\"" + program + L"\"" + rest;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return 3;
    ::CloseHandle(started.hThread);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hProcess);
    return static_cast<int>(code);
}
