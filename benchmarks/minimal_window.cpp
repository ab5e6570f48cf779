// minimal_window PATH [MS]: shows a window, writes "GUI_VISIBLE" to PATH, and closes itself
// MS milliseconds later (300 by default). The reference against which the launcher's start-up
// and the toolbox's memory are measured.
#include <windows.h>

#include "core/command_line.h"
#include "core/files.h"

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_TIMER) ::DestroyWindow(window);
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const auto arguments = orvane::core::ProcessArguments();
    if (arguments.size() != 2 && arguments.size() != 3) return 2;
    const UINT lifetime = arguments.size() == 3 ? static_cast<UINT>(_wtoi(arguments[2].c_str())) : 300;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"OrvaneMinimalWindow";
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowW(windowClass.lpszClassName, L"Minimal", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                        300, nullptr, nullptr, instance, nullptr);
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    orvane::core::WriteWholeFile(arguments[1], "GUI_VISIBLE");
    ::SetTimer(window, 1, lifetime, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
