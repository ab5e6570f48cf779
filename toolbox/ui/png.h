// PNG images read into 32-bit pixels, for the logo the toolbox carries: drawn from these pixels,
// the logo needs none of the system's image codecs (loading them costs the window more than a
// megabyte of memory for one small picture).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::ui {

// Rows top first, four bytes per pixel in the order blue, green, red, alpha, the colour not
// multiplied by the alpha (the memory layout of GDI+'s PixelFormat32bppARGB).
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// The largest width and height read.
inline constexpr uint32_t kPngMaxSide = 8192;

// Reads a PNG that is not interlaced, of 8 bits per sample (grey, grey and alpha, RGB, RGBA) or
// of palette indices of 1, 2, 4 or 8 bits, with its transparency chunk. Null for any other kind
// and for a damaged image: a chunk whose CRC does not match, compressed data that does not give
// exactly the image's rows, an unknown filter or critical chunk, a palette index past the
// palette, a side of more than kPngMaxSide pixels.
std::optional<DecodedImage> DecodePng(std::string_view bytes);

} // namespace orvane::ui
