#include "ui/shapes.h"

#include <map>
#include <mutex>
#include <tuple>

namespace orvane::ui {

namespace {

// Four quarter-circle arcs of diameter 2 × radius, the left ones at `left`, the right ones
// at `right`, the top ones at `top` and the bottom ones at `bottom`, joined and closed.
std::unique_ptr<Gdiplus::GraphicsPath> ArcPath(int left, int top, int right, int bottom, int radius) {
    const int diameter = 2 * radius;
    auto path = std::make_unique<Gdiplus::GraphicsPath>();
    path->AddArc(left, top, diameter, diameter, 180.0f, 90.0f);
    path->AddArc(right, top, diameter, diameter, 270.0f, 90.0f);
    path->AddArc(right, bottom, diameter, diameter, 0.0f, 90.0f);
    path->AddArc(left, bottom, diameter, diameter, 90.0f, 90.0f);
    path->CloseFigure();
    return path;
}

} // namespace

std::unique_ptr<Gdiplus::GraphicsPath> V5RoundedPath(int x, int y, int width, int height, int radius) {
    return ArcPath(x, y, x + width - 2 * radius, y + height - 2 * radius, radius);
}

namespace {

core::UniqueRegion ComputeRoundedRegion(int width, int height, int radius) {
    const auto path = ArcPath(0, 0, width - 2 * radius - 1, height - 2 * radius - 1, radius);
    const Gdiplus::Region region(path.get());
    // GetHRGN wants the Graphics whose transformation applies: an identity one will do.
    const UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc) return core::UniqueRegion();
    const Gdiplus::Graphics graphics(dc.get());
    return core::UniqueRegion(region.GetHRGN(&graphics));
}

} // namespace

core::UniqueRegion NewRoundedRegion(int width, int height, int radius) {
    // Many controls share a size; the shape is computed once per size and copied.
    static std::mutex lock;
    static std::map<std::tuple<int, int, int>, core::UniqueRegion> shapes;
    const std::lock_guard guard(lock);
    auto& shape = shapes[{width, height, radius}];
    if (!shape) shape = ComputeRoundedRegion(width, height, radius);
    if (!shape) return core::UniqueRegion();
    core::UniqueRegion copy(::CreateRectRgn(0, 0, 0, 0));
    if (copy && ::CombineRgn(copy.get(), shape.get(), nullptr, RGN_COPY) == ERROR) copy.reset();
    return copy;
}

} // namespace orvane::ui
