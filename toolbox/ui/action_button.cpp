#include "ui/action_button.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <optional>

#include "core/error.h"
#include "core/unique_handle.h"
#include "ui/card_text.h"
#include "ui/shapes.h"
#include "ui/widgets.h"

namespace orvane::ui {

namespace {

constexpr UINT_PTR kSubclassId = 0x4F52; // one subclass of ours per button
constexpr wchar_t kStateProperty[] = L"Orvane.ActionButton";
constexpr int kCornerRadius = 12;

// The state kept with each button, owned through its subclass and freed with the window.
struct ButtonState {
    Rgb normal;
    Rgb hover;
    bool hovered = false;
    std::optional<Indicator> indicator; // set on cards that show an LED
    // What a card draws beside its number and caption (CardFace, kept).
    wchar_t symbol = kUnknownCardSymbol;
    std::wstring description, shortCaption;
};

// ---------------------------------------------------------------------------------------
// Painting

Gdiplus::Color Opaque(Rgb colour) {
    return Gdiplus::Color(255, colour.r, colour.g, colour.b);
}
Gdiplus::Color White(BYTE alpha) {
    return Gdiplus::Color(alpha, 255, 255, 255);
}

// A font of that family, falling back to the generic sans-serif family when the family or
// the style is missing, so that text always shows.
std::unique_ptr<Gdiplus::Font> CreateFontOf(const wchar_t* family, float points, INT style) {
    const Gdiplus::FontFamily named(family);
    if (named.GetLastStatus() == Gdiplus::Ok) {
        auto font = std::make_unique<Gdiplus::Font>(&named, points, style, Gdiplus::UnitPoint);
        if (font->GetLastStatus() == Gdiplus::Ok) return font;
    }
    const Gdiplus::FontFamily* generic = Gdiplus::FontFamily::GenericSansSerif();
    auto font = std::make_unique<Gdiplus::Font>(generic, points, style, Gdiplus::UnitPoint);
    if (font->GetLastStatus() == Gdiplus::Ok) return font;
    return std::make_unique<Gdiplus::Font>(generic, points, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
}

// Finding a family by name is slow: each font is made once and kept until ReleaseButtonFonts.
std::map<std::tuple<std::wstring, int, INT>, std::unique_ptr<Gdiplus::Font>>& FontCache() {
    static std::map<std::tuple<std::wstring, int, INT>, std::unique_ptr<Gdiplus::Font>> fonts;
    return fonts;
}

const Gdiplus::Font& MakeFont(const wchar_t* family, float points, INT style) {
    auto& font = FontCache()[{family, static_cast<int>(points * 10 + 0.5f), style}];
    if (!font) font = CreateFontOf(family, points, style);
    return *font;
}

// Text on one line, cut with an ellipsis when too long.
struct OneLineFormat : Gdiplus::StringFormat {
    OneLineFormat() {
        SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    }
};

// Text centred horizontally and vertically in its rectangle.
struct CentredFormat : Gdiplus::StringFormat {
    CentredFormat() {
        SetAlignment(Gdiplus::StringAlignmentCenter);
        SetLineAlignment(Gdiplus::StringAlignmentCenter);
    }
};

void DrawTextIn(Gdiplus::Graphics& g, std::wstring_view text, const Gdiplus::Font& font,
                const Gdiplus::Brush& brush, const Gdiplus::RectF& box, const Gdiplus::StringFormat& format) {
    g.DrawString(text.data(), static_cast<INT>(text.size()), &font, box, &format, &brush);
}

void DrawTextAt(Gdiplus::Graphics& g, std::wstring_view text, const Gdiplus::Font& font,
                const Gdiplus::Brush& brush, Gdiplus::PointF origin) {
    g.DrawString(text.data(), static_cast<INT>(text.size()), &font, origin, &brush);
}

// Symbol tile, number, caption, description, and the LED or the chevron.
void DrawCard(Gdiplus::Graphics& g, int width, int height, const CardText& card, const ButtonState& state) {
    using Gdiplus::RectF;
    const bool compact = IsCompactCard(height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);

    const Gdiplus::SolidBrush tile(White(66));
    g.FillPath(&tile, V5RoundedPath(9, compact ? 6 : 8, 37, compact ? height - 12 : height - 16, 9).get());
    const Gdiplus::SolidBrush white(White(255));
    const Gdiplus::SolidBrush dimWhite(White(210));
    const auto& symbolFont = MakeFont(L"Segoe UI Symbol", 16, Gdiplus::FontStyleBold);
    DrawTextIn(g, std::wstring_view(&state.symbol, 1), symbolFont, white, RectF(12, 4, 35, h - 8),
               CentredFormat{});

    const auto& numberFont = MakeFont(L"Segoe UI", 8, Gdiplus::FontStyleBold);
    DrawTextAt(g, card.number, numberFont, dimWhite, Gdiplus::PointF(57, (h - 13) / 2));

    const auto left = static_cast<float>(CardTextLeft(width));
    const auto textWidth = static_cast<float>(CardTextWidth(width));
    const OneLineFormat oneLine;
    const auto& captionFont = MakeFont(L"Segoe UI Semibold", compact ? 8.2f : 8.6f, Gdiplus::FontStyleBold);
    DrawTextIn(g, DisplayedCaption(card.caption, state.shortCaption, width), captionFont, white,
               RectF(left, compact ? 4.0f : 8.0f, textWidth, 18), oneLine);
    const auto& descriptionFont = MakeFont(L"Segoe UI", 7.2f, Gdiplus::FontStyleRegular);
    DrawTextIn(g, state.description, descriptionFont, dimWhite,
               RectF(left, compact ? 22.0f : 28.0f, textWidth, 16), oneLine);

    if (state.indicator) {
        const Gdiplus::SolidBrush led(Opaque(IndicatorColour(*state.indicator)));
        g.FillEllipse(&led, w - 27, 19.0f, 12.0f, 12.0f);
    } else {
        const auto& chevronFont = MakeFont(L"Segoe UI", 14, Gdiplus::FontStyleRegular);
        DrawTextAt(g, L"\u203A", chevronFont, white, Gdiplus::PointF(w - 24, compact ? 9.0f : 12.0f));
    }
}

// The whole face of a button over its background: gradient tile, outline, then the card's
// contents or the text centred.
void DrawFace(Gdiplus::Graphics& g, int width, int height, std::wstring_view text, const ButtonState& state,
              bool enabled) {
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    const Rgb colour = ButtonPaintColour(state.normal, state.hover, state.hovered, enabled);

    const auto face = V5RoundedPath(1, 1, width - 3, height - 3, kCornerRadius);
    // The rectangle in floating point: Wine's integer variant of this brush draws a diagonal.
    const Gdiplus::LinearGradientBrush gradient(
        Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height)),
        Opaque(V5Tint(colour, 32)), Opaque(V5Tint(colour, -18)), 90.0f);
    g.FillPath(&gradient, face.get());
    const Gdiplus::Pen outline(Opaque(V5Tint(colour, 67)), 1.1f);
    g.DrawPath(&outline, face.get());

    if (const auto card = SplitCardText(text)) {
        DrawCard(g, width, height, *card, state);
        return;
    }
    const Gdiplus::SolidBrush white(White(255));
    const auto& font = MakeFont(L"Segoe UI Semibold", 9, Gdiplus::FontStyleBold);
    DrawTextIn(g, text, font, white,
               Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height)), CentredFormat{});
}

// Paints the whole client area into `target`, through an off-screen bitmap so that the
// button never flickers. A failure of the drawing keeps what was drawn so far.
void Paint(HWND button, HDC target, const ButtonState& state) noexcept {
    RECT client{};
    ::GetClientRect(button, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return;

    const UniqueMemoryDc memory(::CreateCompatibleDC(target));
    const core::UniqueBitmap bitmap(::CreateCompatibleBitmap(target, width, height));
    if (!memory || !bitmap) return;
    const SelectedObject selected(memory.get(), bitmap.get());
    try {
        // Outside the rounded face, the parent's background: the clipping region hides it on
        // Windows, and where a platform does not clip child windows the corners still blend in.
        const auto parentBrush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(::GetParent(button), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(memory.get()),
                           reinterpret_cast<LPARAM>(button)));
        if (parentBrush) {
            ::FillRect(memory.get(), &client, parentBrush);
        } else {
            Gdiplus::Graphics(memory.get()).Clear(Opaque(state.normal));
        }
        Gdiplus::Graphics g(memory.get());
        DrawFace(g, width, height, WindowText(button), state, ::IsWindowEnabled(button) != FALSE);
    } catch (...) {
    }
    ::BitBlt(target, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
}

// WM_PRINTCLIENT: the capture shows what the screen shows, so the parts outside the
// button's region are left as they are.
void PrintClient(HWND button, HDC target, const ButtonState& state) noexcept {
    const core::UniqueRegion clip(::CreateRectRgn(0, 0, 0, 0));
    const bool clipped = clip && ::GetWindowRgn(button, clip.get()) != ERROR;
    const int saved = ::SaveDC(target);
    if (clipped) {
        POINT origin{0, 0}; // clipping regions are in device units
        ::LPtoDP(target, &origin, 1);
        ::OffsetRgn(clip.get(), origin.x, origin.y);
        ::ExtSelectClipRgn(target, clip.get(), RGN_AND);
    }
    Paint(button, target, state);
    if (saved) ::RestoreDC(target, saved);
}

// ---------------------------------------------------------------------------------------
// Behaviour

void Repaint(HWND button) {
    ::InvalidateRect(button, nullptr, FALSE);
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data) noexcept {
    auto* state = reinterpret_cast<ButtonState*>(data);
    try {
        switch (message) {
        case WM_ERASEBKGND:
            return TRUE; // WM_PAINT covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (const HDC dc = ::BeginPaint(button, &paint)) {
                Paint(button, dc, *state);
                ::EndPaint(button, &paint);
            }
            return 0;
        }
        case WM_PRINTCLIENT:
            PrintClient(button, reinterpret_cast<HDC>(wParam), *state);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (!state->hovered) {
                state->hovered = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
                ::TrackMouseEvent(&track);
                Repaint(button);
            }
            break;
        case WM_MOUSELEAVE:
            state->hovered = false;
            Repaint(button);
            break;
        case WM_ENABLE:
        case WM_SETTEXT: {
            const LRESULT result = ::DefSubclassProc(button, message, wParam, lParam);
            Repaint(button);
            return result;
        }
        case WM_NCDESTROY:
            ::RemovePropW(button, kStateProperty);
            ::RemoveWindowSubclass(button, ButtonProc, id);
            delete state;
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

// The state of an action button, null for any other window. (MinGW has no import of
// GetWindowSubclass, so a window property points at the state the subclass owns.)
ButtonState* StateOf(HWND button) {
    return button ? static_cast<ButtonState*>(::GetPropW(button, kStateProperty)) : nullptr;
}

// Clips the button to the rounded region of that size; the system owns the region after.
void ClipToRoundedRegion(HWND button, int width, int height, bool redraw) {
    SetWindowRegion(button, NewRoundedRegion(width, height, kCornerRadius), redraw);
}

} // namespace

HWND NewActionButton(HWND parent, std::wstring_view text, int x, int y, int width, int height, Rgb base,
                     Rgb hover, int id, const CardFace& face) {
    const std::wstring title(text);
    const HWND button = ::CreateWindowExW(
        0, WC_BUTTONW, title.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, x, y, width, height,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!button) throw core::SystemError(::GetLastError());
    auto state = std::make_unique<ButtonState>(ButtonState{base, hover, false, std::nullopt, face.symbol,
                                                           std::wstring(face.description),
                                                           std::wstring(face.shortCaption)});
    if (!::SetPropW(button, kStateProperty, state.get()) ||
        !::SetWindowSubclass(button, ButtonProc, kSubclassId, reinterpret_cast<DWORD_PTR>(state.get()))) {
        const DWORD error = ::GetLastError();
        ::DestroyWindow(button);
        throw core::SystemError(error);
    }
    state.release(); // the subclass owns it now
    ClipToRoundedRegion(button, width, height, false);
    return button;
}

void SetActionButtonColor(HWND button, Rgb normal) {
    if (ButtonState* state = StateOf(button)) {
        state->normal = normal;
        Repaint(button);
    }
}

void SetCardIndicator(HWND button, Indicator state) {
    if (ButtonState* buttonState = StateOf(button)) {
        buttonState->indicator = state;
        Repaint(button);
    }
}

void SetOrvaneCardBounds(HWND button, int x, int y, int width, int height) {
    ::SetWindowPos(button, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ClipToRoundedRegion(button, width, height, true);
    Repaint(button);
}

void ReleaseButtonFonts() noexcept {
    FontCache().clear();
}

} // namespace orvane::ui
