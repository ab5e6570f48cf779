// The PNG reader against images written here from the format's description (every row filter,
// every colour type it reads) and against the system's own PNG decoder (GDI+ over the imaging
// codecs), which reads the same bytes; then the damaged and unsupported images it refuses.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/com.h"
#include "ui/gdiplus_session.h"
#include "ui/logo.h"
#include "ui/png.h"

namespace orvane::ui {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- a PNG writer, from the format's description ---------------------------------------------

void PutBigEndian32(std::string& out, uint32_t value) {
    // Most significant byte first, as PNG stores its numbers: 258 is written as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// Both are computed here, so a test can change a part and still get a well-formed chunk around it.
void PutChunk(std::string& out, const char* type, const Bytes& data) {
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body.append(data.begin(), data.end());
    out += body;
    PutBigEndian32(out, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                      static_cast<uInt>(body.size()))));
}

// Thirteen bytes: width at 0, height at 4, depth at 8, colour type at 9, compression at 10, filter
// method at 11 and interlace at 12. The refusal test overwrites single fields by these offsets.
Bytes HeaderData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
    Bytes data;
    for (const uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<uint8_t>(value >> shift));
    data.insert(data.end(), {depth, colour, 0, 0, interlace});
    return data;
}

// Picks the neighbour nearest to a + b - c, and the order of the comparisons settles ties as the
// format demands: a, then b, then c. With a = 11, b = 8, c = 10 the estimate is 9; b and c are
// both 1 away, so b wins. Plain ints let the estimate leave the range 0 to 255.
int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row y gets filter type `filters[y % size]`; `bpp` is the filter's byte distance to the left.
Bytes FilterRows(const std::vector<Bytes>& rows, size_t bpp, const std::vector<uint8_t>& filters) {
    Bytes out;
    // The row above the first one counts as zeros. Every row must be as long as the first, because
    // prior is indexed with the current row's positions; filters must not be empty.
    Bytes prior(rows.empty() ? 0 : rows[0].size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        const Bytes& row = rows[y];
        const uint8_t type = filters[y % filters.size()];
        out.push_back(type);
        for (size_t i = 0; i < row.size(); ++i) {
            // Neighbours are the unfiltered bytes: a to the left, b above, c above left. Those
            // beyond the left edge count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            // The average is taken in int, so 255 + 255 does not wrap before the halving.
            const int predictor = type == 0   ? 0
                                  : type == 1 ? a
                                  : type == 2 ? b
                                  : type == 3 ? (a + b) / 2
                                              : PaethPredictor(a, b, c);
            // The difference is kept modulo 256: 3 - 10 is stored as 249, and the reader's
            // addition wraps back to 3.
            out.push_back(static_cast<uint8_t>(row[i] - predictor));
        }
        // The next row is predicted from the original bytes, which are what a reader has rebuilt
        // by then.
        prior = row;
    }
    return out;
}

// compressBound gives room for the worst case; compress then replaces size with the length really
// written, and the resize drops the rest. EXPECT is used because ASSERT needs a function that
// returns void.
Bytes Compress(const Bytes& raw) {
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(::compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// The contents of the chunks before they are framed, so that the refusal test can copy a good
// image, spoil one part and assemble it again.
struct PngParts {
    Bytes header;
    Bytes palette; // empty: none
    Bytes transparency;
    // One whole zlib stream; Assemble does the splitting.
    Bytes compressed;
};

std::string Assemble(const PngParts& parts, bool withEnd = true) {
    // The length is given explicitly so that exactly the eight signature bytes are taken.
    std::string out("\x89PNG\r\n\x1a\n", 8);
    PutChunk(out, "IHDR", parts.header);
    PutChunk(out, "tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}); // ancillary: skipped
    if (!parts.palette.empty()) PutChunk(out, "PLTE", parts.palette);
    if (!parts.transparency.empty()) PutChunk(out, "tRNS", parts.transparency);
    // The image data split over two chunks, as writers may.
    const size_t half = parts.compressed.size() / 2;
    // Empty image data still yields two IDAT chunks, both of length 0, so that case tests missing
    // data rather than missing chunks.
    PutChunk(out, "IDAT",
             Bytes(parts.compressed.begin(), parts.compressed.begin() + static_cast<ptrdiff_t>(half)));
    PutChunk(out, "IDAT",
             Bytes(parts.compressed.begin() + static_cast<ptrdiff_t>(half), parts.compressed.end()));
    if (withEnd) PutChunk(out, "IEND", {});
    return out;
}

// ---- the images of the table ------------------------------------------------------------------

struct Case {
    const char* name;
    // PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    uint8_t colour;
    uint8_t depth;
    uint32_t width, height;
    // Asks for a tRNS chunk, which MakeImage builds for colour types 0, 2 and 3 only.
    bool transparency;
};

// A repeatable pattern without stored images. The x * y term makes the step between neighbours
// change from row to row. Sample(2, 1, 0) is 74 + 101 + 26 = 201, and channel 1 adds 59 to reach
// 260, which wraps to 4.
uint8_t Sample(uint32_t x, uint32_t y, int channel) {
    return static_cast<uint8_t>((x * 37 + y * 101 + static_cast<uint32_t>(channel) * 59 + x * y * 13) & 0xff);
}

// The image's PNG parts and the pixels a reader must give (blue, green, red, alpha).
std::pair<PngParts, Bytes> MakeImage(const Case& c, const std::vector<uint8_t>& filters) {
    const int channels = c.colour == 0 || c.colour == 3 ? 1 : c.colour == 4 ? 2 : c.colour == 2 ? 3 : 4;
    // Lower depths fill the palette completely, 16, 4 or 2 entries; at 8 bits it stops at 200, so
    // a palette shorter than the depth allows is read too.
    const uint32_t entries = c.colour == 3 ? (1u << c.depth) - (c.depth == 8 ? 56 : 0) : 0; // 200 at 8 bits
    PngParts parts{HeaderData(c.width, c.height, c.depth, c.colour), {}, {}, {}};
    for (uint32_t i = 0; i < entries; ++i)
        parts.palette.insert(parts.palette.end(), {Sample(i, 1, 0), Sample(i, 2, 1), Sample(i, 3, 2)});
    // Only the first half of the entries get an alpha, from 0 upwards in steps of 7 modulo 256.
    // The reader must take the remaining entries as opaque.
    if (c.transparency && c.colour == 3)
        for (uint32_t i = 0; i < entries / 2; ++i)
            parts.transparency.push_back(static_cast<uint8_t>(i * 7));
    // Taking the key from a real pixel ensures at least one match, provided a keyed image is at
    // least 3 wide and 2 high.
    const uint8_t key[3] = {Sample(2, 1, 0), Sample(2, 1, 1), Sample(2, 1, 2)}; // pixel (2, 1)
    // Each key sample takes two bytes, high byte first, even at 8 bits; hence the leading zeros.
    if (c.transparency && c.colour == 0) parts.transparency = {0, key[0]};
    if (c.transparency && c.colour == 2) parts.transparency = {0, key[0], 0, key[1], 0, key[2]};

    std::vector<Bytes> rows;
    Bytes expected;
    for (uint32_t y = 0; y < c.height; ++y) {
        // Rows are rounded up to whole bytes: 7 pixels of 4 bits make 28 bits, so 4 bytes.
        Bytes row((c.width * c.depth * static_cast<uint32_t>(channels) + 7) / 8, 0);
        for (uint32_t x = 0; x < c.width; ++x) {
            uint8_t rgba[4];
            if (c.colour == 3) {
                // The indices move on by 3 with each row and wrap within the palette, so none is
                // out of range.
                const uint32_t index = (x + 3 * y) % entries;
                const uint32_t bit = x * c.depth;
                // Pixels are packed from the high bits down. At 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0 within the same byte. The |= keeps the pixels already placed
                // there.
                row[bit / 8] |= static_cast<uint8_t>(index << (8 - c.depth - bit % 8));
                rgba[0] = parts.palette[3 * index];
                rgba[1] = parts.palette[3 * index + 1];
                rgba[2] = parts.palette[3 * index + 2];
                rgba[3] = index < parts.transparency.size() ? parts.transparency[index] : 255;
            } else {
                uint8_t samples[4];
                for (int s = 0; s < channels; ++s)
                    row[x * static_cast<uint32_t>(channels) + static_cast<uint32_t>(s)] = samples[s] =
                        Sample(x, y, s);
                const bool grey = c.colour == 0 || c.colour == 4;
                // Grey is repeated in all three colours; with type 4 the second sample is the
                // alpha, not green.
                rgba[0] = samples[0];
                rgba[1] = grey ? samples[0] : samples[1];
                rgba[2] = grey ? samples[0] : samples[2];
                rgba[3] = c.colour == 4 ? samples[1] : c.colour == 6 ? samples[3] : 255;
                // A colour key makes every pixel of that grey or colour transparent.
                const bool keyed = c.colour == 0
                                       ? samples[0] == key[0]
                                       : samples[0] == key[0] && samples[1] == key[1] && samples[2] == key[2];
                if (c.transparency && keyed) rgba[3] = 0;
            }
            // The order changes to blue, green, red, alpha, which is what both decoders are
            // compared in.
            expected.insert(expected.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
        }
        rows.push_back(std::move(row));
    }
    // Filters look back one whole pixel, but never less than one byte: RGB gives 3, while a 4-bit
    // palette gives 4 / 8 = 0 and is raised to 1.
    const size_t bpp = std::max<size_t>(1, c.depth * static_cast<size_t>(channels) / 8);
    parts.compressed = Compress(FilterRows(rows, bpp, filters));
    return {std::move(parts), std::move(expected)};
}

// The widths of the packed palettes leave unused bits at the end of each row, for example 11
// pixels of 1 bit in 2 bytes. The single pixel has no neighbour on either side, so its predictors
// are all 0.
const Case kCases[] = {
    {"rgba", 6, 8, 13, 11, false},
    {"rgb", 2, 8, 7, 9, false},
    {"rgb with a colour key", 2, 8, 5, 4, true},
    {"grey", 0, 8, 6, 5, false},
    {"grey with a key", 0, 8, 4, 3, true},
    {"grey and alpha", 4, 8, 9, 6, false},
    {"palette of 8 bits", 3, 8, 17, 12, true},
    {"palette of 4 bits", 3, 4, 7, 5, true},
    {"palette of 2 bits", 3, 2, 9, 3, false},
    {"palette of 1 bit", 3, 1, 11, 4, true},
    {"one pixel", 6, 8, 1, 1, false},
};

const std::vector<uint8_t> kEveryFilter = {0, 1, 2, 3, 4};

// ---- the system's decoder ---------------------------------------------------------------------

class PngTest : public testing::Test {
protected:
    // GDI+ must be running before SystemDecode makes its first bitmap, and one session serves all
    // tests of the suite.
    static void SetUpTestSuite() {
        gdiplus_.emplace();
        ASSERT_EQ(gdiplus_->status(), Gdiplus::Ok);
    }
    static void TearDownTestSuite() { gdiplus_.reset(); }

    // The pixels as GDI+ reads them (blue, green, red, alpha not premultiplied).
    static std::optional<DecodedImage> SystemDecode(const std::string& png) {
        // The stream is declared before the bitmap and so is released after it; GDI+ needs the
        // stream for as long as the bitmap lives.
        const core::ComPtr<IStream> stream(
            ::SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size())));
        if (!stream) return std::nullopt;
        std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream.get()));
        // FromStream can return an object that carries an error, so the pointer alone proves
        // nothing.
        if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return std::nullopt;
        DecodedImage image{bitmap->GetWidth(), bitmap->GetHeight(), {}};
        Gdiplus::Rect all(0, 0, static_cast<INT>(image.width), static_cast<INT>(image.height));
        Gdiplus::BitmapData locked{};
        // Asking for 32-bit ARGB makes GDI+ convert whatever the file holds; in memory each pixel
        // is then blue, green, red, alpha.
        if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) != Gdiplus::Ok)
            return std::nullopt;
        // Copied row by row because Stride is the distance between rows, which may be padded or
        // negative. The copy must be done before UnlockBits, after which Scan0 is no longer valid.
        for (uint32_t y = 0; y < image.height; ++y) {
            const auto* row =
                static_cast<const uint8_t*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride;
            image.pixels.insert(image.pixels.end(), row, row + image.width * 4);
        }
        bitmap->UnlockBits(&locked);
        return image;
    }

    // Optional, so that GDI+ starts in SetUpTestSuite and not during the program's static
    // initialisation.
    static std::optional<GdiplusSession> gdiplus_;
};
std::optional<GdiplusSession> PngTest::gdiplus_;

TEST_F(PngTest, ReadsEveryKindAndFilterAsWrittenAndAsTheSystemReadsIt) {
    // Every filter on every kind, then each filter alone over a whole image.
    std::vector<std::vector<uint8_t>> filterSets = {kEveryFilter};
    // Needed besides the cycle, because an image of 3 or 4 rows never gets as far as filter 4
    // there, and the single pixel would only meet filter 0.
    for (const uint8_t f : kEveryFilter)
        filterSets.push_back({f});
    for (const Case& c : kCases) {
        for (const auto& filters : filterSets) {
            // The cycle and filter 0 alone both show "filters from 0" in a failure.
            SCOPED_TRACE(std::string(c.name) + ", filters from " + std::to_string(filters[0]));
            const auto [parts, expected] = MakeImage(c, filters);
            const std::string png = Assemble(parts);
            const std::optional<DecodedImage> ours = DecodePng(png);
            ASSERT_TRUE(ours);
            EXPECT_EQ(ours->width, c.width);
            EXPECT_EQ(ours->height, c.height);
            // Our reader must match in full, even the colour under a fully transparent pixel,
            // which the comparison with the system leaves out.
            EXPECT_EQ(ours->pixels, expected);
            const std::optional<DecodedImage> system = SystemDecode(png);
            ASSERT_TRUE(system);
            // Fully transparent pixels carry no colour for the system's decoder: alpha alone.
            ASSERT_EQ(system->pixels.size(), expected.size());
            for (size_t i = 0; i < expected.size(); i += 4) {
                if (expected[i + 3] == 0) {
                    EXPECT_EQ(system->pixels[i + 3], 0) << "pixel " << i / 4;
                } else {
                    EXPECT_EQ(Bytes(system->pixels.begin() + static_cast<ptrdiff_t>(i),
                                    system->pixels.begin() + static_cast<ptrdiff_t>(i) + 4),
                              Bytes(expected.begin() + static_cast<ptrdiff_t>(i),
                                    expected.begin() + static_cast<ptrdiff_t>(i) + 4))
                        << "pixel " << i / 4;
                }
            }
        }
    }
}

TEST_F(PngTest, TheLogoReadsAsTheSystemReadsIt) {
    const std::string png(LogoPng());
    const std::optional<DecodedImage> ours = DecodePng(png);
    const std::optional<DecodedImage> system = SystemDecode(png);
    ASSERT_TRUE(ours);
    ASSERT_TRUE(system);
    EXPECT_EQ(ours->width, system->width);
    EXPECT_EQ(ours->height, system->height);
    EXPECT_EQ(ours->pixels, system->pixels);
    // The bitmap the window draws: the same pixels, each colour multiplied by its alpha.
    const std::unique_ptr<Gdiplus::Bitmap> logo = DecodeLogo();
    ASSERT_TRUE(logo);
    Gdiplus::Color colour;
    bool seenTranslucent = false;
    // The steps of 7 and 5 take a sample of the pixels, since GetPixel is called for each one.
    for (uint32_t y = 0; y < ours->height; y += 7) {
        for (uint32_t x = 0; x < ours->width; x += 5) {
            ASSERT_EQ(logo->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &colour), Gdiplus::Ok);
            const uint8_t* pixel = &ours->pixels[(size_t{y} * ours->width + x) * 4];
            EXPECT_EQ(colour.GetA(), pixel[3]);
            // A colour multiplied by alpha 0 is lost, so there is nothing to compare.
            if (pixel[3] == 0) continue;
            seenTranslucent |= pixel[3] != 255;
            // GetPixel undoes the multiplication: equal within its rounding.
            EXPECT_NEAR(colour.GetB(), pixel[0], 255.0 / pixel[3] + 1) << x << "," << y;
            // At alpha 51 one step of the stored product is worth 255 / 51 = 5 steps of colour, so
            // a difference of up to 6 passes; at alpha 255 only 2.
            EXPECT_NEAR(colour.GetG(), pixel[1], 255.0 / pixel[3] + 1) << x << "," << y;
            EXPECT_NEAR(colour.GetR(), pixel[2], 255.0 / pixel[3] + 1) << x << "," << y;
        }
    }
    // Without a partly transparent pixel in the sample, the multiplication by alpha would not have
    // been tested at all.
    EXPECT_TRUE(seenTranslucent);
}

TEST(Png, RefusesDamagedAndUnsupportedImages) {
    const Case rgba{"rgba", 6, 8, 6, 4, false};
    const PngParts good = MakeImage(rgba, kEveryFilter).first;
    const std::string valid = Assemble(good);
    // The untouched image must decode; otherwise the refusals below could come from a fault they
    // all share.
    ASSERT_TRUE(DecodePng(valid));

    // Each refused image breaks one rule only: a header comes with image data of the size that
    // header would need if it were read as stated, without interlacing.
    const auto withHeader = [&](Bytes header, size_t rawBytes) {
        // Zeros serve as rows of filter type 0, so the image data is valid and only the header can
        // be the cause.
        PngParts parts = good;
        parts.header = std::move(header);
        parts.compressed = Compress(Bytes(rawBytes, 0));
        return Assemble(parts);
    };
    const auto withData = [&](const Bytes& raw) {
        PngParts parts = good;
        parts.compressed = Compress(raw);
        return Assemble(parts);
    };
    const auto headerWith = [](size_t field, uint8_t value) {
        Bytes header = HeaderData(6, 4, 8, 6);
        header[field] = value;
        return header;
    };
    // Four rows of 6 pixels with 4 bytes each, plus one filter byte per row: 100 bytes.
    const size_t rawSize = 4 * (6 * 4 + 1);
    Bytes badFilter(rawSize, 0);
    // Each row takes 25 bytes, so offset 25 starts the second one; the defined types end at 4.
    badFilter[25] = 5; // the second row's filter type
    PngParts noData = good;
    noData.compressed.clear();

    const Case palette{"palette", 3, 8, 4, 4, false};
    const PngParts paletted = MakeImage(palette, kEveryFilter).first;
    ASSERT_TRUE(DecodePng(Assemble(paletted)));
    PngParts shortPalette = paletted;
    // Ten entries cover the indices 0 to 9. The last row uses 9 to 12, so the fault appears only
    // there.
    shortPalette.palette.resize(3 * 10); // indices up to 12 are used
    PngParts noPalette = paletted;
    noPalette.palette.clear();
    PngParts ragged = paletted;
    ragged.palette.push_back(0); // not whole entries
    PngParts longTransparency = paletted;
    // One alpha more than the palette has entries: 201 for 200.
    longTransparency.transparency.assign(paletted.palette.size() / 3 + 1, 0);

    const Case grey{"grey", 0, 8, 4, 3, false};
    const PngParts greyImage = MakeImage(grey, kEveryFilter).first;
    PngParts oddKey = greyImage;
    oddKey.transparency = {0, 5, 0};
    PngParts wideKey = greyImage;
    wideKey.transparency = {1, 0}; // 256: beyond 8-bit samples

    // A second IHDR repeats the good header, so that its place is the only thing wrong; other
    // types get an empty chunk. The std::string makes the test compare text and not pointers.
    const auto inserted = [&](size_t at, const char* type) {
        std::string chunk;
        PutChunk(chunk, type, type == std::string("IHDR") ? good.header : Bytes{});
        return valid.substr(0, at) + chunk + valid.substr(at);
    };
    // IHDR takes 4 bytes of length, 4 of type, 13 of data and 4 of CRC.
    const size_t afterHeader = 8 + 25; // the signature and IHDR
    std::string badCrc = valid;
    // Skipping 8 bytes passes the chunk's length and type. The flipped bit turns 'C' into 'c' and
    // leaves the length intact, so only the CRC disagrees, and it must be checked even in a chunk
    // that is skipped.
    badCrc[afterHeader + 8] ^= 0x20; // the first byte of the comment's data

    const struct {
        const char* why;
        std::string png;
    } refused[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a" + valid.substr(6)},
        {"cut in a chunk", valid.substr(0, valid.size() - 30)},
        {"no end chunk", Assemble(good, false)},
        {"a chunk's CRC", badCrc},
        {"a chunk before the header", inserted(8, "tEXt")},
        {"a second header", inserted(afterHeader, "IHDR")},
        {"an unknown critical chunk", inserted(afterHeader, "ZZZZ")},
        {"16-bit samples", withHeader(HeaderData(6, 4, 16, 6), 4 * (6 * 8 + 1))},
        {"4-bit grey", withHeader(HeaderData(6, 4, 4, 0), 4 * (3 + 1))},
        {"interlaced", withHeader(HeaderData(6, 4, 8, 6, 1), rawSize)},
        {"unknown colour type", withHeader(HeaderData(6, 4, 8, 5), 4)},
        {"unknown compression", withHeader(headerWith(10, 1), rawSize)},
        {"unknown filter method", withHeader(headerWith(11, 1), rawSize)},
        {"no width", withHeader(HeaderData(0, 4, 8, 6), 4)},
        {"too wide", withHeader(HeaderData(kPngMaxSide + 1, 4, 8, 6), 4 * ((kPngMaxSide + 1) * 4 + 1))},
        {"no image data", Assemble(noData)},
        {"a row short", withData(Bytes(rawSize - 1, 0))},
        {"a byte more", withData(Bytes(rawSize + 1, 0))},
        {"unknown filter", withData(badFilter)},
        {"an index past the palette", Assemble(shortPalette)},
        {"a palette image without palette", Assemble(noPalette)},
        {"a palette not in whole entries", Assemble(ragged)},
        {"transparency past the palette", Assemble(longTransparency)},
        {"a grey key of the wrong length", Assemble(oddKey)},
        {"a grey key beyond 8 bits", Assemble(wideKey)},
    };
    // EXPECT lets the loop go on after a failure, so one run names every image that was wrongly
    // accepted.
    for (const auto& image : refused)
        EXPECT_FALSE(DecodePng(image.png)) << image.why;
}

} // namespace
} // namespace orvane::ui
