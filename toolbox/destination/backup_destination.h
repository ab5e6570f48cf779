// The backup destination as the cards and their dialogs use it: the state and the drives it is
// checked against, Set-OrvaneDestination, and the destination dialog when none is usable. The
// executable makes one (RememberedDestination) before the window and hands it to the cards
// through the card table's bindings, and to the window as its footer's destination line; tests
// hand the dialogs a fake.
#pragma once

#include <functional>
#include <string>

#include "destination/destination.h"
#include "ui/destination_line.h"
#include "ui/host.h"

namespace orvane::destination {

class BackupDestination {
public:
    virtual ~BackupDestination() = default;

    virtual const DestinationState& State() const noexcept = 0;
    virtual const destination::Drives& Drives() const noexcept = 0;
    // Set-OrvaneDestination: checks and takes the drive and PC folder name, saves the state
    // file and shows the footer's line again. Throws core::Error with the user's message.
    virtual void SetOrvaneDestination(const std::wstring& drive, const std::wstring& pcName) = 0;
    // Update-OrvaneDestinationLabel: the footer's line, judged again (a disk may have gone).
    virtual void UpdateOrvaneDestinationLabel() = 0;
    // Select-OrvaneDestination: the destination dialog over the host's window; true when the
    // user validated a destination.
    virtual bool SelectOrvaneDestination(ui::Host& host) = 0;
    // True when a usable destination exists; otherwise the destination dialog's answer.
    virtual bool EnsureOrvaneDestination(ui::Host& host) = 0;
};

// The toolbox's destination: remembered between runs in the state file, read when it is made
// (before the window exists, so that a drive slow to answer, or a system that announces its
// drives to every top-level window while it is asked, never finds a window whose thread is not
// handling messages), saved at each change.
class RememberedDestination final : public BackupDestination, public ui::DestinationLineSource {
public:
    explicit RememberedDestination(destination::Drives drives = SystemDrives());

    const DestinationState& State() const noexcept override { return state_; }
    const destination::Drives& Drives() const noexcept override { return drives_; }
    void SetOrvaneDestination(const std::wstring& drive, const std::wstring& pcName) override;
    void UpdateOrvaneDestinationLabel() override;
    bool SelectOrvaneDestination(ui::Host& host) override;
    bool EnsureOrvaneDestination(ui::Host& host) override;

    void ShowLineThrough(std::function<void(const ui::DestinationLine& line)> show) override;
    void OnLineClicked(ui::Host& host) override { SelectOrvaneDestination(host); }

private:
    destination::Drives drives_;
    DestinationState state_;
    std::function<void(const ui::DestinationLine& line)> showLine_;
};

} // namespace orvane::destination
