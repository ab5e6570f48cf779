/*
 * Lets the user pick a backup drive and a PC folder name, and keeps the window open until the
 * destination accepts them. Show builds the controls and runs the modal loop; clicks arrive in
 * OnMessage, which moves the radio selection and refills the name list, or passes to Validate. The
 * radio functions at the end hold no state of their own: the selection lives in the buttons, and
 * the map from letter to window is how it is set and read.
 */
#include "destination/destination_dialog.h"

#include <windows.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "destination/backup_destination.h"
#include "destination/backups.h"
#include "destination/folder_name.h"
#include "ui/action_button.h"

namespace orvane::destination {

using namespace orvane::ui;

namespace {

// The radios take consecutive identifiers from kRadioBaseId, 310 to 314 for five drives, so no
// other control may use that range.
enum ControlId { kComboId = 301, kValidateId, kCancelId, kRadioBaseId = 310 };

} // namespace

bool DestinationDialog::Show(Host& host, BackupDestination& destination) {
    destination_ = &destination;
    const DestinationState& state = destination.State();
    CreateHeaded(host, L"Orvane - Destination", 520, 288,
                 {L"DESTINATION DES SAUVEGARDES", 22, 16, 387, 37, 15});
    radios_ = AddOrvaneDriveRadios(hwnd(), 56, state.valid ? state.backupDrive : L"D:", destination.Drives(),
                                   kRadioBaseId);
    NewText(hwnd(), L"Nom du dossier PC :", 23, 127, 470, 25, 10, false, COL_MUTED);
    combo_ = NewComboBox(hwnd(), 22, 154, 470, 29, 10, true, kComboId);
    // The text has to be in the box before FillList runs, because FillList saves what it finds
    // there and puts it back after refilling.
    const std::wstring start = state.valid ? state.pcName : core::EnvironmentVariable(L"COMPUTERNAME");
    ::SetWindowTextW(combo_, start.c_str());
    // Asks the radios rather than using the default letter again, so the list matches the button
    // that is really checked.
    FillList(GetOrvaneRadioDrive(radios_));
    NewActionButton(hwnd(), L"VALIDER", 21, 221, 290, 43, C(32, 134, 115), C(41, 161, 135), kValidateId);
    NewActionButton(hwnd(), L"ANNULER", 323, 221, 169, 43, C(70, 78, 94), C(91, 103, 124), kCancelId);
    SetInitialFocus(combo_);
    return ShowModal() == IDOK;
}

LRESULT DestinationDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == kValidateId) {
            Validate();
            return 0;
        }
        if (id == kCancelId) {
            EndModal(IDCANCEL);
            return 0;
        }
        // The offset from the base is the index in kBackupDrives: identifier 312 gives index 2,
        // the third drive. The 5 must match the length of that list.
        if (id >= kRadioBaseId && id < kRadioBaseId + 5) {
            // The clicked radio is the chosen drive, whether or not its check mark is set yet.
            const std::wstring chosen(kBackupDrives[id - kRadioBaseId]);
            SelectDriveRadio(radios_, chosen);
            FillList(chosen);
            return 0;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

// The list follows the selected drive; the typed text stays as it is.
void DestinationDialog::FillList(const std::wstring& drive) {
    // Read first because CB_RESETCONTENT empties the edit field along with the list.
    const std::wstring typed = WindowText(combo_);
    ::SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
    for (const auto& name : FolderNamesUnder(GetOrvaneDriveRoot(drive)))
        ::SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SetWindowTextW(combo_, typed.c_str());
}

void DestinationDialog::Validate() {
    const std::wstring chosenDrive = GetOrvaneRadioDrive(radios_);
    const std::wstring name = core::TrimUnicodeSpace(WindowText(combo_));
    try {
        // Refusals come back as core::Error, whose message is shown as it is. The outputs are
        // written only after this call succeeds, so a refused choice leaves them alone.
        destination_->SetOrvaneDestination(chosenDrive, name);
    } catch (const core::Error& error) {
        ShowOrvaneMessage(error.message(), L"Destination", MessageIcon::Warning);
        return;
    }
    drive = chosenDrive;
    pcName = name;
    EndModal(IDOK);
}

std::map<std::wstring, HWND> AddOrvaneDriveRadios(HWND dialog, int y, const std::wstring& defaultDrive,
                                                  const Drives& drives, int firstId) {
    NewGroupBox(dialog, L"Disque de sauvegarde (un seul choix)", 20, y, 475, 62, 9, COL_MUTED);
    std::map<std::wstring, HWND> radios;
    int index = 0;
    for (const std::wstring_view drive : kBackupDrives) {
        const std::wstring letter(drive);
        // Buttons stand 94 apart: the first starts at x = 44, the fifth at 44 + 94 * 4 = 420 and
        // ends at 483, inside the box that ends at 495.
        const HWND radio = NewRadioButton(dialog, letter, 20 + 24 + 94 * index, y + 26, 63, 23, 9, COL_WHITE,
                                          firstId + index, index == 0);
        if (core::EqualsIgnoringCase(letter, defaultDrive))
            ::SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
        ::EnableWindow(radio, drives.rootExists(letter));
        radios[letter] = radio;
        ++index;
    }
    return radios;
}

void SelectDriveRadio(const std::map<std::wstring, HWND>& radios, const std::wstring& drive) {
    // One choice in the group, disabled buttons included (the system's own grouping skips
    // them, which would leave an absent default drive selected).
    for (const auto& [letter, radio] : radios)
        ::SendMessageW(radio, BM_SETCHECK, letter == drive ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::wstring GetOrvaneRadioDrive(const std::map<std::wstring, HWND>& radios) {
    for (const std::wstring_view drive : kBackupDrives) {
        const auto found = radios.find(std::wstring(drive));
        // Looks at the check mark alone, so a disabled button can be the answer; the existence of
        // the drive is checked later, when the destination is set.
        if (found != radios.end() && ::SendMessageW(found->second, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return std::wstring(drive);
    }
    return L"D:";
}

} // namespace orvane::destination
