// The guide dialog opened by the footer link "LISEZ-MOI", with its search.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

namespace orvane::ui {

inline constexpr wchar_t kGuideFileName[] = L"LISEZ-MOI-ORVANE-V16.txt";

// The next match of `query` in `text`, without regard to letter case, searching from
// `from` to the end and then again from the start. Nothing when the text holds no match.
std::optional<size_t> FindInGuide(std::wstring_view text, std::wstring_view query, size_t from) noexcept;

// Shows the guide found beside the toolbox, modal; reports a missing guide.
void ShowOrvaneGuide(HWND owner);

} // namespace orvane::ui
