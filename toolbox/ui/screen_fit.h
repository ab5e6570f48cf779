// The small-screen rule: a window larger than the working area is scaled down, or, when
// that would make it too small to use, keeps its size and scrolls.
#pragma once

namespace orvane::ui {

struct ScreenFit {
    enum class Kind { Keep, Scale, Scroll } kind = Kind::Keep;
    double factor = 1.0;  // for Scale
    int clientWidth = 0;  // for Scroll
    int clientHeight = 0; // for Scroll
};

inline constexpr double kSmallestScale = 0.65;

// workWidth x workHeight: the working area; outer: the window with its frame; client: its
// client size (803 x 551 for the main window).
ScreenFit DecideScreenFit(int workWidth, int workHeight, int outerWidth, int outerHeight, int clientWidth,
                          int clientHeight) noexcept;

} // namespace orvane::ui
