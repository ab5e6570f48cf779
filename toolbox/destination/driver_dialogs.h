// Cards 01 and 02: the driver name dialog, the driver backup chooser and the two card
// handlers that start the Backup and Restore jobs.
#pragma once

#include <string>

namespace orvane::ui {
class MainWindow;
}

namespace orvane::destination {

// Show-DriverNameDialog: the name typed, or empty when cancelled. Sets the destination
// (drive chosen, name) before returning a name.
std::wstring ShowDriverNameDialog(ui::MainWindow& window);

// Select-DriverBackup: the folder to restore from, or empty when nothing was chosen. A
// chosen folder on D: to H: whose name may be a PC folder name becomes the destination.
std::wstring SelectDriverBackup(ui::MainWindow& window);

// The card handlers.
void BackupDriversCard(ui::MainWindow& window);
void RestoreDriversCard(ui::MainWindow& window);

} // namespace orvane::destination
