// The logo: a PNG carried inside the toolbox executable, decoded once into a bitmap that
// lives as long as the main window.
#pragma once

#include <memory>
#include <string_view>

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

// The PNG bytes embedded at build time.
std::string_view LogoPng() noexcept;

// Decodes the logo; null when it cannot be decoded. GDI+ must be running.
std::unique_ptr<Gdiplus::Bitmap> DecodeLogo();

} // namespace orvane::ui
