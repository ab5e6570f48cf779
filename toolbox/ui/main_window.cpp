/*
 * Builds the toolbox's main window, shows it and runs its message loop until it is destroyed.
 * RunMainWindow constructs the window with its header, tabs, first page of cards and footer, then
 * ShowFirstTime displays it, completes the rest, lets GDI+ start and asks for the first-use
 * notice. After that, OnMessage shares out the events: clicks go through OnCommand to the tabs,
 * the footer or a card's action, and timer ticks go to the job runner or the header's probes.
 * Those parts write back through the window's setters, several of which first call CompleteWindow
 * so that the controls they touch have been built.
 */
#include "ui/main_window.h"

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <algorithm>
#include <optional>

#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"
#include "core/text.h"
#include "ui/action_button.h"
#include "ui/first_use.h"
#include "ui/gdiplus_session.h"
#include "ui/guide.h"
#include "ui/screen_fit.h"
#include "ui/shapes.h"

namespace orvane::ui {

namespace {

constexpr wchar_t kClassTitle[] = L"Orvane - Boîte à outils V16";
// There is no sizing border and no maximize box, so the user cannot resize the window; the fixed
// positions used throughout the layout depend on that.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// OnCommand matches these ids before it considers cards, so no card's kCardIdBase + number may
// equal one of them: its click would go to the tab or footer control instead.
enum ControlId {
    kTabMainId = 901,
    kTabAdvId,
    kTabExtraId,
    kStatusId = 910,
    kHintId,
    kGuideLinkId,
    kCancelJobId,
};

constexpr Rgb kTabSelected = C(30, 100, 175), kTabIdle = C(34, 48, 80);
constexpr Rgb kPanelTitle = C(167, 190, 215), kPanelDetail = C(194, 211, 231);

struct HeaderLabelSpec {
    std::optional<HeaderLabel> label; // none for the panel's titles
    const wchar_t* text;
    int x, y, width, height;
    float points;
    bool bold;
    Rgb colour;
    bool pcInfo; // cut with an ellipsis, with a tooltip of its full text
};

// The state panel of the header, in building order (positions inside the panel).
const HeaderLabelSpec kHeaderLabels[] = {
    {std::nullopt, L"ÉTAT DU RÉSEAU", 12, 5, 170, 18, 9, true, kPanelTitle, false},
    {HeaderLabel::NetState, L"Vérification en cours...", 12, 25, 204, 24, 11, true, COL_WHITE, false},
    {HeaderLabel::NetMode, L"Connexion : recherche...", 12, 52, 204, 17, 8, false, COL_WHITE, false},
    {HeaderLabel::NetSSID, L"Carte / Wi-Fi : \u2014", 12, 71, 204, 16, 8, false, kPanelDetail, false},
    {HeaderLabel::NetSpeed, L"Liaison : \u2014", 12, 88, 204, 16, 8, false, kPanelDetail, false},
    {HeaderLabel::NetIp, L"IP : \u2014", 12, 105, 204, 16, 8, false, kPanelDetail, false},
    {std::nullopt, L"INFORMATIONS PC", 229, 5, 184, 18, 9, true, kPanelTitle, false},
    {HeaderLabel::PCModel, L"Modèle : analyse en cours\u2026", 229, 26, 184, 18, 8.5f, true, COL_WHITE, true},
    {HeaderLabel::PCCpu, L"Processeur : \u2014", 229, 45, 184, 17, 8, false, COL_WHITE, true},
    {HeaderLabel::PCRam, L"Mémoire : \u2014", 229, 64, 184, 17, 8, false, COL_WHITE, true},
    {HeaderLabel::PCWin, L"Système : Windows \u2014", 229, 83, 184, 17, 8, false, COL_WHITE, true},
    {HeaderLabel::PCDrive, L"Disque C: \u2014", 229, 102, 184, 17, 8, false, COL_WHITE, true},
};

// The ready file tells the launcher that the window is really on screen. A failure
// to write it is ignored.
void WriteReadyFile(const std::wstring& path) noexcept {
    // A blank path means that no ready file is wanted.
    if (core::IsBlank(path)) return;
    try {
        core::WriteWholeFile(path, "GUI_VISIBLE");
    } catch (...) {
    }
}

// Making the window topmost for a moment lifts it above the others even when Windows refuses the
// foreground request; the last call takes the topmost state away again so that it does not stay
// over other programs. Position and size are left alone.
void BringToFront(HWND window) noexcept {
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window);
    ::SetActiveWindow(window);
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The value indexes both pages_ and tabs_, so the enum's values must stay 0, 1 and 2, in the order
// of the tabs.
int PageIndex(Page page) {
    return static_cast<int>(page);
}

// Gives back the fonts the buttons keep between paints when the run ends, however it ends,
// before GDI+ does.
struct ButtonFontsRelease {
    ButtonFontsRelease() = default;
    ButtonFontsRelease(const ButtonFontsRelease&) = delete;
    ButtonFontsRelease& operator=(const ButtonFontsRelease&) = delete;
    ~ButtonFontsRelease() { ReleaseButtonFonts(); }
};

} // namespace

// The order of the steps matters. The small-screen rule works on controls that already exist, so
// it follows the three Build calls, and centring comes after it because the rule can change the
// window's size. The header's probes are made last, when the labels they may write to are in
// place.
MainWindow::MainWindow(const ui::Logo& logo, std::wstring readyPath, WindowParts parts)
    : logo_(logo), readyPath_(std::move(readyPath)), cards_(parts.cards), bindings_(parts.bindings),
      destination_(parts.destination) {
    // The layout constants give the client area; the frame and caption are added here to get the
    // outer size that Create takes.
    RECT frame{0, 0, kMainClientWidth, kMainClientHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    Create(kClassTitle, kStyle, WS_EX_CONTROLPARENT, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
           frame.bottom - frame.top, nullptr, COL_BG);
    SetMessageOwner(hwnd());
    ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 9, false)), FALSE);

    AddPanel(0, 0, 803, 3, C(74, 160, 247));
    logoBox_ = std::make_unique<LogoBox>(hwnd(), 22, 11, 242, 81, logo_, COL_BG);
    NewText(hwnd(), L"BOÎTE À OUTILS", 27, 86, 303, 27, 15, true, C(234, 243, 255));
    NewText(hwnd(), L"WINDOWS 10 / 11  \u2022  V16  \u2022  PORTABLE", 28, 116, 295, 17, 8, false, COL_MUTED);
    BuildHeader();
    BuildTabsAndPages();
    BuildFooter();
    ApplySmallScreenRule();
    CenterWindow(hwnd(), nullptr);
    jobs_ = std::make_unique<JobRunner>(static_cast<JobHost&>(*this));
    if (parts.headerPanel) probes_ = parts.headerPanel(*this);
}

MainWindow::~MainWindow() {
    StopTimers();
    // The line's callback holds a pointer to this window, so an empty one replaces it before the
    // window goes.
    if (destination_) destination_->ShowLineThrough({});
}

void MainWindow::BuildHeader() {
    Window& panel = AddPanel(352, 12, 429, 125, COL_PANEL, 13);
    for (const HeaderLabelSpec& label : kHeaderLabels) {
        const HWND created =
            NewText(panel.hwnd(), label.text, label.x, label.y, label.width, label.height, label.points,
                    label.bold, label.colour, label.pcInfo ? unsigned{kTextEllipsis} : unsigned{kTextPlain});
        // The panel's two titles have no key and are therefore out of reach of SetHeaderText; the
        // other labels are found again through this map.
        if (label.label) headerLabels_[*label.label] = created;
        // Remembered for the tooltips: CompleteWindow gives each of these labels one, and
        // SetHeaderTip accepts no others.
        if (label.pcInfo) pcInfoLabels_.push_back(created);
    }
    panel.AddPanel(216, 12, 1, 101, C(61, 88, 125));
    netLed_ = &panel.AddPanel(191, 9, 12, 12, C(245, 179, 79));
    // Clips the square panel to a disc, so that SetNetworkLed has only a background colour to
    // change. An elliptic region leaves out its right and bottom edges, hence 13 for a panel 12
    // pixels wide.
    SetWindowRegion(netLed_->hwnd(), core::UniqueRegion(::CreateEllipticRgn(0, 0, 13, 13)), true);
    ::SetWindowPos(netLed_->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void MainWindow::BuildTabsAndPages() {
    tabs_[0] = NewActionButton(hwnd(), L"OUTILS PRINCIPAUX", 23, 149, 240, 34, kTabSelected, C(45, 121, 193),
                               kTabMainId);
    tabs_[1] =
        NewActionButton(hwnd(), L"OUTILS AVANCÉS", 281, 149, 240, 34, kTabIdle, C(60, 88, 130), kTabAdvId);
    tabs_[2] =
        NewActionButton(hwnd(), L"UTILITAIRES", 539, 149, 240, 34, kTabIdle, C(60, 88, 130), kTabExtraId);

    for (auto& page : pages_)
        page = &AddPanel(23, 192, 756, 279, COL_BG);
    ::ShowWindow(pages_[1]->hwnd(), SW_HIDE);
    ::ShowWindow(pages_[2]->hwnd(), SW_HIDE);
    BuildCards(Page::Main); // the two other pages' cards come with the rest of the window
}

// Makes the buttons of one page as children of that page's panel. The control id carries the
// card's number: card 7 gets kCardIdBase + 7, which CardButton looks up and OnCommand turns back
// into 7.
void MainWindow::BuildCards(Page page) {
    // Each card is made at its place in the grid (a move would only redo its clipping region).
    for (const Card& card : cards_) {
        if (card.page != page) continue;
        const CardBounds bounds = CardGridBounds(card.number);
        const HWND button = NewActionButton(pages_[PageIndex(card.page)]->hwnd(), CardButtonText(card),
                                            bounds.x, bounds.y, bounds.width, bounds.height, card.base,
                                            card.hover, kCardIdBase + card.number, CardFaceOf(card));
        actionButtons_.push_back(button); // made page after page: main, advanced, utilities
    }
}

// Makes what the first frame can do without: the cards of the two other pages, the job's controls,
// the tooltips and the icons. ShowFirstTime calls it, and so do the methods that need one of these
// controls, so they also work when they are called earlier.
void MainWindow::CompleteWindow() {
    if (complete_) return;
    complete_ = true; // once, even when a part fails: nothing is made twice

    // Marks where the new buttons begin. The constructor has already scaled the earlier ones, and
    // a second pass would shrink them again: at a factor of 0.8 they would end at 0.64 of their
    // size.
    const size_t firstLater = actionButtons_.size();
    BuildCards(Page::Advanced);
    BuildCards(Page::Utilities);
    std::vector<HWND> later(actionButtons_.begin() + static_cast<std::ptrdiff_t>(firstLater),
                            actionButtons_.end());
    ui::SetCardIndicator(CardButton(kDiskHealthCard), Indicator::Unknown);

    // The job's controls, hidden until a job runs.
    btnCancelJob_ =
        NewActionButton(hwnd(), L"ARRÊTER", 670, 488, 109, 31, C(181, 55, 69), C(221, 68, 85), kCancelJobId);
    ::ShowWindow(btnCancelJob_, SW_HIDE);
    busy_ = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | PBS_MARQUEE, 24, 537, 756, 5, hwnd(),
                              nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(busy_, PBM_SETMARQUEE, FALSE, 0);
    // ScaleControls recognises the stop button by comparing with btnCancelJob_, so that member
    // must be set before the list is scaled.
    later.push_back(btnCancelJob_);
    later.push_back(busy_);
    ScaleControls(later);

    // Each tip starts with its label's current text, so a text set before the tips existed is not
    // lost.
    pcInfoTip_ = std::make_unique<ToolTip>(hwnd(), 350, 14000, 100);
    for (const HWND label : pcInfoLabels_)
        pcInfoTip_->Set(label, WindowText(label));
    cardToolTip_ = std::make_unique<ToolTip>(hwnd(), 450, 9000, 0);
    for (const Card& card : cards_)
        cardToolTip_->Set(CardButton(card.number), CardButtonText(card));
    cardHelpTip_ = std::make_unique<ToolTip>(hwnd(), 0, 0, 0);
    // A card without help text gets no entry in this second tooltip.
    for (const Card& card : cards_)
        if (!card.help.empty()) cardHelpTip_->Set(CardButton(card.number), std::wstring(card.help));

    LoadIcons();
}

// Loads the icon file from the module's directory in the two sizes Windows asks for. When a load
// fails the handle is empty, its WM_SETICON is skipped and the window goes on without that icon.
void MainWindow::LoadIcons() {
    const std::wstring iconPath = core::JoinPath(core::ModuleDirectory(), L"Orvane.ico");
    const auto load = [&](int metric) {
        const int pixels = ::GetSystemMetrics(metric);
        return core::UniqueIcon(static_cast<HICON>(
            ::LoadImageW(nullptr, iconPath.c_str(), IMAGE_ICON, pixels, pixels, LR_LOADFROMFILE)));
    };
    bigIcon = load(SM_CXICON);
    smallIcon = load(SM_CXSMICON);
    // The window only borrows them: they are destroyed after it (MainWindowIcons).
    if (bigIcon) ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
    if (smallIcon) ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
}

void MainWindow::BuildFooter() {
    AddPanel(23, 480, 756, 1, C(48, 66, 87));
    lblStatus_ = NewText(hwnd(), L"PRÊT", 24, 489, 430, 24, 9, false, C(183, 207, 232),
                         kTextEllipsis | kTextHandCursor, kStatusId);
    headerLabels_[HeaderLabel::Restart] =
        NewText(hwnd(), L"\u25CF Redémarrage : ?", 468, 489, 190, 20, 8, false, C(160, 171, 186));
    lblHint_ = NewText(hwnd(), L"DESTINATION : Aucune destination active", 24, 514, 510, 20, 8, false,
                       COL_MUTED, kTextHandCursor, kHintId);
    NewText(hwnd(), L"LISEZ-MOI", 550, 514, 104, 18, 8, true, C(87, 206, 246), kTextHandCursor, kGuideLinkId);
    // Registered after lblHint_ is made, because ShowDestinationLine writes into that label
    // whenever the callback runs.
    if (destination_)
        destination_->ShowLineThrough([this](const DestinationLine& line) { ShowDestinationLine(line); });
}

// Compares the window's outer size with the work area of its monitor, which excludes the taskbar,
// and follows the decision: keep everything, shrink window and controls by one factor, or keep the
// controls' sizes in a smaller window that scrolls.
void MainWindow::ApplySmallScreenRule() {
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT outer;
    ::GetWindowRect(hwnd(), &outer);
    const ScreenFit fit = DecideScreenFit(
        monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top,
        outer.right - outer.left, outer.bottom - outer.top, kMainClientWidth, kMainClientHeight);
    if (fit.kind == ScreenFit::Kind::Keep) return;

    if (fit.kind == ScreenFit::Kind::Scale) {
        // Kept in a member because CompleteWindow scales the controls it makes later by the same
        // factor.
        scale_ = fit.factor;
        std::vector<HWND> controls;
        ::EnumChildWindows(
            hwnd(),
            [](HWND child, LPARAM list) -> BOOL {
                // EnumChildWindows also visits the children of children, so labels inside the
                // header panel and cards inside the pages are in the list.
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        ScaleControls(controls);
        // Rounds to the nearest pixel: at 0.8 the client area of 803 x 551 becomes 642 x 441.
        const auto scale = [&](int value) { return static_cast<int>(value * scale_ + 0.5); };
        RECT frame{0, 0, scale(kMainClientWidth), scale(kMainClientHeight)};
        ::AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_CONTROLPARENT);
        ::SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                       SWP_NOMOVE | SWP_NOZORDER);
        return;
    }

    // Too small to scale: keep the sizes and scroll over the full 803 x 551.
    ::SetWindowLongPtrW(hwnd(), GWL_STYLE, kStyle | WS_VSCROLL | WS_HSCROLL);
    // The style set above replaces the old one whole and has no WS_VISIBLE, which suits a window
    // still hidden during construction. SWP_FRAMECHANGED is needed below because Windows keeps
    // using the old frame until told that the style changed.
    RECT frame{0, 0, fit.clientWidth, fit.clientHeight};
    ::AdjustWindowRectEx(&frame, kStyle | WS_VSCROLL | WS_HSCROLL, FALSE, WS_EX_CONTROLPARENT);
    ::SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // From here on scrolled_ sees the window's messages first, in OnMessage.
    scrolled_.Attach(hwnd(), kMainClientWidth, kMainClientHeight);
}

// Every control, at every depth, keeps its place relative to its parent, scaled by the
// small-screen rule's factor (nothing to do at full size).
void MainWindow::ScaleControls(const std::vector<HWND>& controls) {
    if (scale_ == 1.0) return;
    const auto scale = [&](int value) { return static_cast<int>(value * scale_ + 0.5); };
    // These buttons are clipped to a region made for their size, so a plain MoveWindow would leave
    // them with the old outline.
    const auto isButton = [&](HWND control) {
        return std::find(actionButtons_.begin(), actionButtons_.end(), control) != actionButtons_.end() ||
               std::find(tabs_.begin(), tabs_.end(), control) != tabs_.end() || control == btnCancelJob_;
    };
    for (const HWND control : controls) {
        // GetWindowRect answers in screen coordinates, and both corners are mapped into the
        // parent's client area. As each position is relative to the parent, it makes no difference
        // whether parent or child is scaled first.
        RECT bounds;
        ::GetWindowRect(control, &bounds);
        ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
        const int x = scale(bounds.left), y = scale(bounds.top);
        const int width = scale(bounds.right - bounds.left), height = scale(bounds.bottom - bounds.top);
        if (isButton(control))
            SetOrvaneCardBounds(control, x, y, width, height); // clipped again to its new size
        else
            ::MoveWindow(control, x, y, width, height, FALSE);
    }
}

void MainWindow::ShowFirstTime(const std::function<void()>& beforeFirstPaint) {
    // The ready file follows the window's display at once. The part of the window the first
    // frame does not show comes next, before any message is handled (a click on a tab finds
    // its page complete), then the first paint, so that the notice opens over a complete
    // window.
    ::ShowWindow(hwnd(), SW_SHOW);
    BringToFront(hwnd());
    WriteReadyFile(readyPath_);
    CompleteWindow();
    // Starts GDI+ for RunMainWindow. It must come before UpdateWindow, which paints at once,
    // because decoding the logo needs GDI+ running.
    beforeFirstPaint();
    ::UpdateWindow(hwnd());
    // When the notice is not accepted the window is destroyed, which posts the quit message
    // through OnDestroyed; the message loop then ends as soon as it reads it, and the probes are
    // never started.
    if (!ShowOrvaneFirstUseNotice(hwnd())) {
        ::DestroyWindow(hwnd());
        return;
    }
    BringToFront(hwnd());
    if (probes_) probes_->Start();
}

// Called on WM_CLOSE and again by the destructor, so it has to bear a second call; without a
// window handle it does nothing.
void MainWindow::StopTimers() noexcept {
    if (!hwnd()) return;
    ::KillTimer(hwnd(), JobRunner::kJobTimer);
    if (probes_) probes_->Shutdown(); // the probes' timers, then their processes killed
}

void MainWindow::SelectOrvaneTab(Page page) {
    CompleteWindow();
    for (int i = 0; i < 3; ++i) {
        ::ShowWindow(pages_[i]->hwnd(), i == PageIndex(page) ? SW_SHOW : SW_HIDE);
        SetActionButtonColor(tabs_[i], i == PageIndex(page) ? kTabSelected : kTabIdle);
    }
}

// The view need not end with a null character, which SetWindowTextW requires, so the text is
// copied into a string first. The other text setters do the same.
void MainWindow::SetStatus(std::wstring_view text) {
    ::SetWindowTextW(lblStatus_, std::wstring(text).c_str());
}

// Kept for a later click on the status line, which OnStatusClicked answers.
void MainWindow::SetLastResult(std::wstring message, std::wstring log) {
    lastStatusMessage_ = std::move(message);
    lastStatusLog_ = std::move(log);
}

Gdiplus::Bitmap* MainWindow::Logo() const noexcept {
    return logo_.Bitmap();
}

// Shows or hides the moving bar and the stop button together. The bar advances every 25
// milliseconds while busy, and its animation is stopped before it is hidden.
void MainWindow::SetBusy(bool busy) {
    CompleteWindow();
    ::SendMessageW(busy_, PBM_SETMARQUEE, busy ? TRUE : FALSE, busy ? 25 : 0);
    ::ShowWindow(busy_, busy ? SW_SHOW : SW_HIDE);
    ::ShowWindow(btnCancelJob_, busy ? SW_SHOW : SW_HIDE);
}

void MainWindow::SetStopButtonText(std::wstring_view text) {
    CompleteWindow();
    ::SetWindowTextW(btnCancelJob_, std::wstring(text).c_str());
}

void MainWindow::EnableCards(bool enabled) {
    CompleteWindow();
    // The list holds cards and nothing else, so the tabs and the stop button stay usable while a
    // job runs.
    for (const HWND card : actionButtons_)
        ::EnableWindow(card, enabled ? TRUE : FALSE);
}

void MainWindow::StartTimer(UINT_PTR id, UINT milliseconds) {
    // Throws instead of going on, because a job started without its timer would never be seen to
    // end.
    if (!::SetTimer(hwnd(), id, milliseconds, nullptr)) throw core::SystemError(::GetLastError());
}

void MainWindow::StopTimer(UINT_PTR id) noexcept {
    ::KillTimer(hwnd(), id);
}

// Gives null for a number no card has, and also for a card whose page has not been filled yet;
// callers check the result or complete the window first.
HWND MainWindow::CardButton(int number) const {
    const Card* card = FindCard(cards_, number);
    return card ? ::GetDlgItem(pages_[PageIndex(card->page)]->hwnd(), kCardIdBase + number) : nullptr;
}

void MainWindow::SetCardIndicator(int card, Indicator state) {
    CompleteWindow();
    // The ui:: prefix reaches the free function; without it the name would mean this member.
    if (const HWND button = CardButton(card)) ui::SetCardIndicator(button, state);
}

// Uses find because the index operator would add an empty entry for a missing label and could not
// be used in a const method.
HWND MainWindow::HeaderControl(HeaderLabel label) const {
    const auto found = headerLabels_.find(label);
    return found == headerLabels_.end() ? nullptr : found->second;
}

void MainWindow::SetHeaderText(HeaderLabel label, std::wstring_view text) {
    if (const HWND control = HeaderControl(label)) ::SetWindowTextW(control, std::wstring(text).c_str());
}

void MainWindow::SetHeaderTip(HeaderLabel label, std::wstring_view text) {
    const HWND control = HeaderControl(label);
    // An unknown label gives a null control, which is not in the list either, so it leaves here as
    // well. Before CompleteWindow there is no tooltip object and the call is dropped.
    if (!pcInfoTip_ || std::find(pcInfoLabels_.begin(), pcInfoLabels_.end(), control) == pcInfoLabels_.end())
        return; // only the PC labels, which cut their text, have a tooltip
    pcInfoTip_->Set(control, std::wstring(text));
}

void MainWindow::SetHeaderColour(HeaderLabel label, Rgb colour) {
    if (const HWND control = HeaderControl(label)) SetTextColour(control, colour);
}

void MainWindow::SetNetworkLed(Rgb colour) {
    if (netLed_) netLed_->SetBackground(colour);
}

void MainWindow::ShowOrvaneDiskStatus() {
    if (probes_) probes_->ShowOrvaneDiskStatus(*this);
}

void MainWindow::BeginOrvaneJob(core::Mode kind, const std::wstring& folder, const JobStart& start) {
    jobs_->BeginOrvaneJob(kind, folder, start);
}

void MainWindow::ShowDestinationLine(const DestinationLine& line) {
    ::SetWindowTextW(lblHint_, line.text.c_str());
    switch (line.tone) {
    case DestinationTone::Active:
        SetTextColour(lblHint_, C(86, 228, 163));
        break;
    case DestinationTone::Missing:
        SetTextColour(lblHint_, C(255, 111, 124));
        break;
    case DestinationTone::Unset:
        break; // the colour stays as it is
    }
}

void MainWindow::OnStatusClicked() {
    // The log is looked for at the moment of the click, since it may have been removed since the
    // job ended. In that case the stored message is shown instead, and with neither the click does
    // nothing.
    if (!lastStatusLog_.empty() && core::IsRegularFile(lastStatusLog_)) {
        // The full path in the system folder avoids starting some other notepad.exe found through
        // the search path.
        const std::wstring notepad = core::JoinPath(core::SystemFolder(), L"notepad.exe");
        // The quotes keep a path with spaces together as one argument.
        const std::wstring argument = L"\"" + lastStatusLog_ + L"\"";
        core::StartThroughShell({notepad, argument, L"open", SW_SHOWNORMAL, hwnd()});
        return;
    }
    if (!lastStatusMessage_.empty())
        ShowOrvaneMessage(lastStatusMessage_, L"Dernier résultat", MessageIcon::Information);
}

// The clickable labels also notify of other events, such as a double click, so their code is
// checked for STN_CLICKED.
void MainWindow::OnCommand(int id, int code) {
    switch (id) {
    case kTabMainId:
        SelectOrvaneTab(Page::Main);
        return;
    case kTabAdvId:
        SelectOrvaneTab(Page::Advanced);
        return;
    case kTabExtraId:
        SelectOrvaneTab(Page::Utilities);
        return;
    case kStatusId:
        if (code == STN_CLICKED) OnStatusClicked();
        return;
    case kHintId:
        if (code == STN_CLICKED && destination_) destination_->OnLineClicked(*this);
        return;
    case kGuideLinkId:
        if (code == STN_CLICKED) ShowOrvaneGuide(hwnd());
        return;
    case kCancelJobId:
        jobs_->OnStopClicked();
        return;
    default:
        // Ids above the base are taken as cards. A number that FindCard does not know, or a window
        // made without bindings, leaves the click without effect.
        if (id > kCardIdBase && code == BN_CLICKED) {
            const Card* card = FindCard(cards_, id - kCardIdBase);
            if (card && bindings_) card->action(*this, *bindings_);
        }
        return;
    }
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // In the small-screen rule's scrolling only.
    if (scrolled_.OnMessage(hwnd(), message, wParam)) return 0;
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        // Each timer id is offered to its possible owners in turn, the job runner first and then
        // the probes; an id nobody claims is stopped so that it does not keep firing.
        if (wParam == JobRunner::kJobTimer) {
            jobs_->OnTimer();
            return 0;
        }
        if (probes_ && probes_->OnTimer(wParam)) return 0;
        ::KillTimer(hwnd(), wParam); // a timer no part of the window owns
        return 0;
    case WM_CLOSE:
        // The running job is watched by this window's timer, which also reports its outcome and
        // removes its exchange files, so the window must outlive it.
        if (JobActive()) {
            ShowOrvaneMessage(
                L"Une opération est en cours. Utilise le bouton ARRÊTER, en bas à droite, avant de "
                L"fermer la boîte à outils.",
                L"Opération active", MessageIcon::Warning);
            return 0;
        }
        // Done while the window handle is still valid: the timers belong to it.
        StopTimers();
        ::DestroyWindow(hwnd());
        return 0;
    default:
        return Window::OnMessage(message, wParam, lParam);
    }
}

// Message boxes must no longer name the destroyed window as their owner. The quit message makes
// GetMessageW return 0, which ends the loop in RunMainWindow.
void MainWindow::OnDestroyed() {
    SetMessageOwner(nullptr);
    ::PostQuitMessage(0);
}

int RunMainWindow(const std::wstring& readyPath, WindowParts parts) {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Released in the reverse order, however the run ends: the window, the logo, the buttons'
    // fonts, then GDI+. The window is built and shown with GDI alone; GDI+ (its library is
    // loaded at its first call) starts once the window is on screen, for its first paint.
    std::optional<GdiplusSession> gdiplus;
    const ButtonFontsRelease buttonFonts;
    const Logo logo;
    // Taken out before parts is moved into the window's constructor on the next line; afterwards
    // its content could not be relied on.
    const std::function<void()> onceShown = std::move(parts.onceShown);
    MainWindow window(logo, readyPath, std::move(parts));
    // The session is created in this function's own variable, declared before the window, so it is
    // still running when the window and the logo are released.
    window.ShowFirstTime([&gdiplus] { gdiplus.emplace(); });
    if (onceShown) onceShown();
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 on an error, and the comparison ends the
    // loop for both.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles keyboard navigation such as the Tab key between controls. A message it has
        // processed must not be dispatched a second time.
        if (!::IsDialogMessageW(window.hwnd(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return 0;
}

} // namespace orvane::ui
