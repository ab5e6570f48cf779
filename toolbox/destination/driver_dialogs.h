// Cards 01 and 02: the driver name dialog, the driver backup chooser and the two card
// handlers that start the Backup and Restore jobs.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "destination/backup_destination.h"
#include "destination/backups.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::destination {

// Show-DriverNameDialog: the name of the backup and the drive it goes to. On SAUVEGARDER the
// name is checked and the destination (drive chosen, name) set.
class DriverNameDialog : public ui::HeadedDialog {
public:
    // Input: the name the box starts with (the computer's name when empty). Output: the name
    // typed, trimmed.
    std::wstring name;

    bool Show(ui::Host& host, BackupDestination& destination);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Save();

    BackupDestination* destination_ = nullptr;
    HWND name_ = nullptr;
    std::map<std::wstring, HWND> radios_;
};

// Select-DriverBackup's chooser: the backups holding drivers, or a folder picked in the
// system's folder browser.
class DriverBackupChooser : public ui::HeadedDialog {
public:
    // Output: the folder chosen.
    std::wstring chosen;

    bool Show(ui::Host& host, const BackupDestination& destination);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Choose();
    void Browse();

    const BackupDestination* destination_ = nullptr;
    HWND list_ = nullptr;
    std::vector<BackupEntry> entries_;
};

// Select-DriverBackup: the folder to restore from, or empty when nothing was chosen. A
// chosen folder on D: to H: whose name may be a PC folder name becomes the destination.
std::wstring SelectDriverBackup(ui::Host& host, BackupDestination& destination);

// The card handlers.
void BackupDriversCard(ui::Host& host, BackupDestination& destination);
void RestoreDriversCard(ui::Host& host, BackupDestination& destination);

} // namespace orvane::destination
