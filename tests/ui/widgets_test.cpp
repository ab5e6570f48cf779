// The widget layer on real windows: where a scroll bar's requests lead, the scrolled content of
// a window smaller than it (its bars, its child windows, a larger client area bringing content
// back), and a window region that cannot be set.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/unique_handle.h"
#include "ui/shapes.h"
#include "ui/widgets.h"

namespace {

using namespace orvane;

// With nMin 0, nMax 999 and nPage 300 the last position is 999 - 300 + 1 = 700, and results are
// held to 0 and 700. The step is 20, so a line down from 690 gives 710, cut to 700, and a page up
// from 100 gives -200, cut to 0.
TEST(ScrollRequestPosition, EveryRequestLeadsWithinTheRange) {
    // A bar over 1000 pixels showing 300 of them: positions 0 to 700.
    const struct {
        // Only the two thumb requests read `track`; the SB_ENDSCROLL row sets it to 450 and still
        // expects 100, to prove that it is ignored there.
        int position, track;
        WORD request;
        int expected;
    } cases[] = {
        {100, 100, SB_LINEDOWN, 120},      {100, 100, SB_LINEUP, 80},      {10, 10, SB_LINEUP, 0},
        {100, 100, SB_PAGEDOWN, 400},      {100, 100, SB_PAGEUP, 0},       {690, 690, SB_LINEDOWN, 700},
        {600, 600, SB_PAGEDOWN, 700},      {100, 450, SB_THUMBTRACK, 450}, {100, 450, SB_THUMBPOSITION, 450},
        {100, 950, SB_THUMBPOSITION, 700}, {100, 450, SB_ENDSCROLL, 100},
    };
    for (const auto& c : cases) {
        SCROLLINFO info{};
        info.nMin = 0;
        info.nMax = 999;
        info.nPage = 300;
        info.nPos = c.position;
        info.nTrackPos = c.track;
        EXPECT_EQ(ui::ScrollRequestPosition(info, c.request, 20), c.expected)
            << "request " << c.request << " from " << c.position;
    }
}

// A window of 300 × 200 over content of 800 × 600, with a child at the content's origin.
class ScrolledWindow : public ui::Window {
public:
    ScrolledWindow() {
        Create(L"Orvane - défilement", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 300, 200, nullptr,
               ui::COL_BG);
        child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hwnd(), nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
        // Attaching comes after Create because it needs the window's handle.
        content.Attach(hwnd(), 800, 600);
    }

    SCROLLINFO Bar(int bar) const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // SIF_ALL fills range, page and position in one call; cbSize must be set first or the call
        // fails.
        info.fMask = SIF_ALL;
        ::GetScrollInfo(hwnd(), bar, &info);
        return info;
    }
    // In client coordinates, so a child created at 0, 0 reads back as the scroll offset negated.
    POINT ChildPlace() const {
        RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        return POINT{rect.left, rect.top};
    }
    // Smaller than 300 × 200, since the frame and the bars take their part; the tests compare with
    // this measured size rather than with fixed numbers.
    SIZE Client() const {
        RECT rect;
        ::GetClientRect(hwnd(), &rect);
        return SIZE{rect.right, rect.bottom};
    }

    ui::ScrolledContent content;
    HWND child = nullptr;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Messages that the content handles stop here with 0; the rest go on to the base window.
        if (content.OnMessage(hwnd(), message, wParam)) return 0;
        return Window::OnMessage(message, wParam, lParam);
    }
};

TEST(ScrolledContent, TheBarsMoveTheContentAndALargerWindowBringsItBack) {
    ScrolledWindow window;
    const SIZE client = window.Client();
    SCROLLINFO vertical = window.Bar(SB_VERT);
    // The range is inclusive: 600 pixels run from 0 to 599.
    EXPECT_EQ(vertical.nMax, 599);
    EXPECT_EQ(static_cast<int>(vertical.nPage), client.cy);
    EXPECT_EQ(window.Bar(SB_HORZ).nMax, 799);
    EXPECT_EQ(static_cast<int>(window.Bar(SB_HORZ).nPage), client.cx);

    ::SendMessageW(window.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    ::SendMessageW(window.hwnd(), WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(window.content.Offset().y, ui::ScrolledContent::kLine);
    EXPECT_EQ(window.content.Offset().x, client.cx);
    EXPECT_EQ(window.Bar(SB_VERT).nPos, ui::ScrolledContent::kLine);
    EXPECT_EQ(window.ChildPlace().y, -ui::ScrolledContent::kLine)
        << "the child windows move with the content";
    EXPECT_EQ(window.ChildPlace().x, -client.cx);

    // Ten pages ask for more than the content has, so the offset must stop where the last row of
    // pixels meets the bottom of the client area.
    for (int i = 0; i < 10; ++i)
        ::SendMessageW(window.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(window.content.Offset().y, 600 - client.cy) << "no further than the content's end";

    // A client area taller than the content: the content comes back to its top.
    ::SetWindowPos(window.hwnd(), nullptr, 0, 0, 300, 800, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(window.content.Offset().y, 0);
    EXPECT_EQ(window.ChildPlace().y, 0);
    // Only the height was changed to 800. The content is still wider than the window, so its
    // horizontal offset remains valid and must not be reset with the vertical one.
    EXPECT_EQ(window.ChildPlace().x, -client.cx) << "the other bar keeps its place";
}

TEST(SetWindowRegion, TheWindowTakesTheRegionAndOneItCannotTakeIsFreed) {
    ScrolledWindow window;
    EXPECT_TRUE(ui::SetWindowRegion(window.hwnd(), ui::NewRoundedRegion(300, 200, 13), false));
    // GetWindowRgn copies into a region that already exists, so an empty one is made to receive
    // it.
    core::UniqueRegion copy(::CreateRectRgn(0, 0, 0, 0));
    EXPECT_NE(::GetWindowRgn(window.hwnd(), copy.get()), ERROR) << "the window is clipped";

    core::UniqueRegion region(::CreateRectRgn(0, 0, 10, 10));
    // The raw handle is kept because `region` is moved away below, and its fate can then be
    // checked only through the handle.
    const HRGN handle = region.get();
    // Without this check, the later type of 0 could come from a region that was never created.
    ASSERT_EQ(::GetObjectType(handle), static_cast<DWORD>(OBJ_REGION));
    EXPECT_FALSE(ui::SetWindowRegion(nullptr, std::move(region), false));
    EXPECT_EQ(::GetObjectType(handle), 0u) << "the region no window took is freed";
    // For Windows itself a null region means removing the clipping; the wrapper reports false
    // instead.
    EXPECT_FALSE(ui::SetWindowRegion(window.hwnd(), core::UniqueRegion(), false)) << "no region to set";
}

} // namespace
