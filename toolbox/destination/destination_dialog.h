// The destination dialog and the drive radio group it shares with the driver name dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "destination/destination.h"

namespace orvane::ui {
class Window;
}

namespace orvane::destination {

// Add-OrvaneDriveRadios: a group box at (20, y) with one radio button per drive D: to H:,
// enabled when its drive's root exists; `defaultDrive` selected (even when disabled).
std::map<std::wstring, HWND> AddOrvaneDriveRadios(HWND dialog, int y, const std::wstring& defaultDrive,
                                                  const Drives& drives, int firstId);

// Makes `drive` the group's only selected button; the dialogs call it when a radio is clicked.
void SelectDriveRadio(const std::map<std::wstring, HWND>& radios, const std::wstring& drive);

// Get-OrvaneRadioDrive: the first selected letter from D: to H:, "D:" when none is.
std::wstring GetOrvaneRadioDrive(const std::map<std::wstring, HWND>& radios);

// Select-OrvaneDestination: true when the user validated a destination, which is then set,
// saved and shown in the footer through `onSet`.
bool SelectOrvaneDestination(HWND owner, DestinationState& state, const Drives& drives, void* logo,
                             const std::function<void()>& onSet);

} // namespace orvane::destination
