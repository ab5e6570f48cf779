// The action button drawn for real: buttons on a hidden window print themselves
// (WM_PRINTCLIENT) into 32-bit bitmaps whose pixels are checked. When ORVANE_SCREENSHOTS
// names a folder, a sheet of sample cards is saved there as action_buttons.png.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card_table.h"
#include "core/unique_handle.h"
#include "ui/action_button.h"
#include "ui/cards.h"
#include "ui/gdiplus_session.h"
#include "ui/shapes.h"
#include "ui/theme.h"

namespace {

using namespace orvane::ui;
using orvane::core::UniqueBitmap;
using orvane::core::UniqueBrush;
using orvane::core::UniqueRegion;
using orvane::core::UniqueWindow;

// What the window hands the button of that card.
CardFace FaceOfCard(int number) {
    // The lookup result is dereferenced directly, so number must be one that Cards() holds.
    return CardFaceOf(*FindCard(Cards(), number));
}

// Its smallest channel is 0, so IsWhitish rejects it and unprinted pixels do not count as ink.
constexpr Rgb kOutside = C(255, 0, 255); // what a canvas holds where nothing was printed
// Make counts up from here within a test: the first button gets 4100, the second 4101.
constexpr int kFirstId = 4100;

// ---------------------------------------------------------------------------------------
// Pixels

// A 32-bit top-down bitmap with its own device context.
class Canvas {
public:
    // Creates the bitmap, selects it into the device context and fills it with the background, so
    // pixels a window leaves alone can be recognised later.
    Canvas(int width, int height, Rgb background) : width_(width), dc_(::CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        // The negative height makes row 0 the top row, and 32-bit rows need no padding, so At can
        // index the pixels as y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        // The pixel memory belongs to the bitmap, so bits_ may be used only while bitmap_ lives.
        // If creation fails, bits_ stays null and valid() reports it.
        bitmap_.reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<const uint32_t*>(bits);
        selected_ = ::SelectObject(dc_.get(), bitmap_.get());
        const UniqueBrush brush(::CreateSolidBrush(background.ref()));
        const RECT all{0, 0, width, height};
        ::FillRect(dc_.get(), &all, brush.get());
    }
    // GDI does not delete a bitmap that is still selected into a device context. This body runs
    // before the members are destroyed, so the old object is back in place by then; bitmap_ then
    // goes before dc_, in reverse order of declaration.
    ~Canvas() { ::SelectObject(dc_.get(), selected_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool valid() const { return bits_ != nullptr; }
    HBITMAP bitmap() const { return bitmap_.get(); }

    // GDI may batch drawing calls, so they are flushed before the memory is read directly. The
    // coordinates are not checked: x and y must lie inside the bitmap.
    Rgb At(int x, int y) const {
        ::GdiFlush();
        // A pixel is laid out as 0x00RRGGBB, so 0x00FF00FF reads back as 255, 0, 255. The top byte
        // is ignored.
        const uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
        return C((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    // Prints a window's client area with its top-left corner at x, y.
    void Print(HWND window, int x = 0, int y = 0) {
        // The window draws from 0, 0, and the moved viewport origin shifts that to x, y. The old
        // origin is restored so that the next Print does not add to this offset.
        POINT previous;
        ::SetViewportOrgEx(dc_.get(), x, y, &previous);
        ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_.get()), PRF_CLIENT);
        ::SetViewportOrgEx(dc_.get(), previous.x, previous.y, nullptr);
    }

private:
    int width_;
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    const uint32_t* bits_ = nullptr;
    HGDIOBJ selected_ = nullptr;
};

struct Box {
    int x, y, width, height;
};

// Where the white (or nearly white) text pixels of a box are.
struct Ink {
    int count = 0;
    // These start values let the first pixel found set all four edges. If a box holds no ink they
    // remain as they are, so check count before trusting the edges. Right and bottom are the last
    // inked column and row, not one past them.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

bool IsWhitish(Rgb c) {
    // Judging by the smallest channel keeps bright but coloured pixels out: amber 255, 187, 60 has
    // a minimum of 60. Faint antialiased edges of letters drop out too.
    return std::min({c.r, c.g, c.b}) >= 170;
}

// Scans the box with its right and bottom edges excluded, so a box of x 88 and width 258 covers
// columns 88 to 345. The box must lie inside the canvas, because At does not check.
Ink InkIn(const Canvas& canvas, Box box) {
    Ink ink;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (!IsWhitish(canvas.At(x, y))) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// Blends two colours channel by channel; t of 0 gives from and 1 gives to. Adding 0.5 before
// truncating rounds to the nearest value: from 132 to 82 at t 0.5 is 107 + 0.5, cut to 107.
Rgb Mix(Rgb from, Rgb to, double t) {
    const auto channel = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    return C(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b));
}

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance) {
    // The worst channel decides, and a difference equal to the tolerance still passes.
    const int difference = std::max(
        {std::abs(actual.r - expected.r), std::abs(actual.g - expected.g), std::abs(actual.b - expected.b)});
    if (difference <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ", expected "
           << int(expected.r) << "," << int(expected.g) << "," << int(expected.b) << " (tolerance "
           << tolerance << ")";
}

// ---------------------------------------------------------------------------------------
// The window that holds the buttons

std::vector<std::pair<int, int>> gCommands; // control id, notification code

// Like the toolbox's windows, the parent gives its buttons its own dark background.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Controls put their window handle in lParam while menus and accelerators leave it 0, so this
    // records notifications from controls only.
    if (message == WM_COMMAND && lParam != 0) gCommands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    // A stock brush belongs to the system, so nobody has to delete the one returned here.
    if (message == WM_CTLCOLORBTN) return reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH));
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// GDI+ and the hidden parent window live for the whole suite, while the buttons belong to one test
// and are destroyed after it.
class ActionButtonTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // GDI+ has to be running before a button draws or a test builds a path, so it starts ahead
        // of the parent window.
        gdiplus_.emplace();
        ASSERT_EQ(gdiplus_->status(), Gdiplus::Ok);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ParentProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        // The hover test creates its own window from this class name, so a change here has to be
        // made there too.
        windowClass.lpszClassName = L"OrvaneButtonTestParent";
        ::RegisterClassExW(&windowClass);
        parent_.reset(::CreateWindowExW(0, windowClass.lpszClassName, L"",
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 400, nullptr,
                                        nullptr, windowClass.hInstance, nullptr));
        ASSERT_TRUE(parent_);
    }
    static void TearDownTestSuite() {
        // The buttons' parent, then the fonts they drew with, then GDI+ itself.
        parent_.reset();
        ReleaseButtonFonts();
        gdiplus_.reset();
    }
    // Destroys the buttons while their parent still exists. Destroying the parent first would take
    // its children along and leave stale handles in buttons_.
    void TearDown() override { buttons_.clear(); }

    // Creates a button on the shared parent and keeps it in buttons_, so the returned handle is
    // borrowed and ends with the test. Buttons overlap at 0, 0, which does not matter because each
    // is printed separately.
    HWND Make(std::wstring_view text, int width, int height, Rgb base = C(100, 120, 140),
              Rgb hover = C(140, 90, 60), const CardFace& face = {}) {
        const int id = kFirstId + static_cast<int>(buttons_.size());
        buttons_.emplace_back(
            NewActionButton(parent_.get(), text, 0, 0, width, height, base, hover, id, face));
        return buttons_.back().get();
    }

    static std::optional<GdiplusSession> gdiplus_;
    static UniqueWindow parent_;
    std::vector<UniqueWindow> buttons_;
};
std::optional<GdiplusSession> ActionButtonTest::gdiplus_;
UniqueWindow ActionButtonTest::parent_;

// Prints the button as it looks at this moment, so a test renders again after each change of
// state. The canvas comes back by pointer because it cannot be copied.
std::unique_ptr<Canvas> Render(HWND button) {
    RECT client{};
    ::GetClientRect(button, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    auto canvas = std::make_unique<Canvas>(client.right, client.bottom, kOutside);
    canvas->Print(button);
    return canvas;
}

// ---------------------------------------------------------------------------------------
// Shapes

TEST_F(ActionButtonTest, RoundedRegionCutsTheCornersOneRadiusDeep) {
    const UniqueRegion region = NewRoundedRegion(100, 50, 12);
    ASSERT_TRUE(region);
    RECT box{};
    ASSERT_NE(::GetRgnBox(region.get(), &box), ERROR);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_NEAR(box.right, 99, 1); // the right and bottom arcs sit one pixel further in
    EXPECT_NEAR(box.bottom, 49, 1);
    // The last point, 2, 2, lies inside the rectangle but beyond the arc: it is about 14.1 from
    // the arc centre at 12, 12, more than the radius of 12. The point 12, 1 is only 11 above that
    // centre and so inside.
    const struct {
        int x, y;
        bool inside;
    } points[] = {{50, 25, true}, {12, 1, true},  {1, 25, true},  {97, 25, true},  {50, 47, true},
                  {0, 0, false},  {98, 0, false}, {0, 48, false}, {98, 48, false}, {2, 2, false}};
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(region.get(), p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
}

TEST_F(ActionButtonTest, RoundedPathSpansItsRectangleWithRoundCorners) {
    const auto path = V5RoundedPath(1, 1, 369, 48, 12);
    Gdiplus::RectF bounds;
    ASSERT_EQ(path->GetBounds(&bounds), Gdiplus::Ok);
    EXPECT_NEAR(bounds.X, 1, 0.01);
    EXPECT_NEAR(bounds.Y, 1, 0.01);
    EXPECT_NEAR(bounds.Width, 369, 0.01);
    EXPECT_NEAR(bounds.Height, 48, 0.01);
    EXPECT_TRUE(path->IsVisible(185.0f, 25.0f));
    EXPECT_TRUE(path->IsVisible(13.0f, 1.5f)); // where the top-left arc meets the top edge
    EXPECT_FALSE(path->IsVisible(2.0f, 2.0f));
    // The bottom-right arc is centred at 358, 37. This point is 10 away on both axes, about 14.1
    // in all, and so falls outside the radius of 12.
    EXPECT_FALSE(path->IsVisible(368.0f, 47.0f));
}

// ---------------------------------------------------------------------------------------
// The face: gradient, colours of the states

// Column 51 of a card lies between the symbol tile and the number: only the gradient.
TEST_F(ActionButtonTest, GradientRunsFromTintPlus32AtTheTopToTintMinus18AtTheBottom) {
    const Rgb base = C(100, 120, 140), hover = C(140, 90, 60);
    const HWND card = Make(L"04   NETTOYER WINDOWS", 372, 51, base, hover);
    // The looks are applied in turn to the same button and build on each other, so their order
    // matters. Disabling keeps the hover colour and darkens it by 55 (140, 90, 60 becomes 85, 35,
    // 5); the mouse leaving then gives the darkened base, 45, 65, 85.
    const struct {
        const char* look;
        void (*apply)(HWND);
        Rgb colour;
    } looks[] = {
        {"normal", [](HWND) {}, base},
        {"hover", [](HWND b) { ::SendMessageW(b, WM_MOUSEMOVE, 0, MAKELPARAM(60, 20)); }, hover},
        {"hover, disabled", [](HWND b) { ::EnableWindow(b, FALSE); }, C(85, 35, 5)},
        {"disabled", [](HWND b) { ::SendMessageW(b, WM_MOUSELEAVE, 0, 0); }, C(45, 65, 85)},
        {"new normal colour",
         [](HWND b) {
             ::EnableWindow(b, TRUE);
             // The button is enabled and not hovered at this point, so the new colour must show
             // undimmed.
             SetActionButtonColor(b, C(90, 200, 110));
         },
         C(90, 200, 110)},
    };
    const int height = 51;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.look);
        look.apply(card);
        const auto canvas = Render(card);
        // Each row is compared at its pixel centre, hence the y + 0.5 below: row 25 of 51 gives
        // 25.5 / 51, exactly halfway between the two tints.
        const Rgb top = V5Tint(look.colour, 32), bottom = V5Tint(look.colour, -18);
        for (const int y : {3, 12, height / 2, 38, height - 5})
            EXPECT_TRUE(Near(canvas->At(51, y), Mix(top, bottom, (y + 0.5) / height), 3)) << "row " << y;
    }
}

TEST_F(ActionButtonTest, DisabledButtonIs55DarkerInItsMiddle) {
    // The empty text leaves the middle pixel to the background alone. The channels are far enough
    // from 0 and 255 that neither tints nor dimming reach a limit, so the difference is the full
    // 55.
    const HWND plain = Make(L"", 200, 40, C(120, 130, 200));
    const auto enabled = Render(plain);
    ::EnableWindow(plain, FALSE);
    const auto disabled = Render(plain);
    const Rgb a = enabled->At(100, 20), b = disabled->At(100, 20);
    EXPECT_TRUE(Near(C(a.r - b.r, a.g - b.g, a.b - b.b), C(55, 55, 55), 2));
}

TEST_F(ActionButtonTest, PrintLeavesThePixelsOutsideTheRoundedRegion) {
    const HWND card = Make(L"01   SAUVEGARDER LES PILOTES", 372, 51);
    const auto canvas = Render(card);
    for (const POINT corner : {POINT{0, 0}, POINT{371, 0}, POINT{0, 50}, POINT{371, 50}})
        EXPECT_EQ(canvas->At(corner.x, corner.y), kOutside) << corner.x << "," << corner.y;
    // Proves that something was printed; on an untouched canvas the corner checks above would pass
    // as well.
    EXPECT_NE(canvas->At(186, 2), kOutside);
}

// ---------------------------------------------------------------------------------------
// Card contents

TEST_F(ActionButtonTest, CardShowsSymbolNumberCaptionDescriptionAndChevron) {
    // Two cards of the same size and colours, one with the face of card 1 and one with the default
    // face, so a difference in their contents comes from the face or the text.
    const HWND known =
        Make(L"01   SAUVEGARDER LES PILOTES", 372, 51, C(20, 107, 227), C(32, 135, 244), FaceOfCard(1));
    const HWND unknown = Make(L"42   CARTE INCONNUE", 372, 51, C(20, 107, 227), C(32, 135, 244));
    const auto withDescription = Render(known);
    const auto withoutDescription = Render(unknown);
    const struct {
        const char* area;
        Box box;
        int minimum; // whitish pixels at least
    } areas[] = {
        {"symbol", {12, 4, 35, 43}, 20},        {"number", {57, 15, 20, 20}, 8},
        {"caption", {88, 8, 258, 18}, 60},      {"description", {88, 28, 258, 16}, 25},
        {"chevron", {372 - 24, 12, 14, 30}, 8},
    };
    for (const auto& area : areas) {
        EXPECT_GE(InkIn(*withDescription, area.box).count, area.minimum) << area.area;
        // Only the description depends on the face. The card without one must show everything
        // else, and its description area is checked to be empty below.
        if (std::string_view(area.area) != "description") {
            EXPECT_GE(InkIn(*withoutDescription, area.box).count, area.minimum)
                << area.area << ", unknown card";
        }
    }
    EXPECT_EQ(InkIn(*withoutDescription, {88, 28, 258, 16}).count, 0)
        << "a card given no face has no description";
    // Nothing is written left of the caption's edge or between the text and the chevron.
    EXPECT_EQ(InkIn(*withDescription, {78, 4, 9, 40}).count, 0);
}

TEST_F(ActionButtonTest, IndicatorReplacesTheChevronWithAnLedOfTheStateColour) {
    const HWND card =
        Make(L"14   ÉTAT DES DISQUES", 372, 51, C(152, 38, 194), C(170, 64, 212), FaceOfCard(14));
    // Confirms that the chevron is there before an indicator is set, so that its absence later
    // means something.
    const auto chevron = Render(card);
    EXPECT_GE(InkIn(*chevron, {372 - 24, 12, 14, 30}).count, 8);

    // The last entry is a value outside the named states and must look like Unknown. That grey has
    // a smallest channel of 169, one below the whitish limit of 170, so the LED itself is not
    // counted as a chevron.
    const struct {
        Indicator state;
        Rgb colour;
    } states[] = {{Indicator::Green, C(59, 236, 139)},
                  {Indicator::Amber, C(255, 187, 60)},
                  {Indicator::Red, C(255, 85, 105)},
                  {Indicator::Unknown, C(169, 180, 194)},
                  {static_cast<Indicator>(42), C(169, 180, 194)}};
    for (const auto& s : states) {
        // The same card is reused, so each pass also checks that a new state replaces the previous
        // one.
        SetCardIndicator(card, s.state);
        SCOPED_TRACE(static_cast<int>(s.state));
        const auto led = Render(card);
        // A disc of diameter 12 centred at width - 21, 25: full colour inside, none 2 pixels out.
        for (const POINT d : {POINT{0, 0}, POINT{-4, 0}, POINT{4, 0}, POINT{0, -4}, POINT{0, 4}})
            EXPECT_TRUE(Near(led->At(372 - 21 + d.x, 25 + d.y), s.colour, 1)) << d.x << "," << d.y;
        // The disc has a radius of 6, so 8 pixels from the centre is 2 beyond its edge.
        for (const POINT d : {POINT{-8, 0}, POINT{8, 0}, POINT{0, -8}, POINT{0, 8}})
            EXPECT_FALSE(Near(led->At(372 - 21 + d.x, 25 + d.y), s.colour, 20)) << d.x << "," << d.y;
        // No chevron: nothing white where it was (no LED colour is white enough to count).
        EXPECT_EQ(InkIn(*led, {372 - 24, 12, 14, 30}).count, 0);
    }
}

TEST_F(ActionButtonTest, NarrowCardMovesItsTextLeftAndShortensItsCaption) {
    // The layout changes between widths 270 and 269, so the two cards sit on either side of that
    // limit and differ by a single pixel.
    const HWND wide =
        Make(L"16   RESTAURER WINDOWS", 270, 51, C(100, 120, 140), C(140, 90, 60), FaceOfCard(16));
    const HWND narrow =
        Make(L"16   RESTAURER WINDOWS", 269, 51, C(100, 120, 140), C(140, 90, 60), FaceOfCard(16));
    // Between the number (from 57) and the chevron (from width - 24).
    const Box caption{74, 6, 166, 22};
    // The box covers columns 74 to 239, which stays clear of the chevron on both cards: it starts
    // at 246 on the wide one and 245 on the narrow one.
    const Ink wideCaption = InkIn(*Render(wide), caption);
    const Ink narrowCaption = InkIn(*Render(narrow), caption);
    EXPECT_GE(wideCaption.left, 88);
    EXPECT_GE(narrowCaption.left, 81);
    // An empty caption would fail here, because its left edge would still be INT_MAX.
    EXPECT_LT(narrowCaption.left, 88);
    // "RESTAURER WIN." ends well before "RESTAURER WINDOWS" would, even starting 7 pixels left.
    EXPECT_LT(narrowCaption.right, wideCaption.right - 15);
}

TEST_F(ActionButtonTest, CompactCardMovesCaptionAndDescriptionUp) {
    // Heights 46 and 45 are the two sides of the limit at which the compact layout begins.
    const HWND regular =
        Make(L"05   KESTRIN - WINDOWS", 372, 46, C(100, 120, 140), C(140, 90, 60), FaceOfCard(5));
    const HWND compact =
        Make(L"05   KESTRIN - WINDOWS", 372, 45, C(100, 120, 140), C(140, 90, 60), FaceOfCard(5));
    const auto tall = Render(regular);
    const auto low = Render(compact);
    // The boxes split at row 22 so that neither text is measured as part of the other.
    const Box caption{88, 0, 258, 22}, description{88, 23, 150, 20};
    // The caption's top moves from 8 to 4 (and its font shrinks a little), the description's from 28 to 22.
    const int captionShift = InkIn(*tall, caption).top - InkIn(*low, caption).top;
    EXPECT_GE(captionShift, 3);
    EXPECT_LE(captionShift, 5);
    // Bottom edges are compared because the compact description starts at row 22, just above this
    // box, which could cut off its top. The expected shift is 28 - 22 = 6, give or take one.
    const int descriptionShift = InkIn(*tall, description).bottom - InkIn(*low, description).bottom;
    EXPECT_GE(descriptionShift, 5);
    EXPECT_LE(descriptionShift, 7);
}

TEST_F(ActionButtonTest, TextsThatAreNotCardsAreCentred) {
    // Two of these texts begin with a number of one or three digits, unlike the two-digit numbers
    // of the cards, and must still be drawn as plain centred text.
    for (const wchar_t* text : {L"ARRÊTER", L"1  X", L"123 X", L"OUTILS AVANCÉS"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        const int width = 240, height = 34;
        const HWND button = Make(text, width, height, C(181, 55, 69), C(221, 68, 85));
        const Ink ink = InkIn(*Render(button), {0, 0, width, height});
        // Stops the test when there is no ink, since the edges would then hold only their start
        // values.
        ASSERT_GT(ink.count, 10);
        // Compares the blank columns on both sides: ink from 80 to 159 in a width of 240 leaves 80
        // on the left and 240 - 1 - 159 = 80 on the right.
        EXPECT_NEAR(ink.left, width - 1 - ink.right, 3);
        EXPECT_NEAR(ink.top, height - 1 - ink.bottom, 3);
    }
}

// ---------------------------------------------------------------------------------------
// Behaviour

TEST_F(ActionButtonTest, ClickReachesTheParentWithTheButtonsId) {
    // This button takes the first id, so the card clicked below has the second, and a command
    // carrying the wrong button's id would be noticed.
    Make(L"ARRÊTER", 109, 31);
    const HWND card = Make(L"12   VÉRIFIER / RÉPARER", 372, 44);
    gCommands.clear();
    ::SendMessageW(card, BM_CLICK, 0, 0);
    // The messages are sent, not posted, so the command has already been recorded here without a
    // message loop. Stopping on a wrong count keeps the indexing below valid.
    ASSERT_EQ(gCommands.size(), 1u);
    EXPECT_EQ(gCommands[0].first, kFirstId + 1);
    EXPECT_EQ(gCommands[0].second, BN_CLICKED);
}

// Pumps this thread's messages until `done` holds or a generous deadline passes.
template <typename Condition> bool PumpUntil(Condition done) {
    const ULONGLONG deadline = ::GetTickCount64() + 5000;
    // Each round waits at most 20 ms for input, then empties the queue and asks again, so a change
    // that arrives without a message is noticed too.
    while (!done() && ::GetTickCount64() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&message);
    }
    // Asks once more, so a condition met during the last round still counts as success.
    return done();
}

// Moves the mouse pointer as a user would.
void MoveMouseTo(POINT screen) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute mouse input runs from 0 to 65535 across the primary screen, so the last pixel has
    // to map to 65535. On a screen 1920 wide, x 296 becomes 296 * 65535 / 1919, rounded to 10109.
    input.mi.dx = MulDiv(screen.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(screen.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof input);
}

TEST_F(ActionButtonTest, HoverFollowsTheMouseInAndOut) {
    // The system tracks the mouse only over windows that show: a window on screen, shown
    // without activation (under Wine without a window manager, hiding an activated
    // window waits two seconds for a manager that never answers).
    const UniqueWindow window(::CreateWindowExW(WS_EX_NOACTIVATE, L"OrvaneButtonTestParent", L"", WS_POPUP,
                                                100, 100, 400, 80, nullptr, nullptr,
                                                ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(window);
    ::SetWindowPos(window.get(), HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const Rgb base = C(100, 120, 140), hover = C(140, 90, 60);
    // This button is not kept in buttons_; it is a child of the local window and is destroyed with
    // it.
    const HWND card = NewActionButton(window.get(), L"08   WINDOWS UPDATE", 10, 10, 372, 51, base, hover, 7);
    // Prints the button afresh on each call and checks one pixel in its middle row, where the
    // gradient is halfway (25.5 / 51) and no text is drawn.
    const auto looks = [card](Rgb colour) {
        return Near(Render(card)->At(51, 25), Mix(V5Tint(colour, 32), V5Tint(colour, -18), 25.5 / 51), 3);
    };
    // The window stands at 100, 100 and the button at 10, 10 inside it, so its middle is at 296,
    // 135 on the screen. The point 5, 5 is outside the window.
    const POINT away{5, 5}, over{100 + 10 + 186, 100 + 10 + 25};

    // Starting from outside makes the result independent of where the pointer was before the test.
    MoveMouseTo(away);
    EXPECT_TRUE(PumpUntil([&] { return looks(base); }));
    MoveMouseTo(over);
    EXPECT_TRUE(PumpUntil([&] { return looks(hover); })) << "no hover look with the mouse over the button";
    MoveMouseTo(away);
    EXPECT_TRUE(PumpUntil([&] { return looks(base); })) << "the hover look stayed after the mouse left";
}

TEST_F(ActionButtonTest, ShowsTheHandCursor) {
    // The cursor is set to the arrow first, so finding the hand afterwards shows that the button
    // changed it.
    const HWND button = Make(L"UTILITAIRES", 240, 34);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ::SendMessageW(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // System cursors are shared, so loading the same one again gives the same handle and the two
    // can be compared.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(ActionButtonTest, NewBoundsMoveResizeAndReclipTheButton) {
    const HWND card = Make(L"29   JOURNAL DES OPÉRATIONS", 120, 30);
    // The card is made small and then enlarged, so a region left from 120 by 30 would show up in
    // the checks below.
    SetOrvaneCardBounds(card, 10, 224, 756, 51);
    // GetWindowRect answers in screen coordinates; mapping both corners to the parent makes them
    // comparable with the bounds just set.
    RECT rect{};
    ::GetWindowRect(card, &rect);
    ::MapWindowPoints(HWND_DESKTOP, parent_.get(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 224);
    EXPECT_EQ(rect.right - rect.left, 756);
    EXPECT_EQ(rect.bottom - rect.top, 51);
    // GetWindowRgn copies into a region that already exists, so an empty one is created to receive
    // it.
    const UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(card, region.get()), ERROR);
    RECT box{};
    ::GetRgnBox(region.get(), &box);
    EXPECT_NEAR(box.right, 755, 1);
    EXPECT_NEAR(box.bottom, 50, 1);
    // Drawn at its new size: the chevron sits at the new right end.
    EXPECT_GE(InkIn(*Render(card), {756 - 24, 12, 14, 30}).count, 8);
}

// ---------------------------------------------------------------------------------------
// A sheet of sample cards, for people to look at

std::wstring ScreenshotFolder() {
    const wchar_t* folder = _wgetenv(L"ORVANE_SCREENSHOTS");
    // An empty result tells the caller to save nothing, whether the variable is unset or blank.
    if (!folder || !*folder) return {};
    std::wstring path = folder;
    if (path[0] == L'/') path = L"Z:" + path; // a Linux path given to the test under Wine
    // For example, /tmp/shots has become Z:/tmp/shots and now turns into Z:\tmp\shots.
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// Finds the PNG encoder among those GDI+ offers and saves through it. Returns false if the list
// cannot be read, no PNG encoder is found or saving fails.
bool SavePng(HBITMAP bitmap, const std::wstring& path) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    // The size is in bytes and also covers the strings the entries point to, so it exceeds count
    // entries. The buffer must outlive the use of encoders, since MimeType points into it.
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring_view(encoders[i].MimeType) != L"image/png") continue;
        Gdiplus::Bitmap image(bitmap, nullptr);
        return image.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}

TEST_F(ActionButtonTest, SheetOfCardsPrintsEachAtItsPlace) {
    struct Sample {
        const wchar_t* text;
        int x, y, width, height;
        Rgb base, hover;
        // Chosen by exact text in the loop below; the empty string leaves the button in its normal
        // state.
        const char* look; // "", "hover", "disabled", "led"
    } samples[] = {
        {L"01   SAUVEGARDER LES PILOTES", 12, 12, 372, 51, C(20, 107, 227), C(32, 135, 244), ""},
        {L"01   SAUVEGARDER LES PILOTES", 396, 12, 372, 51, C(20, 107, 227), C(32, 135, 244), "hover"},
        {L"03   BILAN & SAUVEGARDES", 12, 75, 372, 51, C(189, 39, 63), C(223, 56, 84), "disabled"},
        {L"14   ÉTAT DES DISQUES", 396, 75, 372, 51, C(152, 38, 194), C(170, 64, 212), "led"},
        {L"05   KESTRIN - WINDOWS", 12, 138, 372, 44, C(211, 108, 8), C(232, 130, 18), ""},
        {L"10   RESTAURER MES FICHIERS", 396, 138, 260, 44, C(11, 149, 107), C(18, 171, 132), ""},
        {L"29   JOURNAL DES OPÉRATIONS", 12, 194, 756, 51, C(93, 58, 189), C(110, 83, 217), ""},
        {L"42   CARTE SANS DESCRIPTION", 12, 257, 372, 51, C(9, 138, 156), C(16, 160, 178), ""},
        {L"OUTILS PRINCIPAUX", 396, 257, 240, 34, C(30, 100, 175), C(45, 121, 193), ""},
        {L"ARRÊTER", 659, 257, 109, 31, C(181, 55, 69), C(221, 68, 85), ""},
    };
    // The samples reach column 768 and row 308, which leaves a margin of 12 pixels on the right
    // and at the bottom.
    Canvas sheet(780, 320, COL_BG);
    // The checks below read the pixels directly, which needs a bitmap that was really created.
    ASSERT_TRUE(sheet.valid());
    for (const Sample& s : samples) {
        // No face is passed, so the cards on the sheet carry no description.
        const HWND button = Make(s.text, s.width, s.height, s.base, s.hover);
        const std::string_view look = s.look;
        // The message goes straight to the button, so the real pointer does not have to move.
        if (look == "hover") ::SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        if (look == "disabled") ::EnableWindow(button, FALSE);
        if (look == "led") SetCardIndicator(button, Indicator::Green);
        sheet.Print(button, s.x, s.y);
        // Printed at an offset, the corners outside the rounded region keep the sheet's colour.
        EXPECT_EQ(sheet.At(s.x, s.y), COL_BG) << testing::PrintToString(std::wstring(s.text));
        EXPECT_EQ(sheet.At(s.x + s.width - 1, s.y + s.height - 1), COL_BG);
        EXPECT_NE(sheet.At(s.x + s.width / 2, s.y + 2), COL_BG);
        // Two pixels past the right edge falls in the gap between samples: the first ends at 384,
        // this looks at 386, and its neighbour starts at 396.
        EXPECT_EQ(sheet.At(s.x + s.width + 2, s.y + s.height / 2), COL_BG) << "printed beyond its width";
    }
    const std::wstring folder = ScreenshotFolder();
    // The pixel checks have all run by now; only the saving depends on the variable.
    if (folder.empty()) return;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // The result of creating the folder is not tested, because the call also fails when the folder
    // already exists. A folder that cannot be used makes the save fail here.
    EXPECT_TRUE(SavePng(sheet.bitmap(), folder + L"\\action_buttons.png"));
}

} // namespace
