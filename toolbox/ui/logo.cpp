#include "ui/logo.h"

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include "core/com.h"

namespace orvane::ui {

std::unique_ptr<Gdiplus::Bitmap> DecodeLogo() {
    const std::string_view png = LogoPng();
    const core::ComPtr<IStream> stream(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size())));
    if (!stream) return nullptr;
    // The bitmap is copied out of the stream so that it stays valid once the stream is gone.
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.get()));
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
        bitmap.reset(decoded->Clone(0, 0, decoded->GetWidth(), decoded->GetHeight(), PixelFormat32bppPARGB));
        if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    }
    return bitmap;
}

Gdiplus::Bitmap* Logo::Bitmap() const noexcept {
    if (!decoded_) {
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
