#include "ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace orvane::ui {

std::unique_ptr<Gdiplus::GraphicsPath> V5RoundedPath(int x, int y, int width, int height, int radius) {
    const int diameter = 2 * radius;
    const int right = x + width - diameter, bottom = y + height - diameter;
    auto path = std::make_unique<Gdiplus::GraphicsPath>();
    path->AddArc(x, y, diameter, diameter, 180.0f, 90.0f);
    path->AddArc(right, y, diameter, diameter, 270.0f, 90.0f);
    path->AddArc(right, bottom, diameter, diameter, 0.0f, 90.0f);
    path->AddArc(x, bottom, diameter, diameter, 90.0f, 90.0f);
    path->CloseFigure();
    return path;
}

core::UniqueRegion NewRoundedRegion(int width, int height, int radius) {
    // Row by row, with GDI alone, so that a window can be built before GDI+ has started. The
    // shape spans 0 to width - 1 and 0 to height - 1; a row or a pixel on its right or bottom
    // edge is out.
    const double r = radius;
    const double right = width - 1.0, bottom = height - 1.0;
    std::vector<RECT> rows;
    for (int y = 0; y < bottom; ++y) {
        // How far the row lies inside a top or bottom arc's square (0 between the arcs), and
        // how far the arc there stands in from the sides.
        const double intoArc = y < r ? r - y : y > bottom - r ? y - (bottom - r) : 0.0;
        const double inset = r - std::sqrt(std::max(0.0, r * r - intoArc * intoArc));
        const int first = static_cast<int>(std::ceil(inset));
        const int end = static_cast<int>(std::ceil(right - inset)); // one past the last pixel
        if (end <= first) continue;
        if (!rows.empty() && rows.back().left == first && rows.back().right == end &&
            rows.back().bottom == y) {
            rows.back().bottom = y + 1; // the same span as the row above: one taller rectangle
            continue;
        }
        rows.push_back(RECT{first, y, end, y + 1});
    }
    if (rows.empty()) return core::UniqueRegion();

    std::vector<std::byte> data(sizeof(RGNDATAHEADER) + rows.size() * sizeof(RECT));
    RGNDATAHEADER header{};
    header.dwSize = sizeof header;
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rows.size());
    header.nRgnSize = static_cast<DWORD>(rows.size() * sizeof(RECT));
    header.rcBound = RECT{0, 0, width, height};
    std::memcpy(data.data(), &header, sizeof header);
    std::memcpy(data.data() + sizeof header, rows.data(), rows.size() * sizeof(RECT));
    return core::UniqueRegion(::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                                reinterpret_cast<const RGNDATA*>(data.data())));
}

bool SetWindowRegion(HWND window, core::UniqueRegion region, bool redraw) noexcept {
    if (!region || !::SetWindowRgn(window, region.get(), redraw ? TRUE : FALSE)) return false;
    region.release(); // the window's now
    return true;
}

} // namespace orvane::ui
