// The toolbox's main window: header with logo and state panel, three tabs of cards, footer.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/unique_handle.h"
#include "ui/cards.h"
#include "ui/destination_line.h"
#include "ui/host.h"
#include "ui/job_host.h"
#include "ui/job_runner.h"
#include "ui/probe_host.h"
#include "ui/logo.h"
#include "ui/widgets.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

inline constexpr wchar_t kMainWindowTitle[] = L"Orvane - Boîte à outils V16";
inline constexpr int kMainClientWidth = 803;
inline constexpr int kMainClientHeight = 551;

// The title-bar and task-bar icons of the main window. A base of MainWindow listed before
// Window, so that the icons are destroyed only after the window that shows them.
struct MainWindowIcons {
    core::UniqueIcon bigIcon, smallIcon;
};

// What the window is made with from the layers above it: the card table and what its clicks
// are handed, and the parts that fill it (the header's probes, the footer's destination line).
// A part left empty is not there: the header keeps its first texts, the footer's destination
// line keeps its first text and opens nothing, the cards' clicks do nothing.
struct WindowParts {
    std::span<const Card> cards;
    CardBindings* bindings = nullptr;
    std::function<std::unique_ptr<HeaderPanel>(ProbeHost& host)> headerPanel;
    DestinationLineSource* destination = nullptr;
    // What runs once the window is on screen and its first-use notice answered, before the
    // message loop (the executable's housekeeping).
    std::function<void()> onceShown;
};

// Built in two steps so that it shows sooner: the constructor makes what the first frame
// shows (header, tabs, the main tab's cards, footer); CompleteWindow, run once the window is
// on screen and before any click can reach it, makes the rest (the two other tabs' cards,
// the tooltips, the job's progress bar and stop button, the icons).
class MainWindow : private MainWindowIcons, public Window, public Host, public JobHost, public ProbeHost {
public:
    // `logo` is drawn in the header and lent to the dialogs; it must outlive the window, and so
    // must the card table `parts` names.
    MainWindow(const ui::Logo& logo, std::wstring readyPath, WindowParts parts);
    ~MainWindow() override;

    // Shows the window and runs what follows its first display: bring to front, ready
    // file, the rest of the window, `beforeFirstPaint` (which starts GDI+), first paint,
    // first-use notice, staggered start of the probes.
    void ShowFirstTime(const std::function<void()>& beforeFirstPaint);

    // Select-OrvaneTab
    void SelectOrvaneTab(Page page);

    // Host, JobHost, ProbeHost
    HWND DialogOwner() const noexcept override { return hwnd(); }
    Gdiplus::Bitmap* Logo() const noexcept override;
    void SetStatus(std::wstring_view text) override;
    void SetLastResult(std::wstring message, std::wstring log) override;
    void SetBusy(bool busy) override;
    void SetStopButtonText(std::wstring_view text) override;
    void EnableCards(bool enabled) override;
    void StartTimer(UINT_PTR id, UINT milliseconds) override;
    void StopTimer(UINT_PTR id) noexcept override;
    void BeginOrvaneJob(core::Mode kind, const std::wstring& folder, const JobStart& start = {}) override;
    bool JobActive() const noexcept override { return jobs_ && jobs_->Active(); }
    void BeginSequence(std::unique_ptr<JobSequence> sequence) override {
        jobs_->BeginSequence(std::move(sequence));
    }
    void SetCardIndicator(int card, Indicator state) override;
    void SetHeaderText(HeaderLabel label, std::wstring_view text) override;
    void SetHeaderTip(HeaderLabel label, std::wstring_view text) override;
    void SetHeaderColour(HeaderLabel label, Rgb colour) override;
    void SetNetworkLed(Rgb colour) override;
    void ShowOrvaneDiskStatus() override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;

private:
    void BuildHeader();
    void BuildTabsAndPages();
    void BuildCards(Page page);
    void BuildFooter();
    void ApplySmallScreenRule();
    void ScaleControls(const std::vector<HWND>& controls);
    // The part of the window the first frame does not show; does nothing once done.
    void CompleteWindow();
    void LoadIcons();
    void OnCommand(int id, int code);
    void OnStatusClicked();
    void ShowDestinationLine(const DestinationLine& line);
    void StopTimers() noexcept;
    HWND HeaderControl(HeaderLabel label) const;
    // The card of that number, once its page's cards are made; else null.
    HWND CardButton(int number) const;

    const ui::Logo& logo_;
    std::wstring readyPath_;
    bool complete_ = false;
    double scale_ = 1.0;       // the small-screen rule's factor, for the controls made later
    ScrolledContent scrolled_; // the small-screen rule's scrolling, when it applies
    std::unique_ptr<JobRunner> jobs_;
    std::span<const Card> cards_;
    CardBindings* bindings_ = nullptr;
    std::unique_ptr<HeaderPanel> probes_;
    DestinationLineSource* destination_ = nullptr;

    // Footer state read by the click on the status line.
    std::wstring lastStatusMessage_, lastStatusLog_;

    std::array<HWND, 3> tabs_{};
    std::array<Window*, 3> pages_{};
    std::vector<HWND> actionButtons_; // the cards, in the order main, advanced, utilities
    std::map<HeaderLabel, HWND> headerLabels_;
    std::vector<HWND> pcInfoLabels_; // cut with an ellipsis, their full text in a tooltip
    HWND lblStatus_ = nullptr, lblHint_ = nullptr, btnCancelJob_ = nullptr, busy_ = nullptr;
    Window* netLed_ = nullptr;
    std::unique_ptr<LogoBox> logoBox_;
    std::unique_ptr<ToolTip> cardToolTip_, cardHelpTip_, pcInfoTip_;
};

// Builds and shows the main window with those parts, writes the ready file once it is on
// screen (when a path was given), starts GDI+ for its first paint, and runs the message loop
// until the window closes. Returns the exit code.
int RunMainWindow(const std::wstring& readyPath, WindowParts parts);

} // namespace orvane::ui
