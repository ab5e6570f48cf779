/*
 * Wraps Win32 windows in C++ objects and builds the themed controls placed in them. A window's
 * messages enter through Window::Procedure, which finds the object in GWLP_USERDATA and calls its
 * virtual OnMessage; an exception stops there and becomes a message box. Labels, buttons, edits
 * and lists carry their colours as window properties, which the parent reads back when Windows
 * asks how to paint them. Fonts come from a process-wide cache, so callers must not delete them. A
 * dialog is created hidden, filled with controls, then run by ShowModal until EndModal or the
 * window's destruction stops its loop.
 */
#include "ui/widgets.h"

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "core/error.h"
#include "core/worker.h"
#include "ui/shapes.h"

namespace orvane::ui {

namespace {

constexpr wchar_t kWindowClass[] = L"OrvaneWindow";
constexpr wchar_t kTextColourProperty[] = L"OrvaneTextColour";
constexpr wchar_t kBackColourProperty[] = L"OrvaneBackColour";

// Null until SetMessageOwner is called; message boxes shown before that have no owner.
HWND gMessageOwner = nullptr;

void RegisterWindowClass(WNDPROC procedure) {
    // The static initializer runs once, even with several threads, so later calls cost nothing. A
    // failed registration is not tried again; it surfaces when CreateWindowExW fails in
    // Window::Create.
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // A change of size repaints the whole client area, which a centred picture needs. The
        // class has no background brush: each window erases itself in OnMessage with its own.
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// Labels and controls carry their text colour as a window property (colour + 1, so that
// black is not mistaken for "none").
void StoreTextColour(HWND control, Rgb colour) {
    ::SetPropW(control, kTextColourProperty,
               reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(colour.ref()) + 1));
}

// Undoes the + 1 of StoreTextColour: black is stored as 1 and comes back as 0, while a missing
// property reads as 0 and gives white.
COLORREF TextColourOf(HWND control) {
    const auto stored = reinterpret_cast<ULONG_PTR>(::GetPropW(control, kTextColourProperty));
    return stored ? static_cast<COLORREF>(stored - 1) : COL_WHITE.ref();
}

// One brush per colour, kept for the process's life.
HBRUSH ThemeBrush(COLORREF colour) {
    static std::mutex lock;
    static std::map<COLORREF, core::UniqueBrush> brushes;
    const std::lock_guard guard(lock);
    auto& brush = brushes[colour];
    // A brush that could not be made leaves an empty entry, so the next call for that colour tries
    // again. The map keeps ownership of the handle returned.
    if (!brush) brush.reset(::CreateSolidBrush(colour));
    return brush.get();
}

LRESULT CALLBACK HandCursorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_SETCURSOR) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        // TRUE ends the handling here; passed on, the message would let the label put the arrow
        // back.
        return TRUE;
    }
    // The last message a window receives: the property and the subclass are taken off before it
    // goes on down the chain.
    if (message == WM_NCDESTROY) {
        ::RemovePropW(hwnd, kTextColourProperty);
        ::RemoveWindowSubclass(hwnd, HandCursorProc, 0);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// A picture box: the bitmap zoomed to fit and centred.
class Picture : public Window {
public:
    // The bitmap is only borrowed and must outlive the window, since every WM_PAINT draws from it
    // again. Null is allowed and shows the plain background.
    Picture(HWND parent, int x, int y, int width, int height, Gdiplus::Bitmap* bitmap, Rgb background)
        : bitmap_(bitmap) {
        Create(L"", WS_CHILD | WS_VISIBLE, 0, x, y, width, height, parent, background);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_PAINT) return Window::OnMessage(message, wParam, lParam);
        PaintPicture(hwnd(), bitmap_, background());
        return 0;
    }

private:
    Gdiplus::Bitmap* bitmap_;
};

// A panel groups controls; their clicks and notifications go on to the window that
// handles them, as if the panel were not there.
class Panel : public Window {
public:
    Panel(HWND parent, int x, int y, int width, int height, Rgb colour, int cornerRadius) {
        // WS_EX_CONTROLPARENT lets the Tab key of the surrounding dialog reach the controls inside
        // the panel.
        Create(L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, x, y, width, height, parent,
               colour);
        // NewRoundedRegion needs a positive radius; with 0 the panel stays a plain rectangle.
        if (cornerRadius > 0) SetWindowRegion(hwnd(), NewRoundedRegion(width, height, cornerRadius), true);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Panels inside panels pass the message up one level at a time. The WM_CTLCOLOR messages
        // are not passed on, so a label in a panel gets the panel's background.
        if (message == WM_COMMAND || message == WM_NOTIFY)
            return ::SendMessageW(::GetParent(hwnd()), message, wParam, lParam);
        return Window::OnMessage(message, wParam, lParam);
    }
};

} // namespace

HFONT ThemeFont(std::wstring_view family, float points, bool bold) {
    static std::mutex lock;
    static std::map<std::tuple<std::wstring, int, bool>, core::UniqueFont> fonts;
    // The cache key counts tenths of a point: 10.5 becomes 105. Rounding keeps tiny float
    // differences from making a second font.
    const int tenths = static_cast<int>(std::lround(points * 10));
    const std::lock_guard guard(lock);
    auto& font = fonts[{std::wstring(family), tenths, bold}];
    // True for a new entry, and again after a failed creation, which leaves the entry empty and
    // returns null.
    if (!font) {
        const core::UniqueWindowDC screen = core::UniqueWindowDC::Get(nullptr);
        const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
        LOGFONTW logFont{};
        // A negative height asks for the height of the characters, without the internal leading.
        // 15 points at 96 dpi give 15 × 96 / 72 = 20, stored as -20.
        logFont.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
        logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        logFont.lfCharSet = DEFAULT_CHARSET;
        logFont.lfQuality = CLEARTYPE_QUALITY;
        // Copies at most 31 characters; the structure was zeroed, so the name stays terminated. A
        // longer family name is cut.
        family.copy(logFont.lfFaceName, LF_FACESIZE - 1);
        font.reset(::CreateFontIndirectW(&logFont));
    }
    return font.get();
}

void PaintPicture(HWND window, Gdiplus::Bitmap* bitmap, Rgb background) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(window, &paint);
    RECT client;
    ::GetClientRect(window, &client);
    Gdiplus::Graphics graphics(dc);
    graphics.Clear(Gdiplus::Color(255, background.r, background.g, background.b));
    // A null or zero-sized bitmap leaves just the background and never reaches the divisions
    // below.
    if (bitmap && bitmap->GetWidth() && bitmap->GetHeight()) {
        // The smaller ratio fits both sides. A 200 × 100 bitmap in a 110 × 43 box has ratios 0.55
        // and 0.43, so it is drawn 86 × 43, starting 12 pixels from the left.
        const double scale = std::min(static_cast<double>(client.right) / bitmap->GetWidth(),
                                      static_cast<double>(client.bottom) / bitmap->GetHeight());
        const auto width = static_cast<Gdiplus::REAL>(bitmap->GetWidth() * scale);
        const auto height = static_cast<Gdiplus::REAL>(bitmap->GetHeight() * scale);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        graphics.DrawImage(bitmap, (client.right - width) / 2, (client.bottom - height) / 2, width, height);
    }
    ::EndPaint(window, &paint);
}

HFONT SystemDialogFont() noexcept {
    // A stock object belongs to the system; callers need not delete it.
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

Window::~Window() {
    // No message reaches the object once its destruction has begun.
    if (hwnd_) ::SetWindowLongPtrW(hwnd_.get(), GWLP_USERDATA, 0);
    // Done in the destructor's body, while children_ still exists: Windows destroys the child
    // windows along with their parent, and each child object lets go of its handle at its own
    // WM_NCDESTROY. OnDestroyed is not called on this path, the object pointer being cleared
    // already.
    hwnd_.reset();
}

void Window::SetBackground(Rgb colour) {
    // Made before anything changes, so a failure throws with the old colour and brush still in
    // place.
    core::UniqueBrush brush(::CreateSolidBrush(colour.ref()));
    if (!brush) throw core::SystemError(::GetLastError());
    background_ = colour;
    backgroundBrush_ = std::move(brush);
    // TRUE asks for an erase too, which is where the new brush is used.
    if (hwnd_) ::InvalidateRect(hwnd_.get(), nullptr, TRUE);
}

void Window::Create(const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int width, int height,
                    HWND parent, Rgb background) {
    RegisterWindowClass(&Window::Procedure);
    // Colour and brush are ready before the window exists, because messages can reach OnMessage
    // while CreateWindowExW is still running.
    background_ = background;
    backgroundBrush_.reset(::CreateSolidBrush(background.ref()));
    // The object travels as the creation parameter; Procedure picks it up at WM_NCCREATE and sets
    // hwnd_, so nothing is stored from the return value here.
    const HWND created = ::CreateWindowExW(exStyle, kWindowClass, title, style, x, y, width, height, parent,
                                           nullptr, ::GetModuleHandleW(nullptr), this);
    if (!created) throw core::SystemError(::GetLastError());
}

Window& Window::AddPanel(int x, int y, int width, int height, Rgb colour, int cornerRadius) {
    // The panel belongs to this window. Each child sits behind its own pointer, so the reference
    // returned stays valid when children_ grows.
    children_.push_back(std::make_unique<Panel>(hwnd(), x, y, width, height, colour, cornerRadius));
    return *children_.back();
}

Window& Window::AddPicture(int x, int y, int width, int height, Gdiplus::Bitmap* bitmap, Rgb background) {
    children_.push_back(std::make_unique<Picture>(hwnd(), x, y, width, height, bitmap, background));
    return *children_.back();
}

void Window::AddDialogLogo(Gdiplus::Bitmap* logo) {
    // Without a logo nothing is added. The picture starts at 397, clear of the simple dialog's
    // heading, which ends at 24 + 358 = 382.
    if (logo) AddPicture(397, 12, 110, 43, logo, COL_BG);
}

LRESULT Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(hwnd(), &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, backgroundBrush_.get());
        // Nonzero tells Windows that the background is done.
        return 1;
    }
    // Controls ask their parent for colours just before they draw: wParam is their DC, lParam the
    // control. The brush returned fills their background and stays ours, so it must outlive this
    // call.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const HWND control = reinterpret_cast<HWND>(lParam);
        ::SetTextColor(dc, TextColourOf(control));
        // Looked at before the message type counts: a read-only or disabled edit sends
        // WM_CTLCOLORSTATIC, and in this way it still keeps its own background.
        if (const auto own = reinterpret_cast<ULONG_PTR>(::GetPropW(control, kBackColourProperty))) {
            ::SetBkColor(dc, static_cast<COLORREF>(own - 1));
            return reinterpret_cast<LRESULT>(ThemeBrush(static_cast<COLORREF>(own - 1)));
        }
        ::SetBkColor(dc, background_.ref());
        // Static text is drawn straight over the background already painted, with no box of colour
        // behind the letters.
        if (message == WM_CTLCOLORSTATIC) ::SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(backgroundBrush_.get());
    }
    default:
        return ::DefWindowProcW(hwnd(), message, wParam, lParam);
    }
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Window* self = nullptr;
    // The first message that carries the object. From here on hwnd() works inside OnMessage, even
    // though CreateWindowExW has not returned yet.
    if (message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_.reset(hwnd);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Reached by messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, and by those
    // sent after the object has detached itself.
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // The final message. The object is detached from the handle before OnDestroyed runs, and self
    // is not touched after that call.
    if (message == WM_NCDESTROY) {
        const LRESULT result = ::DefWindowProcW(hwnd, message, wParam, lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_.release(); // already destroyed
        try {
            self->OnDestroyed();
        } catch (...) {
        }
        return result;
    }
    // An exception must not unwind through the Windows code that called this procedure, and
    // noexcept would end the process. It is shown to the user instead, and the message counts as
    // handled.
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        ShowOrvaneMessage(core::CurrentExceptionMessage(), L"Orvane - Erreur", MessageIcon::Error);
        return 0;
    }
}

void Dialog::CreateModal(HWND owner, const std::wstring& title, int clientWidth, int clientHeight,
                         bool resizable, Rgb background) {
    owner_ = owner;
    const DWORD style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | (resizable ? WS_THICKFRAME : 0);
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // The size given is that of the client area; the call widens it by the borders and caption.
    // Left and top turn negative, hence the differences: -8 to 544 makes a window 552 wide around
    // 536.
    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // Created at 0, 0 without WS_VISIBLE: ShowModal centres and shows it, so the controls can be
    // added unseen.
    Create(title.c_str(), style, exStyle, 0, 0, frame.right - frame.left, frame.bottom - frame.top, owner,
           background);
    // The dialog shows the owner's icons. An owner that answers 0 for a size leaves that size
    // unset.
    if (owner) {
        const auto big = ::SendMessageW(owner, WM_GETICON, ICON_BIG, 0);
        const auto small = ::SendMessageW(owner, WM_GETICON, ICON_SMALL, 0);
        if (big) ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, big);
        if (small) ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, small);
    }
}

int Dialog::ShowModal() {
    CenterWindow(hwnd(), owner_);
    // Remembered so that an owner which was already disabled, for instance by another dialog, is
    // not enabled when this one ends.
    const bool ownerWasEnabled = owner_ && ::IsWindowEnabled(owner_);
    if (ownerWasEnabled) ::EnableWindow(owner_, FALSE);
    // Flag and result are reset here, so an EndModal called before ShowModal has no effect.
    // IDCANCEL stands when the window is destroyed without EndModal.
    running_ = true;
    result_ = IDCANCEL;
    ::ShowWindow(hwnd(), SW_SHOW);
    ::SetForegroundWindow(hwnd());
    if (initialFocus_) ::SetFocus(initialFocus_);
    MSG message;
    bool quit = false;
    // hwnd() turns null when the window is destroyed from elsewhere, which also ends the loop.
    while (running_ && hwnd()) {
        // No window filter: the other windows of this thread keep painting and receiving their
        // messages meanwhile.
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            quit = true;
            break;
        }
        // Handles Tab, the arrow keys, Enter and Escape between the controls; a message it has
        // taken must not be dispatched again.
        if (!::IsDialogMessageW(hwnd(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // The owner is enabled before the dialog is hidden. In the other order Windows would find it
    // disabled and could activate another program's window.
    if (ownerWasEnabled) ::EnableWindow(owner_, TRUE);
    // Hidden, not destroyed: the caller can still read the controls after the return.
    if (hwnd()) ::ShowWindow(hwnd(), SW_HIDE);
    if (owner_) ::SetActiveWindow(owner_);
    // WM_QUIT was taken by this inner loop; it is posted again so that the outer message loop ends
    // too.
    if (quit) ::PostQuitMessage(static_cast<int>(message.wParam));
    return result_;
}

// Does not destroy the window: the handler that calls this runs to its end, and ShowModal returns
// once the current message is done.
void Dialog::EndModal(int result) noexcept {
    result_ = result;
    running_ = false;
    ::PostMessageW(hwnd(), WM_NULL, 0, 0); // wakes the loop
}

LRESULT Dialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // Kept from DefWindowProcW, which would destroy the window; closing counts as cancelling.
        EndModal(IDCANCEL);
        return 0;
    }
    return Window::OnMessage(message, wParam, lParam);
}

int ScrollRequestPosition(const SCROLLINFO& info, WORD request, int line) noexcept {
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= static_cast<int>(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += static_cast<int>(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // nTrackPos has 32 bits, whereas the position packed in the scroll message has only 16. It
        // is filled only if the caller asked for SIF_TRACKPOS, as SIF_ALL does.
        position = info.nTrackPos;
        break;
    default:
        break;
    }
    // The last position shows the end of the content at the bottom of the page: with nMax 999 and
    // a page of 300 it is 999 - 300 + 1 = 700. A page larger than the content gives a negative
    // limit, raised to 0.
    return std::max(0, std::min(position, info.nMax - static_cast<int>(info.nPage) + 1));
}

void ScrolledContent::SetContent(int width, int height) noexcept {
    // Until this is set, OnMessage ignores everything. The bars themselves change at the next Fit.
    attached_ = true;
    width_ = width;
    height_ = height;
}

void ScrolledContent::Attach(HWND window, int width, int height) noexcept {
    SetContent(width, height);
    ::SetWindowLongPtrW(window, GWL_STYLE, ::GetWindowLongPtrW(window, GWL_STYLE) | WS_VSCROLL | WS_HSCROLL);
    Fit(window);
}

void ScrolledContent::Fit(HWND window) noexcept {
    RECT client;
    ::GetClientRect(window, &client);
    // The client rectangle starts at 0, 0, so bottom and right are its size. A bar that appears or
    // vanishes changes that size, and the resulting WM_SIZE brings another fit.
    FitBar(window, SB_VERT, height_, client.bottom, y_);
    FitBar(window, SB_HORZ, width_, client.right, x_);
}

void ScrolledContent::FitBar(HWND window, int bar, int content, int page, int& position) noexcept {
    // When the window grows past the end of the content, the position has to move back. With
    // content 1000 and position 700, a page growing from 300 to 500 gives 500, and the content
    // moves down by 200.
    const int clamped = std::min(position, std::max(0, content - page));
    if (clamped != position) {
        const int delta = position - clamped;
        position = clamped;
        ::ScrollWindowEx(window, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr,
                         nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is inclusive, so 1000 pixels run from 0 to 999. A page that covers the whole range
    // makes Windows hide the bar.
    info.nMax = content - 1;
    info.nPage = static_cast<UINT>(std::max(0, page));
    info.nPos = position;
    ::SetScrollInfo(window, bar, &info, TRUE);
}

void ScrolledContent::Scroll(HWND window, int bar, WPARAM request) noexcept {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(window, bar, &info)) return;
    const int position = ScrollRequestPosition(info, LOWORD(request), kLine);
    int& current = bar == SB_VERT ? y_ : x_;
    // Positive moves the content down or right. Going from position 100 to 140 gives -40, so the
    // content moves up; SW_SCROLLCHILDREN moves the child controls with it.
    const int delta = current - position;
    if (delta == 0) return;
    current = position;
    info.fMask = SIF_POS;
    info.nPos = position;
    ::SetScrollInfo(window, bar, &info, TRUE);
    ::ScrollWindowEx(window, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr,
                     nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

// True means the message is finished. WM_SIZE answers false, so that the window can still do its
// own handling of it.
bool ScrolledContent::OnMessage(HWND window, UINT message, WPARAM wParam) noexcept {
    if (!attached_) return false;
    switch (message) {
    case WM_SIZE:
        Fit(window);
        return false;
    case WM_VSCROLL:
        Scroll(window, SB_VERT, wParam);
        return true;
    case WM_HSCROLL:
        Scroll(window, SB_HORZ, wParam);
        return true;
    default:
        return false;
    }
}

void CenterWindow(HWND window, HWND over) noexcept {
    RECT outer, target;
    ::GetWindowRect(window, &outer);
    // A hidden or missing target is replaced by the work area of the window's monitor, which
    // leaves out the taskbar.
    if (over && ::IsWindowVisible(over)) {
        ::GetWindowRect(over, &target);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        target = monitor.rcWork;
    }
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Half of the space left over goes on each side: a window 600 wide over a target from 0 to
    // 1920 starts at 660.
    const int x = target.left + (target.right - target.left - width) / 2;
    const int y = target.top + (target.bottom - target.top - height) / 2;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND NewText(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
             bool bold, Rgb colour, unsigned flags, int id) {
    DWORD style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP;
    if (flags & kTextEllipsis) style |= SS_ENDELLIPSIS;
    // The alignment styles are values, not separate bits, so the old one is cleared first:
    // SS_LEFTNOWORDWRAP (0x0C) combined with SS_CENTER (0x01) would read as SS_OWNERDRAW (0x0D).
    // Centring wins over wrapping when both are asked for.
    if (flags & kTextCentered)
        style = (style & ~SS_LEFTNOWORDWRAP) | SS_CENTER;
    else if (flags & kTextWrap)
        style = (style & ~SS_LEFTNOWORDWRAP) | SS_LEFT;
    // Without SS_NOTIFY a static control lets the mouse through to its parent: it would report no
    // clicks and get no WM_SETCURSOR for the hand cursor.
    if (flags & (kTextNotify | kTextHandCursor)) style |= SS_NOTIFY;
    // A string_view need not end in a null character, which the creation call requires.
    const std::wstring content(text);
    const HWND label = ::CreateWindowExW(0, L"STATIC", content.c_str(), style, x, y, width, height, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         ::GetModuleHandleW(nullptr), nullptr);
    if (!label) throw core::SystemError(::GetLastError());
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", points, bold)), FALSE);
    StoreTextColour(label, colour);
    if (flags & kTextHandCursor) ::SetWindowSubclass(label, HandCursorProc, 0, 0);
    return label;
}

void SetTextColour(HWND label, Rgb colour) {
    StoreTextColour(label, colour);
    ::InvalidateRect(label, nullptr, TRUE);
}

// This colour takes precedence over the parent's background when the control asks for its colours.
// It is stored + 1, so black differs from no colour.
void SetControlBackground(HWND control, Rgb colour) {
    ::SetPropW(control, kBackColourProperty,
               reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(colour.ref()) + 1));
    ::InvalidateRect(control, nullptr, TRUE);
}

std::wstring WindowText(HWND window) {
    // One more place for the terminator that GetWindowTextW writes. The reported length may exceed
    // the real one, so the string is then cut to the count actually copied.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

namespace {

HWND NewControl(HWND parent, const wchar_t* className, std::wstring_view text, DWORD style, int x, int y,
                int width, int height, int id, HFONT font) {
    const std::wstring content(text);
    // For a child window the menu argument carries the control's id, which comes back in its
    // WM_COMMAND messages.
    const HWND control = ::CreateWindowExW(
        0, className, content.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!control) throw core::SystemError(::GetLastError());
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

HWND NewControl(HWND parent, const wchar_t* className, std::wstring_view text, DWORD style, int x, int y,
                int width, int height, int id, float points) {
    return NewControl(parent, className, text, style, x, y, width, height, id,
                      ThemeFont(L"Segoe UI", points, false));
}

// Buttons drawn by the visual style ignore the text colour: these keep the dialog's colours.
HWND NewPlainButton(HWND parent, std::wstring_view text, DWORD style, int x, int y, int width, int height,
                    int id, HFONT font, Rgb colour) {
    const HWND button = NewControl(parent, L"BUTTON", text, style, x, y, width, height, id, font);
    ::SetWindowTheme(button, L"", L"");
    StoreTextColour(button, colour);
    return button;
}

// Asks for no repaint, unlike SetControlBackground: it serves controls that have just been
// created.
void PanelColours(HWND control) {
    ::SetPropW(control, kBackColourProperty,
               reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(COL_PANEL.ref()) + 1));
    StoreTextColour(control, COL_WHITE);
}

} // namespace

HWND NewEdit(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
             DWORD style, int id) {
    const HWND edit = NewControl(parent, L"EDIT", text, style, x, y, width, height, id, points);
    PanelColours(edit);
    return edit;
}

HWND NewListBox(HWND parent, int x, int y, int width, int height, float points, int id) {
    // LBS_NOINTEGRALHEIGHT keeps the height asked for; otherwise the list would shrink to a whole
    // number of rows.
    const HWND list =
        NewControl(parent, L"LISTBOX", L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, x, y,
                   width, height, id, points);
    PanelColours(list);
    return list;
}

HWND NewCheckedReportList(HWND parent, int x, int y, int width, int height, float points, DWORD style, int id,
                          std::initializer_list<ListColumn> columns) {
    const HWND list = ::CreateWindowExW(
        0, WC_LISTVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | style, x, y,
        width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
        nullptr);
    if (!list) throw core::SystemError(::GetLastError());
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", points, false)), TRUE);
    // These are list view styles of their own, not window styles, so they can only be set once the
    // control exists.
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // A list view paints with its own stored colours and does not ask its parent, so the colour
    // properties would have no effect here.
    ListView_SetBkColor(list, COL_PANEL.ref());
    ListView_SetTextBkColor(list, COL_PANEL.ref());
    ListView_SetTextColor(list, COL_WHITE.ref());
    int index = 0;
    for (const ListColumn& c : columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        // The cast is harmless because inserting a column only reads the text.
        column.pszText = const_cast<wchar_t*>(c.text);
        column.cx = c.width;
        column.iSubItem = index;
        ListView_InsertColumn(list, index++, &column);
    }
    return list;
}

HWND NewComboBox(HWND parent, int x, int y, int width, int height, float points, bool editable, int id) {
    const DWORD kind = editable ? (CBS_DROPDOWN | CBS_AUTOHSCROLL) : CBS_DROPDOWNLIST;
    // The height given at creation is the dropped list's; the closed height follows the font.
    const HWND combo =
        NewControl(parent, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | kind, x, y, width, 220, id, points);
    // A themed list of fixed choices draws itself as a light button, whatever the colours.
    if (!editable) ::SetWindowTheme(combo, L"", L"");
    PanelColours(combo);
    // The edit and the dropped list colour themselves through the same properties.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    if (::GetComboBoxInfo(combo, &parts)) {
        // A part can be missing, or be the combo itself, which already has its colours.
        for (const HWND part : {parts.hwndItem, parts.hwndList})
            if (part && part != combo) PanelColours(part);
    }
    // Closed height: the selection field grows or shrinks by the difference, measured again
    // after each change, since how the field counts into the whole differs between
    // implementations (Wine reads back 2 more than it was given).
    int field = static_cast<int>(::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // With a height of 30 asked for, 24 measured and a field of 16, the difference of 6 makes the
    // field 22; the next pass measures 30 and stops. Three passes bound the loop, and an error
    // value of -1 skips it.
    for (int attempt = 0; attempt < 3 && field > 0; ++attempt) {
        RECT rect;
        ::GetWindowRect(combo, &rect);
        const int difference = height - static_cast<int>(rect.bottom - rect.top);
        if (difference == 0 || field + difference <= 0) break;
        field += difference;
        ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    return combo;
}

HWND NewCheckBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, HFONT font,
                 Rgb colour, int id, bool checked) {
    const HWND box =
        NewPlainButton(parent, text, WS_TABSTOP | BS_AUTOCHECKBOX, x, y, width, height, id, font, colour);
    ::SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return box;
}

HWND NewCheckBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
                 Rgb colour, int id, bool checked) {
    return NewCheckBox(parent, text, x, y, width, height, ThemeFont(L"Segoe UI", points, false), colour, id,
                       checked);
}

HWND NewRadioButton(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
                    Rgb colour, int id, bool firstOfGroup) {
    // WS_GROUP starts a group that lasts until the next control with that style. Checking one
    // button clears the others of its group, so they must be created one after another behind the
    // first.
    return NewPlainButton(parent, text, WS_TABSTOP | BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP : 0), x, y,
                          width, height, id, ThemeFont(L"Segoe UI", points, false), colour);
}

HWND NewGroupBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
                 Rgb colour) {
    // Just a frame with a caption: the controls seen inside are its siblings, so it needs no id or
    // tab stop.
    return NewPlainButton(parent, text, BS_GROUPBOX, x, y, width, height, 0,
                          ThemeFont(L"Segoe UI", points, false), colour);
}

ToolTip::ToolTip(HWND owner, int initialMs, int autoPopMs, int reshowMs) : owner_(owner) {
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    // A tooltip that cannot be made is not an error: tip_ stays null and Set does nothing.
    if (!tip_) return;
    ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 400);
    // A delay of 0 keeps the system's default.
    if (initialMs) ::SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, initialMs);
    if (autoPopMs) ::SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, autoPopMs);
    if (reshowMs) ::SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_RESHOW, reshowMs);
}

void ToolTip::Set(HWND tool, const std::wstring& text) {
    if (!tip_) return;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    // The tool is named by its window handle, and the tooltip subclasses it to follow the mouse,
    // so no messages need relaying.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    TOOLINFOW existing = info;
    // With a null text pointer the query only tells whether the tool is known; otherwise the
    // control would write its current text into the caller's string.
    existing.lpszText = nullptr;
    const bool known =
        ::SendMessageW(tip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&existing)) != FALSE;
    ::SendMessageW(tip_, known ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void SetMessageOwner(HWND owner) noexcept {
    gMessageOwner = owner;
}

namespace {

// The main window, or the modal dialog it has open: a box owned by the main window
// alone would enable it again when it closes, under a dialog that is still running.
HWND MessageBoxOwner() noexcept {
    if (!gMessageOwner) return nullptr;
    // Gives back the main window itself when it has no popup open. A popup that is hidden or
    // disabled cannot serve as owner, so the main window is used then.
    const HWND popup = ::GetLastActivePopup(gMessageOwner);
    return popup && ::IsWindowVisible(popup) && ::IsWindowEnabled(popup) ? popup : gMessageOwner;
}

} // namespace

void ShowOrvaneMessage(std::wstring_view text, std::wstring_view title, MessageIcon icon) noexcept {
    const UINT iconFlag = icon == MessageIcon::Error     ? MB_ICONERROR
                          : icon == MessageIcon::Warning ? MB_ICONWARNING
                                                         : MB_ICONINFORMATION;
    // Copying the texts can run out of memory. Procedure calls this from its own catch block, so
    // nothing may escape; the message is dropped instead.
    try {
        const std::wstring body(text), caption(title);
        ::MessageBoxW(MessageBoxOwner(), body.c_str(), caption.c_str(), MB_OK | iconFlag);
    } catch (...) {
    }
}

bool AskYesNo(std::wstring_view text, std::wstring_view title) noexcept {
    try {
        const std::wstring body(text), caption(title);
        return ::MessageBoxW(MessageBoxOwner(), body.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) ==
               IDYES;
    } catch (...) {
        // A question that could not be asked counts as No.
        return false;
    }
}

} // namespace orvane::ui
