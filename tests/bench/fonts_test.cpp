// The bench maps the interface's font families to fonts that exist on the test platform.
// Text drawn in each family must show, through GDI and through GDI+ (which finds fonts
// only by their real family names).
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>

namespace {

// Both tests walk this one list, so a family added here is checked through GDI+ and through GDI.
const wchar_t* const kFamilies[] = {L"Segoe UI", L"Segoe UI Semibold", L"Segoe UI Symbol", L"Consolas"};

class GdiPlus : public testing::Test {
protected:
    // GDI+ has to be running before any of its objects is made. It starts once for the suite, and
    // the token is static because the shutdown needs the value that the startup stored.
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token_); }
    static ULONG_PTR token_;
};
ULONG_PTR GdiPlus::token_ = 0;

// Counts the pixels whose red is below 128. Red alone is enough because the drawing is black on
// white, where the three channels move together; the pale edges of smoothed letters are not
// counted.
int DarkPixels(Gdiplus::Bitmap& bitmap) {
    int dark = 0;
    for (UINT y = 0; y < bitmap.GetHeight(); ++y)
        for (UINT x = 0; x < bitmap.GetWidth(); ++x) {
            Gdiplus::Color color;
            bitmap.GetPixel(x, y, &color);
            if (color.GetR() < 128) ++dark;
        }
    return dark;
}

TEST_F(GdiPlus, EveryFamilyIsFoundAndDrawsText) {
    for (const wchar_t* name : kFamilies) {
        Gdiplus::FontFamily family(name);
        ASSERT_EQ(family.GetLastStatus(), Gdiplus::Ok) << "family missing for GDI+";
        Gdiplus::Font font(&family, 14, Gdiplus::FontStyleBold, Gdiplus::UnitPoint);
        ASSERT_EQ(font.GetLastStatus(), Gdiplus::Ok);
        Gdiplus::Bitmap bitmap(240, 60, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&bitmap);
        // A new bitmap is filled with zeros, whose red is 0: without this, all 240 x 60 = 14400
        // pixels would count as dark and the check would pass with no text.
        graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
        Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        graphics.DrawString(L"Boîte \u2713 \u25A3", -1, &font, Gdiplus::PointF(4, 4), &black);
        // Waits until the drawing is done, since the pixels are read next.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        EXPECT_GT(DarkPixels(bitmap), 100) << "no text drawn";
    }
}

// CreateFontW succeeds even for a family that is not installed, and GDI then selects a substitute.
// The name of the face really selected is what tells the two apart.
TEST(Gdi, EveryFamilyIsSelectedUnderItsOwnName) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (const wchar_t* name : kFamilies) {
        HFONT font = ::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, name);
        // The previous font is kept to be put back, because a font must not be deleted while a
        // device context holds it.
        HGDIOBJ old = ::SelectObject(dc, font);
        wchar_t face[LF_FACESIZE] = {};
        ::GetTextFaceW(dc, LF_FACESIZE, face);
        EXPECT_EQ(std::wstring(face), name);
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

} // namespace
