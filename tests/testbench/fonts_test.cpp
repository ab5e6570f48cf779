// The bench maps the interface's font families to fonts that exist on the test platform.
// Text drawn in each family must show, through GDI and through GDI+ (which finds fonts
// only by their real family names).
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <optional>
#include <string>

#include "core/unique_handle.h"
#include "ui/gdiplus_session.h"
#include "ui/shapes.h"

namespace {

// Two tests walk this one list of family names, one test per drawing interface. The GDI+ test
// looks each family up, draws a short string into an off-screen bitmap and counts the dark pixels.
// The GDI test creates a font by name and asks the device context which face it ended up with.
// Only the GDI+ test uses the fixture, whose session spans the whole suite.
const wchar_t* const kFamilies[] = {L"Segoe UI", L"Segoe UI Semibold", L"Segoe UI Symbol", L"Consolas"};

using orvane::core::UniqueFont;
using orvane::core::UniqueWindowDC;
using orvane::ui::GdiplusSession;
using orvane::ui::SelectedObject;
using orvane::ui::UniqueMemoryDc;

class GdiPlus : public testing::Test {
protected:
    static void SetUpTestSuite() {
        gdiplus_.emplace();
        ASSERT_EQ(gdiplus_->status(), Gdiplus::Ok);
    }
    static void TearDownTestSuite() { gdiplus_.reset(); }
    // Optional, so that the session starts and ends with the suite instead of at static
    // initialization and program exit.
    static std::optional<GdiplusSession> gdiplus_;
};
std::optional<GdiplusSession> GdiPlus::gdiplus_;

int DarkPixels(Gdiplus::Bitmap& bitmap) {
    int dark = 0;
    for (UINT y = 0; y < bitmap.GetHeight(); ++y)
        for (UINT x = 0; x < bitmap.GetWidth(); ++x) {
            Gdiplus::Color color;
            bitmap.GetPixel(x, y, &color);
            // Red alone is enough for black text on white: a faint edge pixel with red 200 is left
            // out, one with red 90 counts.
            if (color.GetR() < 128) ++dark;
        }
    return dark;
}

TEST_F(GdiPlus, EveryFamilyIsFoundAndDrawsText) {
    for (const wchar_t* name : kFamilies) {
        Gdiplus::FontFamily family(name);
        // A missing family ends the test here, while too few dark pixels below still let the next
        // family run.
        ASSERT_EQ(family.GetLastStatus(), Gdiplus::Ok) << "family missing for GDI+";
        Gdiplus::Font font(&family, 14, Gdiplus::FontStyleBold, Gdiplus::UnitPoint);
        ASSERT_EQ(font.GetLastStatus(), Gdiplus::Ok);
        Gdiplus::Bitmap bitmap(240, 60, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&bitmap);
        // A new ARGB bitmap is all zeros, so without this fill its 240 x 60 = 14400 pixels would
        // count as dark even with no text.
        graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
        Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        graphics.DrawString(L"Boîte \u2713 \u25A3", -1, &font, Gdiplus::PointF(4, 4), &black);
        graphics.Flush(Gdiplus::FlushIntentionSync);
        EXPECT_GT(DarkPixels(bitmap), 100) << "no text drawn";
    }
}

TEST(Gdi, EveryFamilyIsSelectedUnderItsOwnName) {
    const UniqueWindowDC screen = UniqueWindowDC::Get(nullptr);
    ASSERT_TRUE(screen);
    const UniqueMemoryDc dc(::CreateCompatibleDC(screen.get()));
    ASSERT_TRUE(dc);
    for (const wchar_t* name : kFamilies) {
        const UniqueFont font(::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                            DEFAULT_PITCH, name));
        const SelectedObject selected(dc.get(), font.get());
        wchar_t face[LF_FACESIZE] = {};
        ::GetTextFaceW(dc.get(), LF_FACESIZE, face);
        // CreateFontW succeeds for an unknown family too, and GDI then selects a substitute; only
        // the face name reveals it.
        EXPECT_EQ(std::wstring(face), name);
    }
}

} // namespace
