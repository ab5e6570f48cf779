#include "ui/main_window.h"

#include <windows.h>

#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::ui {

namespace {

constexpr wchar_t kClassName[] = L"OrvaneMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr COLORREF kBackground = RGB(15, 23, 42);

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// The ready file tells the launcher that the window is really on screen. A failure
// to write it is ignored.
void WriteReadyFile(const std::wstring& path) noexcept {
    if (core::IsBlank(path)) return;
    try {
        core::WriteWholeFile(path, "GUI_VISIBLE");
    } catch (...) {
    }
}

} // namespace

int RunMainWindow(const std::wstring& readyPath) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::wstring iconPath = core::JoinPath(core::ModuleDirectory(), L"Orvane.ico");
    core::UniqueIcon bigIcon(static_cast<HICON>(::LoadImageW(nullptr, iconPath.c_str(), IMAGE_ICON,
                                                             ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                             LR_LOADFROMFILE)));
    core::UniqueIcon smallIcon(static_cast<HICON>(::LoadImageW(nullptr, iconPath.c_str(), IMAGE_ICON,
                                                               ::GetSystemMetrics(SM_CXSMICON),
                                                               ::GetSystemMetrics(SM_CYSMICON), LR_LOADFROMFILE)));

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::CreateSolidBrush(kBackground);
    windowClass.hIcon = bigIcon.get();
    windowClass.hIconSm = smallIcon.get();
    windowClass.lpszClassName = kClassName;
    if (!::RegisterClassExW(&windowClass)) return 1;

    RECT frame{0, 0, kMainClientWidth, kMainClientHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    const HWND window = ::CreateWindowExW(0, kClassName, kMainWindowTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                          instance, nullptr);
    if (!window) return 1;
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    WriteReadyFile(readyPath);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DeleteObject(windowClass.hbrBackground);
    return 0;
}

} // namespace orvane::ui
