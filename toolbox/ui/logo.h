// The logo: a PNG carried inside the toolbox executable, decoded (ui/png.h) at its first use into a
// bitmap that lives as long as its owner, and the picture box that shows it in the main
// window's header.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "ui/widgets.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

// The PNG bytes embedded at build time.
std::string_view LogoPng() noexcept;

// Decodes the logo; null when it cannot be decoded. GDI+ must be running.
std::unique_ptr<Gdiplus::Bitmap> DecodeLogo();

// The logo, decoded on the first call of Bitmap() (the first paint of the header, or the
// first dialog that shows it), not before: the window is on screen sooner. The bitmap is
// released with this object, which must go before GDI+ ends.
class Logo {
public:
    // Null when the logo cannot be decoded (it is then not tried again). GDI+ must be running.
    Gdiplus::Bitmap* Bitmap() const noexcept;

private:
    mutable std::unique_ptr<Gdiplus::Bitmap> bitmap_;
    mutable bool decoded_ = false;
};

// A picture box showing the logo zoomed to fit and centred on a background colour, like the
// widget layer's picture boxes; the logo is decoded at its first paint.
class LogoBox : public Window {
public:
    LogoBox(HWND parent, int x, int y, int width, int height, const Logo& logo, Rgb background);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const Logo& logo_;
};

} // namespace orvane::ui
