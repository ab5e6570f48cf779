// The widget layer every window and dialog of the toolbox is built with: a window base
// class whose procedure forwards to member hooks, themed labels and panels, a picture box,
// tooltips, fonts and the toolbox's message boxes.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_handle.h"
#include "ui/theme.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

// "Segoe UI" and friends at a size in points, for the screen's resolution; created once
// and kept for the process's life.
HFONT ThemeFont(std::wstring_view family, float points, bool bold);

// The system's default dialog font, for controls of a form that has no font of its own.
HFONT SystemDialogFont() noexcept;

// A window of the toolbox. The static procedure captures `this` at creation and forwards
// every message to OnMessage; no exception crosses it: a failing handler shows its error
// in a message box. Child windows made through the base (panels, picture boxes) are owned
// by it and live as long as it does.
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const noexcept { return hwnd_.get(); }
    Rgb background() const noexcept { return background_; }

    // Paints the window in another plain colour from now on.
    void SetBackground(Rgb colour);

    // A child panel of a plain colour, optionally clipped to a rounded rectangle.
    Window& AddPanel(int x, int y, int width, int height, Rgb colour, int cornerRadius = 0);

    // A picture box showing the bitmap zoomed to fit, centred, on the given background.
    Window& AddPicture(int x, int y, int width, int height, Gdiplus::Bitmap* bitmap, Rgb background);

    // Add-OrvaneDialogLogo: the small logo at its fixed place in the top right corner of a
    // dialog, whatever the dialog's width; nothing when there is no logo.
    void AddDialogLogo(Gdiplus::Bitmap* logo);

protected:
    // Creates the window; `parent` null makes a top-level window.
    void Create(const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int width, int height,
                HWND parent, Rgb background);

    // Default handling: themed colours of the child labels and edits, background painting.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Called when the window is destroyed (WM_NCDESTROY), after which hwnd() is null.
    virtual void OnDestroyed() {}

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    core::UniqueWindow hwnd_;
    Rgb background_ = COL_BG;
    core::UniqueBrush backgroundBrush_;
    std::vector<std::unique_ptr<Window>> children_;
};

// The WM_PAINT of a picture box: the bitmap (when any) zoomed to fit and centred on the
// background colour.
void PaintPicture(HWND window, Gdiplus::Bitmap* bitmap, Rgb background);

// A modal dialog: a top-level window owned by another, which is disabled while the dialog
// runs its own message loop (Tab moves between controls).
class Dialog : public Window {
public:
    // Shows the dialog centred on its owner and returns the result given to EndModal, or
    // IDCANCEL when it was closed through its title bar.
    int ShowModal();

protected:
    // A dialog of that client size; `resizable` gives it a sizing border.
    void CreateModal(HWND owner, const std::wstring& title, int clientWidth, int clientHeight, bool resizable,
                     Rgb background = COL_BG);
    void EndModal(int result) noexcept;
    HWND owner() const noexcept { return owner_; }
    // The control that has the focus once the dialog is shown.
    void SetInitialFocus(HWND control) noexcept { initialFocus_ = control; }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND owner_ = nullptr;
    HWND initialFocus_ = nullptr;
    bool running_ = false;
    int result_ = IDCANCEL;
};

// Where a scroll bar request (WM_VSCROLL / WM_HSCROLL's low word) leads from the bar's state,
// kept within its range; the arrows move by `line`, the thumb to where it is dragged or dropped.
int ScrollRequestPosition(const SCROLLINFO& info, WORD request, int line) noexcept;

// The content of a window, of a fixed size, scrolled within a client area that may be smaller:
// both bars follow the client size, and their requests move the content with its child windows.
// Nothing happens until it is attached to the window.
class ScrolledContent {
public:
    static constexpr int kLine = 20; // what an arrow of a bar moves, in pixels

    // The content's size, given before the window is made, so that the sizes the window goes
    // through while it is made already fit the bars.
    void SetContent(int width, int height) noexcept;
    // Turns the window's two bars on for content of that size, and fits them.
    void Attach(HWND window, int width, int height) noexcept;
    // Fits the bars' ranges and pages to the client area, and brings back content scrolled past
    // its end by a larger client area.
    void Fit(HWND window) noexcept;
    // A bar's request: SB_VERT for WM_VSCROLL, SB_HORZ for WM_HSCROLL, with its wParam.
    void Scroll(HWND window, int bar, WPARAM request) noexcept;
    // WM_SIZE fits the bars (and goes on to the window's own handling: false); WM_VSCROLL and
    // WM_HSCROLL scroll (handled: true).
    bool OnMessage(HWND window, UINT message, WPARAM wParam) noexcept;

    // How far the content is scrolled, in pixels.
    POINT Offset() const noexcept { return POINT{x_, y_}; }

private:
    void FitBar(HWND window, int bar, int content, int page, int& position) noexcept;

    bool attached_ = false;
    int width_ = 0, height_ = 0;
    int x_ = 0, y_ = 0;
};

// Moves a top-level window so that it is centred on another (or on its screen's working
// area when `over` is null).
void CenterWindow(HWND window, HWND over) noexcept;

// Flags of New-Text labels beyond the theme's own.
enum TextFlags : unsigned {
    kTextPlain = 0,
    kTextEllipsis = 1u << 0, // cut with an ellipsis when too long
    kTextHandCursor = 1u << 1,
    kTextCentered = 1u << 2,
    kTextNotify = 1u << 3, // clicks reach the parent as STN_CLICKED
    kTextWrap = 1u << 4,   // breaks into lines at word ends within its width
};

// A label: that text, position and size, "Segoe UI" of that size, bold or regular, that
// colour on the parent's background. Its id is passed for the parent's WM_COMMAND.
HWND NewText(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
             bool bold, Rgb colour, unsigned flags = kTextPlain, int id = 0);

// Changes a label's text colour and repaints it.
void SetTextColour(HWND label, Rgb colour);

// Gives a control (an edit box) a background colour of its own instead of its parent's.
void SetControlBackground(HWND control, Rgb colour);

// The text of a window or control.
std::wstring WindowText(HWND window);

// Input controls in the theme: "Segoe UI" of that size, white text on COL_PANEL (check boxes,
// radio buttons and group boxes: that colour on the parent's background). Their ids reach the
// parent's WM_COMMAND. Each throws core::SystemError when the control cannot be made.

// An edit box; `style` adds to WS_CHILD | WS_VISIBLE (for example WS_TABSTOP | ES_AUTOHSCROLL, or
// ES_MULTILINE | ES_READONLY | WS_VSCROLL).
HWND NewEdit(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
             DWORD style, int id = 0);

// A list box whose lines notify the parent (LBN_DBLCLK, LBN_SELCHANGE).
HWND NewListBox(HWND parent, int x, int y, int width, int height, float points, int id);

// A column of a report list: its header text and width in pixels.
struct ListColumn {
    const wchar_t* text;
    int width;
};

// A list view in report mode with a check box on each row, grid lines and full-row selection;
// `style` adds to WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
// LVS_NOSORTHEADER (for example LVS_SINGLESEL).
HWND NewCheckedReportList(HWND parent, int x, int y, int width, int height, float points, DWORD style, int id,
                          std::initializer_list<ListColumn> columns);

// A combo box whose closed height is exactly `height`: editable (the typed text is the value)
// or a list of fixed choices.
HWND NewComboBox(HWND parent, int x, int y, int width, int height, float points, bool editable, int id);

// A check box, ticked or not.
HWND NewCheckBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
                 Rgb colour, int id, bool checked);
// The same in another font, for example SystemDialogFont().
HWND NewCheckBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, HFONT font,
                 Rgb colour, int id, bool checked);

// A radio button; `firstOfGroup` starts a new group.
HWND NewRadioButton(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
                    Rgb colour, int id, bool firstOfGroup);

// A group box with its caption.
HWND NewGroupBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, float points,
                 Rgb colour);

// A tooltip component for a window's controls, with its delays in milliseconds
// (0 keeps the system's default).
class ToolTip {
public:
    ToolTip(HWND owner, int initialMs, int autoPopMs, int reshowMs);
    void Set(HWND tool, const std::wstring& text);
    HWND hwnd() const noexcept { return tip_; }

private:
    HWND owner_;
    HWND tip_ = nullptr;
};

// Message boxes, owned by the main window once it exists.
enum class MessageIcon { Information, Warning, Error };

inline constexpr wchar_t kDefaultMessageTitle[] = L"Orvane - Boîte à outils";

void SetMessageOwner(HWND owner) noexcept;
void ShowOrvaneMessage(std::wstring_view text, std::wstring_view title = kDefaultMessageTitle,
                       MessageIcon icon = MessageIcon::Information) noexcept;
bool AskYesNo(std::wstring_view text, std::wstring_view title = L"Confirmation") noexcept;

} // namespace orvane::ui
