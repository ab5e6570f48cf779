/*
 * Turns the embedded PNG into a GDI+ bitmap and paints it in a picture box. Painting LogoBox asks
 * Logo for its bitmap; the first such call runs DecodeLogo, and later ones reuse the stored
 * result, even a null one.
 */
#include "ui/logo.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <optional>

#include "ui/png.h"

namespace orvane::ui {

std::unique_ptr<Gdiplus::Bitmap> DecodeLogo() {
    const std::optional<DecodedImage> image = DecodePng(LogoPng());
    if (!image) return nullptr;
    const auto width = static_cast<INT>(image->width), height = static_cast<INT>(image->height);
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
    if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData locked{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &locked) != Gdiplus::Ok)
        return nullptr;
    // Kept with each colour multiplied by its alpha, as GDI+ draws fastest.
    const uint8_t* from = image->pixels.data();
    for (INT y = 0; y < height; ++y) {
        // Each row starts at Scan0 plus y times Stride, since GDI+ may pad rows, while the source
        // is read as one unbroken run of 4-byte pixels.
        auto* to = static_cast<uint8_t*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride;
        for (INT x = 0; x < width; ++x, from += 4, to += 4) {
            const unsigned alpha = from[3];
            // Adding 127 before dividing by 255 rounds to the nearest value: colour 200 at alpha
            // 128 gives (25600 + 127) / 255 = 100.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((from[c] * alpha + 127) / 255);
            to[3] = from[3];
        }
    }
    if (bitmap->UnlockBits(&locked) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

Gdiplus::Bitmap* Logo::Bitmap() const noexcept {
    if (!decoded_) {
        // Set before the attempt, so a decode that fails or throws is not repeated at each paint.
        decoded_ = true;
        try {
            bitmap_ = DecodeLogo();
        } catch (...) {
            // no logo: the places that show it stay plain
        }
    }
    return bitmap_.get();
}

LogoBox::LogoBox(HWND parent, int x, int y, int width, int height, const Logo& logo, Rgb background)
    : logo_(logo) {
    Create(L"", WS_CHILD | WS_VISIBLE, 0, x, y, width, height, parent, background);
}

LRESULT LogoBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return Window::OnMessage(message, wParam, lParam);
    PaintPicture(hwnd(), logo_.Bitmap(), background());
    return 0;
}

} // namespace orvane::ui
