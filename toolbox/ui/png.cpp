/*
 * Decodes a PNG held in memory into blue, green, red, alpha pixels. DecodePng first walks the
 * chunks, gathering the header, palette, transparency and compressed data; it then inflates that
 * data in one go, has Unfilter restore the rows in place, and converts them pixel by pixel. The
 * order matters: sizes come from a header that ReadHeader has already bounded, and palette indices
 * can be read only from unfiltered rows. The first failed check ends the decoding with no image.
 */
#include "ui/png.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace orvane::ui {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kMaxChunk = 0x7fffffff; // the format's limit on a chunk's length

enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colour = 0;
};

// Built by shifts, so the result does not depend on the processor's byte order: 00 00 01 00 gives
// 256.
uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Zero marks an unknown colour type; ReadHeader refuses it, so the row arithmetic in DecodePng
// never meets it.
int Channels(uint8_t colour) {
    switch (colour) {
    case kGrey:
    case kPalette:
        return 1;
    case kGreyAlpha:
        return 2;
    case kRgb:
        return 3;
    case kRgba:
        return 4;
    default:
        return 0;
    }
}

bool ReadHeader(const unsigned char* data, uint32_t length, Header& header) {
    // Checked before any read, since the fields below reach up to data[12].
    if (length != 13) return false;
    header.width = BigEndian32(data);
    header.height = BigEndian32(data + 4);
    header.depth = data[8];
    header.colour = data[9];
    const bool depthFits = header.colour == kPalette ? (header.depth == 1 || header.depth == 2 ||
                                                        header.depth == 4 || header.depth == 8)
                                                     : header.depth == 8;
    // Compression method 0, filter method 0, no interlacing.
    return header.width > 0 && header.height > 0 && header.width <= kPngMaxSide &&
           header.height <= kPngMaxSide && Channels(header.colour) > 0 && depthFits && data[10] == 0 &&
           data[11] == 0 && data[12] == 0;
}

// Picks the neighbour nearest to left + up - upLeft. With 10, 20 and 12 the estimate is 18, the
// distances are 8, 2 and 6, and up (20) wins. Ties go to left, then up; another order would decode
// different pixels.
uint8_t Paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
              toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes each row's filter in place; `step` is the distance in bytes to the same sample of the
// pixel on the left (at least 1). False on an unknown filter type.
bool Unfilter(std::vector<uint8_t>& rows, size_t rowBytes, uint32_t height, size_t step) {
    const std::vector<uint8_t> zeros(rowBytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + y * (rowBytes + 1);
        const uint8_t filter = row[0];
        ++row;
        // The row above is already restored, as the filters require; the first row takes a row of
        // zeros instead.
        const uint8_t* up = y == 0 ? zeros.data() : row - (rowBytes + 1);
        for (size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= step ? row[i - step] : 0;
            const int upLeft = i >= step ? up[i - step] : 0;
            int predicted;
            switch (filter) {
            case 0:
                predicted = 0;
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up[i];
                break;
            case 3:
                // Added as ints, so the sum keeps its ninth bit: 200 and 101 give 150.
                predicted = (left + up[i]) / 2;
                break;
            case 4:
                predicted = Paeth(left, up[i], upLeft);
                break;
            default:
                return false;
            }
            // The cast wraps modulo 256, which the filters rely on: 250 + 10 is stored as 4.
            row[i] = static_cast<uint8_t>(row[i] + predicted);
        }
    }
    return true;
}

} // namespace

std::optional<DecodedImage> DecodePng(std::string_view bytes) {
    const auto* file = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < sizeof kSignature || std::memcmp(file, kSignature, sizeof kSignature) != 0)
        return std::nullopt;

    Header header;
    bool headerSeen = false, ended = false;
    std::vector<uint8_t> compressed;
    std::array<uint8_t, 256 * 4> palette{}; // blue, green, red, alpha
    size_t paletteEntries = 0;
    std::optional<std::array<uint8_t, 3>> colourKey; // grey or RGB made transparent
    for (size_t at = sizeof kSignature; !ended;) {
        // `at` never passes `size`, so the subtraction cannot wrap. A file that stops before IEND
        // is refused here, when fewer than 12 bytes remain.
        if (size - at < 12) return std::nullopt; // a chunk's length, type and CRC at least
        const uint32_t length = BigEndian32(file + at);
        // Compared with what remains rather than added to `at`, so a huge length cannot overflow
        // the test.
        if (length > kMaxChunk || length > size - at - 12) return std::nullopt;
        const unsigned char* type = file + at + 4;
        const unsigned char* data = type + 4;
        // The CRC covers the type and the data but not the length field, hence length + 4.
        if (::crc32(0, type, length + 4) != BigEndian32(data + length)) return std::nullopt;
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (!headerSeen && name != "IHDR") return std::nullopt;
        if (name == "IHDR") {
            if (headerSeen || !ReadHeader(data, length, header)) return std::nullopt;
            headerSeen = true;
        } else if (name == "PLTE") {
            if (length == 0 || length % 3 != 0 || length / 3 > 256 || paletteEntries != 0)
                return std::nullopt;
            paletteEntries = length / 3;
            for (size_t i = 0; i < paletteEntries; ++i) {
                // Stored in the output's byte order, so a pixel is later one 4-byte copy; opaque
                // until a tRNS chunk says otherwise.
                const uint8_t rgb[4] = {data[3 * i + 2], data[3 * i + 1], data[3 * i], 255};
                std::memcpy(&palette[4 * i], rgb, 4);
            }
        } else if (name == "tRNS") {
            if (header.colour == kPalette) {
                // A non-empty tRNS ahead of PLTE fails here too, as there are no entries yet. A
                // shorter chunk is allowed: the remaining entries stay opaque.
                if (length > paletteEntries) return std::nullopt;
                for (size_t i = 0; i < length; ++i)
                    palette[4 * i + 3] = data[i];
            } else if (header.colour == kGrey || header.colour == kRgb) {
                // 16-bit samples; with 8-bit samples the high byte is zero.
                const uint32_t samples = header.colour == kGrey ? 1 : 3;
                if (length != 2 * samples) return std::nullopt;
                std::array<uint8_t, 3> key{};
                for (uint32_t i = 0; i < samples; ++i) {
                    if (data[2 * i] != 0) return std::nullopt; // beyond 8 bits
                    key[i] = data[2 * i + 1];
                }
                if (samples == 1) key[1] = key[2] = key[0];
                colourKey = key;
            }
        } else if (name == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream, cut anywhere, so they are joined
            // before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            // Bit 0x20 makes the type's first letter lowercase, which marks an optional chunk such
            // as tEXt; those are skipped.
            return std::nullopt; // a critical chunk this reader does not know
        }
        at += 12 + size_t{length};
    }
    if (compressed.empty() || (header.colour == kPalette && paletteEntries == 0)) return std::nullopt;

    const size_t bitsPerPixel = size_t{header.depth} * static_cast<size_t>(Channels(header.colour));
    // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (header.width * bitsPerPixel + 7) / 8;
    const size_t step = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    // Each row has one extra byte in front, its filter type. With both sides at most 8192 and 4
    // bytes per pixel, this stays under 269 million bytes.
    std::vector<uint8_t> rows(header.height * (rowBytes + 1));
    uLongf inflated = static_cast<uLongf>(rows.size());
    // Z_BUF_ERROR when the data holds more than the rows, a short count when it holds less.
    if (::uncompress(rows.data(), &inflated, compressed.data(), static_cast<uLong>(compressed.size())) !=
            Z_OK ||
        inflated != rows.size())
        return std::nullopt;
    if (!Unfilter(rows, rowBytes, header.height, step)) return std::nullopt;

    DecodedImage image{header.width, header.height,
                       std::vector<uint8_t>(size_t{header.width} * header.height * 4)};
    uint8_t* out = image.pixels.data();
    for (uint32_t y = 0; y < header.height; ++y) {
        const uint8_t* row = rows.data() + y * (rowBytes + 1) + 1;
        for (uint32_t x = 0; x < header.width; ++x, out += 4) {
            switch (header.colour) {
            case kPalette: {
                const size_t bit = size_t{x} * header.depth;
                // Pixels are packed from the high bits down. At depth 2, pixel 5 starts at bit 10:
                // byte 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
                const unsigned index =
                    (row[bit / 8] >> (8 - header.depth - bit % 8)) & ((1u << header.depth) - 1);
                // The palette may hold fewer entries than the depth can address, so each index is
                // checked.
                if (index >= paletteEntries) return std::nullopt;
                std::memcpy(out, &palette[4 * index], 4);
                break;
            }
            case kGrey:
                out[0] = out[1] = out[2] = row[x];
                out[3] = colourKey && (*colourKey)[0] == row[x] ? 0 : 255;
                break;
            case kGreyAlpha:
                out[0] = out[1] = out[2] = row[2 * x];
                out[3] = row[2 * x + 1];
                break;
            case kRgb: {
                const uint8_t* rgb = row + 3 * size_t{x};
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
                // The key is in the file's red, green, blue order, so it is compared with the
                // row's bytes, not with the swapped output.
                out[3] = colourKey && std::memcmp(colourKey->data(), rgb, 3) == 0 ? 0 : 255;
                break;
            }
            default: { // RGBA
                const uint8_t* rgba = row + 4 * size_t{x};
                out[0] = rgba[2];
                out[1] = rgba[1];
                out[2] = rgba[0];
                out[3] = rgba[3];
            }
            }
        }
    }
    return image;
}

} // namespace orvane::ui
