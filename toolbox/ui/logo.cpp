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

} // namespace orvane::ui
