// The destination dialog and the drive radio group it shares with the driver name dialog.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "destination/destination.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::destination {

// Add-OrvaneDriveRadios: a group box at (20, y) with one radio button per drive D: to H:,
// enabled when its drive's root exists; `defaultDrive` selected (even when disabled).
std::map<std::wstring, HWND> AddOrvaneDriveRadios(HWND dialog, int y, const std::wstring& defaultDrive,
                                                  const Drives& drives, int firstId);

// Makes `drive` the group's only selected button; the dialogs call it when a radio is clicked.
void SelectDriveRadio(const std::map<std::wstring, HWND>& radios, const std::wstring& drive);

// Get-OrvaneRadioDrive: the first selected letter from D: to H:, "D:" when none is.
std::wstring GetOrvaneRadioDrive(const std::map<std::wstring, HWND>& radios);

class BackupDestination;

// Select-OrvaneDestination's dialog: the drive and the PC folder name. It starts from the
// destination as it stands (or the computer's name) and hands the choice to it, which checks,
// saves and shows it; a refused choice keeps the dialog open.
class DestinationDialog : public ui::HeadedDialog {
public:
    // Output: the destination taken.
    std::wstring drive, pcName;

    // True when the user validated a destination.
    bool Show(ui::Host& host, BackupDestination& destination);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillList(const std::wstring& drive);
    void Validate();

    BackupDestination* destination_ = nullptr;
    std::map<std::wstring, HWND> radios_;
    HWND combo_ = nullptr;
};

} // namespace orvane::destination
