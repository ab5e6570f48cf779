// The files backup and restore dialogs of cards 09 and 10: the user picks the PC folder and
// the personal folders, and the card hands a FilesBackup or FilesRestore job to the host once
// the dialog has closed.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "destination/backups.h"
#include "destination/backup_destination.h"
#include "personal/files_dialog_rules.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::personal {

// The backup dialog: PC folder name, folders, SHA-256 check.
class BackupDialog : public ui::HeadedDialog {
public:
    struct Request {
        std::wstring name;
        std::wstring pcFolder;
        std::wstring selection;
        bool verify = true;
    };

    // Input: the root the PC folders are under and the name the box starts with.
    std::wstring backupRoot, pcName;
    // Output, once the dialog closed with OK.
    std::optional<Request> request;

    bool Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Launch();

    HWND combo_ = nullptr;
    std::array<HWND, kFolderBoxCount> boxes_{};
    HWND verify_ = nullptr;
};

// The restore dialog: the backup, its folders, what to do with existing files.
class RestoreDialog : public ui::HeadedDialog {
public:
    struct Request {
        destination::BackupEntry backup;
        std::wstring selection;
        bool overwrite = false;
    };

    // Input: the backups found (at least one).
    std::vector<destination::BackupEntry> backups;
    // Output, once the dialog closed with OK.
    std::optional<Request> request;

    bool Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const destination::BackupEntry& Chosen() const;
    void ShowAvailability();
    void Launch();

    HWND combo_ = nullptr;
    std::array<HWND, kFolderBoxCount> boxes_{};
};

// Show-BackupDialog: makes sure a destination exists, asks for the PC folder, the folders and
// the SHA-256 check, makes the PC folder the destination and starts a FilesBackup job.
void ShowBackupDialog(ui::Host& host, destination::BackupDestination& destination);

// Show-FilesRestoreDialog: lists the backups found, offers the folders the chosen one holds,
// asks what to do with existing files, makes the backup the destination and starts a
// FilesRestore job.
void ShowFilesRestoreDialog(ui::Host& host, destination::BackupDestination& destination);

} // namespace orvane::personal
