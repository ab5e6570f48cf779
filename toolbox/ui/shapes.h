// The rounded shapes of the interface (the buttons' outline and clipping region) and two
// small helpers of the GDI drawing code: the memory DC owner and the selection guard.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "core/unique_handle.h"

namespace orvane::ui {

// A memory device context made with CreateCompatibleDC. (The GDI objects drawn into it
// have their owners in core/unique_handle.h.)
struct MemoryDcTraits {
    using Type = HDC;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return ::DeleteDC(h) != FALSE; }
};

using UniqueMemoryDc = core::UniqueResource<MemoryDcTraits>;

// Selects an object into a device context and selects the previous one back on exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The closed path of a rounded rectangle, made of four quarter-circle arcs of diameter
// 2 × radius: top-left in the square at x, y from 180° sweeping 90°; top-right at
// x + width − 2 × radius, y from 270°; bottom-right at x + width − 2 × radius,
// y + height − 2 × radius from 0°; bottom-left at x, y + height − 2 × radius from 90°.
// Never null; radius must be positive.
std::unique_ptr<Gdiplus::GraphicsPath> V5RoundedPath(int x, int y, int width, int height, int radius);

// The clipping region of a control of that size: the same four arcs at 0, 0, with the
// right and bottom arcs one pixel further in (at width − 2 × radius − 1 and
// height − 2 × radius − 1), filled the way GDI fills a shape (a pixel is in when its
// point lies inside, or on the left or top edge). Made with GDI alone: GDI+ need not be
// running. The caller owns the region (SetWindowRegion hands it over). Empty when the region
// cannot be made.
core::UniqueRegion NewRoundedRegion(int width, int height, int radius);

// Clips a window to the region: the system owns the region once it is set; a region that
// cannot be set (or an empty one) is freed here. True when the window took it.
bool SetWindowRegion(HWND window, core::UniqueRegion region, bool redraw) noexcept;

} // namespace orvane::ui
