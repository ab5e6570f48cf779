// Card 20: the Wi-Fi dialog (place, archive password, backup / restore / read), the archive
// editor that lists an archive's networks, shows their keys on request and removes chosen ones
// from the archive, and the password dialog that asks for a new archive password.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "core/modes.h"
#include "core/secret.h"
#include "destination/backup_destination.h"
#include "personal/wifi_archive.h"
#include "personal/wifi_places.h"
#include "personal/wifi_profiles.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"
#include "ui/widgets.h"

namespace orvane::personal {

// The Wi-Fi dialog. Output once it closed with OK: the kind (WiFiBackup, WiFiRestore, or
// nullopt for reading an archive), the chosen folder or archive, and the password.
class WifiDialog : public ui::SimpleDialog {
public:
    WifiPlaces places;
    std::optional<core::Mode> kind;
    std::wstring folder;      // backup and restore: the PC folder
    bool makePrivate = false; // the folder is made private before the job (WifiPlace::makePrivate)
    std::wstring archive;     // reading: the archive
    core::SecretText password;

    bool Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const WifiPlace& Chosen() const;
    void Backup();
    void Restore();
    void Read();

    HWND combo_ = nullptr;
    HWND password_ = nullptr;
};

// The archive editor over a decrypted archive: it lists the profiles, shows their keys on
// request and rewrites the archive without the profiles the user ticks.
class WifiArchiveEditor : public ui::Dialog {
public:
    WifiArchiveEditor(std::wstring archive, core::SecretText secret, WipedBytes zip,
                      std::vector<WifiProfileRecord> records);
    ~WifiArchiveEditor() override;

    void Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillPasswords();
    void Save();
    LRESULT PaintHeader(NMCUSTOMDRAW& draw);
    LRESULT PaintRow(NMLVCUSTOMDRAW& draw);

    std::wstring archive_;
    core::SecretText secret_;
    WipedBytes zip_;
    std::vector<WifiProfileRecord> records_;
    HWND grid_ = nullptr;
    HWND reveal_ = nullptr;
    core::UniqueBrush headerBrush_;
};

// Show-OrvaneWiFiDialog (card 20).
void ShowOrvaneWiFiDialog(ui::Host& host, const destination::BackupDestination& destination);

// Show-OrvaneWifiArchiveReader: decrypts and reads the archive, then opens the editor on it.
void ShowOrvaneWifiArchiveReader(ui::Host& host, const std::wstring& archive, core::SecretText secret);

// New-OrvaneWifiPasswordDialog: the typed password after VALIDER, empty after ANNULER or close.
// Modal over `owner` (the dialog that asks), which it disables while it shows.
core::SecretText NewOrvaneWifiPasswordDialog(HWND owner);

// The text of an edit box, read straight into a password block.
core::SecretText SecretFromEdit(HWND edit);

} // namespace orvane::personal
