// The files backup and restore dialogs of cards 09 and 10: the user picks the PC folder and
// the personal folders, and the dialog hands a FilesBackup or FilesRestore job to the job
// runner once it has closed.
#pragma once

namespace orvane::ui {
class MainWindow;
}

namespace orvane::personal {

// Show-BackupDialog: makes sure a destination exists, asks for the PC folder, the folders and
// the SHA-256 check, makes the PC folder the destination and starts a FilesBackup job.
void ShowBackupDialog(ui::MainWindow& window);

// Show-FilesRestoreDialog: lists the backups found, offers the folders the chosen one holds,
// asks what to do with existing files, makes the backup the destination and starts a
// FilesRestore job.
void ShowFilesRestoreDialog(ui::MainWindow& window);

} // namespace orvane::personal
