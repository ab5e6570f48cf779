/*
 * Chooses between keeping, shrinking and scrolling a window from sizes alone, without touching any
 * window.
 */
#include "ui/screen_fit.h"

#include <algorithm>

namespace orvane::ui {

ScreenFit DecideScreenFit(int workWidth, int workHeight, int outerWidth, int outerHeight, int clientWidth,
                          int clientHeight) noexcept {
    ScreenFit fit;
    if (workWidth >= outerWidth && workHeight >= outerHeight) return fit;
    // The tighter side decides: 1000 x 800 on 900 x 700 gives min(0.88, 0.85) = 0.85, Scale; on
    // 600 x 700, 0.58, Scroll.
    fit.factor = std::min({1.0, (workWidth - 20.0) / outerWidth, (workHeight - 20.0) / outerHeight});
    if (fit.factor >= kSmallestScale) {
        fit.kind = fit.factor < 1.0 ? ScreenFit::Kind::Scale : ScreenFit::Kind::Keep;
        return fit;
    }
    fit.kind = ScreenFit::Kind::Scroll;
    fit.clientWidth = std::min(clientWidth, workWidth - 20);
    fit.clientHeight = std::min(clientHeight, workHeight - 42);
    return fit;
}

} // namespace orvane::ui
