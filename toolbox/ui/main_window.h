// The toolbox's main window: header with logo and state panel, three tabs of cards, footer.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "destination/destination.h"
#include "ui/cards.h"
#include "ui/job_runner.h"
#include "ui/widgets.h"

namespace Gdiplus {
class Bitmap;
}

namespace orvane::ui {

inline constexpr wchar_t kMainWindowTitle[] = L"Orvane - Boîte à outils V16";
inline constexpr int kMainClientWidth = 803;
inline constexpr int kMainClientHeight = 551;

class MainWindow : public Window {
public:
    MainWindow(Gdiplus::Bitmap* logo, std::wstring readyPath);
    ~MainWindow() override;

    // Shows the window and runs what follows its first display: bring to front, ready
    // file, first-use notice, staggered start of the probes.
    void ShowFirstTime();

    // Select-OrvaneTab
    void SelectOrvaneTab(Page page);

    HWND Card(int number) const;
    // The cards the job runner enables and disables, in the order main, advanced, utilities.
    const std::vector<HWND>& actionButtons() const noexcept { return actionButtons_; }

    // Footer state read by the click on the status line.
    std::wstring lastStatusMessage;
    std::wstring lastStatusLog;

    // The job runner; the window refuses to close while a job runs.
    JobRunner& jobs() noexcept { return *jobs_; }
    bool JobActive() const noexcept { return jobs_ && jobs_->Active(); }

    // The backup destination and its footer label.
    destination::DestinationState destination;
    const destination::Drives& drives() const noexcept { return drives_; }
    void UpdateOrvaneDestinationLabel();
    bool SelectOrvaneDestination();
    // Set-OrvaneDestination: checks and takes the drive and PC folder name, saves the state
    // file and refreshes the footer. Throws core::Error with the user's message.
    void SetOrvaneDestination(const std::wstring& drive, const std::wstring& pcName);
    // True when a usable destination exists: set, and its drive's root is there; otherwise
    // the destination dialog is shown and its answer returned.
    bool EnsureOrvaneDestination();

    // The logo, for the dialogs' small copy.
    Gdiplus::Bitmap* logo() const noexcept { return logo_; }

    // Labels and controls other parts of the toolbox update.
    HWND lblStatus = nullptr, lblRestart = nullptr, lblHint = nullptr, guideLink = nullptr, btnCancelJob = nullptr,
         busy = nullptr;
    HWND lblNetState = nullptr, lblNetMode = nullptr, lblNetSSID = nullptr, lblNetSpeed = nullptr, lblNetIp = nullptr;
    HWND lblPCModel = nullptr, lblPCCpu = nullptr, lblPCRam = nullptr, lblPCWin = nullptr, lblPCDrive = nullptr;
    Window* netLed = nullptr;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;

private:
    void BuildHeader();
    void BuildTabsAndPages();
    void BuildFooter();
    void ApplySmallScreenRule();
    void OnCommand(int id, int code);
    void OnStatusClicked();
    void StartTimers();
    void StopTimers() noexcept;

    Gdiplus::Bitmap* logo_;
    std::wstring readyPath_;
    std::unique_ptr<JobRunner> jobs_;
    destination::Drives drives_ = destination::SystemDrives();
    std::array<HWND, 3> tabs_{};
    std::array<Window*, 3> pages_{};
    std::map<int, HWND> cards_;
    std::vector<HWND> actionButtons_;
    std::unique_ptr<ToolTip> cardToolTip_, cardHelpTip_, pcInfoTip_;
};

// Builds and shows the main window, writes the ready file once it is on screen (when a
// path was given), and runs the message loop until the window closes. Returns the exit code.
int RunMainWindow(const std::wstring& readyPath);

} // namespace orvane::ui
