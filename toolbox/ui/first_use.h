// The first-use notice: shown until the user has acknowledged it once, which is
// remembered in %LOCALAPPDATA%\Orvane\avertissement-lu-v12.json.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/timestamps.h"

namespace orvane::ui {

inline constexpr wchar_t kConsentFileName[] = L"avertissement-lu-v12.json";

// True only when the bytes parse as a JSON object whose key Acknowledged holds true.
bool ConsentAcknowledges(std::string_view bytes) noexcept;

// The consent file's bytes: Acknowledged true, Date with the UTC offset, Application.
std::string ConsentBytes(const core::Instant& now);

// The notice's text: six paragraphs separated by one empty line.
std::wstring FirstUseNoticeText();

// Returns true when the user may go on (already acknowledged, or acknowledged now).
bool ShowOrvaneFirstUseNotice(HWND owner);

} // namespace orvane::ui
