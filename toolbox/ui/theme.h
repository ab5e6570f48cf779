// The theme shared by every window and dialog: colours and the colour helpers.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace orvane::ui {

// An opaque colour.
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;

    constexpr COLORREF ref() const noexcept { return RGB(r, g, b); }
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The light a card may show in place of its chevron (card 14's disks): green, amber and red
// have their colour, Unknown (and any other value) is grey.
enum class Indicator { Green, Amber, Red, Unknown };

// C(red, green, blue): the opaque colour, each channel 0-255.
constexpr Rgb C(int red, int green, int blue) noexcept {
    return Rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}

// The colour whose channels are each the colour's plus delta, clamped to 0-255.
constexpr Rgb V5Tint(Rgb colour, int delta) noexcept {
    const auto channel = [delta](uint8_t value) {
        return std::clamp(static_cast<int>(value) + delta, 0, 255);
    };
    return C(channel(colour.r), channel(colour.g), channel(colour.b));
}

inline constexpr Rgb COL_BG = C(12, 20, 39);
inline constexpr Rgb COL_PANEL = C(21, 36, 63);
inline constexpr Rgb COL_MUTED = C(156, 175, 201);
inline constexpr Rgb COL_WHITE = C(248, 250, 254);
inline constexpr Rgb COL_GREEN = C(65, 217, 144);
inline constexpr Rgb COL_RED = C(250, 99, 117);

} // namespace orvane::ui
