// The toolbox's main window.
#pragma once

#include <string>

namespace orvane::ui {

inline constexpr wchar_t kMainWindowTitle[] = L"Orvane - Boîte à outils V16";
inline constexpr int kMainClientWidth = 803;
inline constexpr int kMainClientHeight = 551;

// Builds and shows the main window, writes the ready file once it is on screen (when a
// path was given), and runs the message loop until the window closes. Returns the exit code.
int RunMainWindow(const std::wstring& readyPath);

} // namespace orvane::ui
