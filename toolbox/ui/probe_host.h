// What the header probes may ask of the main window (the labels of its state panel, the
// network light, card 14's indicator, timers), and what the window asks of the probes. Each
// side sees only this; tests drive the probes with a fake host.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/theme.h"

namespace orvane::ui {

class Host;

// The labels of the header's state panel, and the restart label of the footer.
enum class HeaderLabel {
    NetState,
    NetMode,
    NetSSID,
    NetSpeed,
    NetIp,
    PCModel,
    PCCpu,
    PCRam,
    PCWin,
    PCDrive,
    Restart,
};

class ProbeHost {
public:
    virtual ~ProbeHost() = default;

    // Timers of the window; the probes receive the ticks of those they start (HeaderPanel::OnTimer).
    virtual void StartTimer(UINT_PTR id, UINT milliseconds) = 0;
    virtual void StopTimer(UINT_PTR id) noexcept = 0;

    // A card's indicator light and the header's labels.
    virtual void SetCardIndicator(int card, Indicator state) = 0;
    virtual void SetHeaderText(HeaderLabel label, std::wstring_view text) = 0;
    // The tooltip of a PC label (its full text, which the label may cut). The probe's readings
    // renew it; the texts that say they are unavailable leave it as it was.
    virtual void SetHeaderTip(HeaderLabel label, std::wstring_view text) = 0;
    virtual void SetHeaderColour(HeaderLabel label, Rgb colour) = 0;
    virtual void SetNetworkLed(Rgb colour) = 0;
};

// What fills the header: the window starts it once it is on screen, forwards the ticks of the
// timers it started, asks it for card 14's dialog and shuts it down before it closes.
class HeaderPanel {
public:
    virtual ~HeaderPanel() = default;
    // The staggered start of the probes, once the window is shown and the first-use notice closed.
    virtual void Start() = 0;
    // A tick of a window timer: true when it was one of the panel's.
    virtual bool OnTimer(UINT_PTR id) = 0;
    // Show-OrvaneDiskStatus (card 14), over the host's window.
    virtual void ShowOrvaneDiskStatus(Host& host) = 0;
    // Stops its timers and its processes; leaves no result file behind.
    virtual void Shutdown() noexcept = 0;
};

} // namespace orvane::ui
