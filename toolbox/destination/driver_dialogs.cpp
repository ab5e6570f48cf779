/*
 * Walks the user through backing up or restoring drivers, up to the point where a job can start.
 * Each card handler runs its dialog, checks the folder that comes out, asks for confirmation where
 * needed, and calls BeginOrvaneJob last; every earlier exit leaves without a job. The backup
 * dialog sets the destination before it closes, and the handler then builds its target from that
 * state. The restore path works from the chosen folder itself and treats the destination as
 * something to update along the way.
 */
#include "destination/driver_dialogs.h"

#include <windows.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "destination/backups.h"
#include "destination/destination_dialog.h"
#include "destination/driver_worker.h"
#include "destination/folder_name.h"
#include "ui/action_button.h"
#include "ui/pickers.h"

namespace orvane::destination {

using namespace orvane::ui;

namespace {

// Radio identifiers run from 410 to 414, in the order of kBackupDrives; OnMessage turns them back
// into an index by subtracting the base.
enum NameControlId { kNameId = 401, kSaveId, kNameCancelId, kRadioBaseId = 410 };
enum ChooserControlId { kListId = 501, kChooseId, kBrowseId, kChooserCancelId };

} // namespace

// ---- driver name dialog ---------------------------------------------------------------

bool DriverNameDialog::Show(Host& host, BackupDestination& destination) {
    destination_ = &destination;
    CreateHeaded(host, L"Orvane - Pilotes", 536, 398, {L"SAUVEGARDER LES PILOTES", 24, 22, 355, 36, 16});
    NewText(hwnd(), L"Nom du PC ou de la sauvegarde (exemple : HP 1)", 25, 65, 480, 26, 10, false, COL_MUTED);
    // A name set by the caller wins. BackupDriversCard uses a fresh dialog and sets none, so there
    // the box starts with the computer's name.
    const std::wstring start = name.empty() ? core::EnvironmentVariable(L"COMPUTERNAME") : name;
    name_ = NewEdit(hwnd(), start, 25, 106, 484, 28, 12, WS_TABSTOP | ES_AUTOHSCROLL, kNameId);
    const DestinationState& state = destination.State();
    radios_ = AddOrvaneDriveRadios(hwnd(), 152, state.valid ? state.backupDrive : L"D:", destination.Drives(),
                                   kRadioBaseId);
    NewText(hwnd(), L"Les pilotes sont copiés dans le dossier Drivers du PC sélectionné.", 25, 225, 486, 24,
            9, false, COL_MUTED);
    NewText(hwnd(), L"Les pilotes tiers seront exportés sans modifier ceux installés sur le PC.", 25, 265,
            480, 39, 9, false, COL_MUTED);
    NewActionButton(hwnd(), L"SAUVEGARDER", 24, 333, 303, 44, C(20, 107, 227), C(32, 135, 244), kSaveId);
    NewActionButton(hwnd(), L"ANNULER", 339, 333, 170, 44, C(70, 78, 94), C(91, 103, 124), kNameCancelId);
    SetInitialFocus(name_);
    return ShowModal() == IDOK;
}

LRESULT DriverNameDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Enter reaches the form as IDOK: SAUVEGARDER is its accept button.
        if ((id == kSaveId && code == BN_CLICKED) || id == IDOK) {
            Save();
            return 0;
        }
        // Escape arrives as IDCANCEL without a button click, so that identifier is accepted
        // whatever the notification code.
        if ((id == kNameCancelId && code == BN_CLICKED) || id == IDCANCEL) {
            EndModal(IDCANCEL);
            return 0;
        }
        // The code is tested here because the identifier alone does not tell a click from another
        // notification of the same button.
        if (id >= kRadioBaseId && id < kRadioBaseId + 5 && code == BN_CLICKED) {
            SelectDriveRadio(radios_, std::wstring(kBackupDrives[id - kRadioBaseId]));
            return 0;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

void DriverNameDialog::Save() {
    // The trimmed text is what gets checked, set as destination and returned, so " HP 1 " and "HP
    // 1" name the same backup.
    const std::wstring typed = core::TrimUnicodeSpace(WindowText(name_));
    if (!TestOrvaneFolderName(typed)) {
        ShowOrvaneMessage(L"Nom de dossier incorrect.", L"Orvane", MessageIcon::Warning);
        return;
    }
    try {
        // The drive is read from the radios only now, at the moment of saving. If it is refused,
        // the dialog stays open and the name member keeps its earlier value.
        destination_->SetOrvaneDestination(GetOrvaneRadioDrive(radios_), typed);
    } catch (const core::Error& error) {
        ShowOrvaneMessage(L"Lecture du champ impossible : " + error.message(), L"Orvane", MessageIcon::Error);
        return;
    }
    name = typed;
    EndModal(IDOK);
}

// ---- driver backup chooser --------------------------------------------------------------

bool DriverBackupChooser::Show(Host& host, const BackupDestination& destination) {
    destination_ = &destination;
    CreateHeaded(host, L"Choisir une sauvegarde", 536, 398, {L"RESTAURER LES PILOTES", 24, 22, 355, 36, 16});
    NewText(hwnd(), L"Choisis une sauvegarde ou recherche un dossier.", 25, 62, 480, 26, 10, false,
            COL_MUTED);
    list_ = NewListBox(hwnd(), 24, 105, 488, 205, 11, kListId);
    // Kept as a member because Choose looks the path up here after the list has been filled; the
    // entries must not be reordered or cleared while the dialog is open.
    entries_ = GetOrvaneAvailableBackups(destination.State(), true);
    // Each line carries the index of its own entry: two lines may read the same.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const LRESULT line =
            ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries_[i].label.c_str()));
        ::SendMessageW(list_, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(i));
    }
    // The first line is selected at once, so CHOISIR works without a click. With no entries
    // nothing is selected, and Choose then asks for a selection instead of closing.
    if (!entries_.empty())
        ::SendMessageW(list_, LB_SETCURSEL, 0, 0);
    else
        NewText(hwnd(), L"Aucune sauvegarde trouvée sur D:. Utilise Parcourir.", 30, 319, 470, 23, 9, false,
                COL_MUTED);
    NewActionButton(hwnd(), L"CHOISIR", 24, 333, 170, 44, C(25, 123, 96), C(35, 151, 117), kChooseId);
    NewActionButton(hwnd(), L"PARCOURIR...", 202, 333, 170, 44, C(70, 86, 117), C(89, 108, 144), kBrowseId);
    NewActionButton(hwnd(), L"ANNULER", 380, 333, 132, 44, C(70, 78, 94), C(91, 103, 124), kChooserCancelId);
    SetInitialFocus(list_);
    return ShowModal() == IDOK;
}

LRESULT DriverBackupChooser::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if ((id == kChooseId && code == BN_CLICKED) || (id == kListId && code == LBN_DBLCLK)) {
            Choose();
            return 0;
        }
        if (id == kBrowseId && code == BN_CLICKED) {
            Browse();
            return 0;
        }
        if ((id == kChooserCancelId && code == BN_CLICKED) || id == IDCANCEL) {
            EndModal(IDCANCEL);
            return 0;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

void DriverBackupChooser::Choose() {
    const LRESULT line = ::SendMessageW(list_, LB_GETCURSEL, 0, 0);
    if (line == LB_ERR) {
        ShowOrvaneMessage(L"Sélectionne une sauvegarde ou clique sur Parcourir.");
        return;
    }
    // The line number is not used as an index into entries_: the item data stored in Show is, so
    // the right path is found even if the list box orders its lines differently.
    const auto entry =
        static_cast<size_t>(::SendMessageW(list_, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
    chosen = entries_.at(entry).path;
    EndModal(IDOK);
}

void DriverBackupChooser::Browse() {
    const DestinationState& state = destination_->State();
    // The browser starts at the current backup root if it exists, else at the older root, else
    // with an empty start path.
    std::wstring start;
    if (core::IsDirectory(state.backupRoot))
        start = state.backupRoot;
    else if (core::IsDirectory(std::wstring(kLegacyBackupRoot)))
        start = kLegacyBackupRoot;
    const std::wstring folder =
        PickFolder(hwnd(), L"Choisis le dossier racine contenant les pilotes sauvegardés (*.inf).", start);
    // An empty result means that no folder was picked: the chooser stays open and its list can
    // still be used.
    if (folder.empty()) return;
    chosen = folder;
    EndModal(IDOK);
}

// ---- card handlers ----------------------------------------------------------------------

std::wstring SelectDriverBackup(Host& host, BackupDestination& destination) {
    std::wstring chosen;
    {
        DriverBackupChooser chooser;
        if (!chooser.Show(host, destination)) return {};
        chosen = chooser.chosen;
    } // the chooser is gone before anything else happens
    // Only a folder from which a drive and a PC name can be drawn changes the destination; any
    // other folder is still returned for the restore.
    if (const auto taken = DestinationOfChosenFolder(chosen)) {
        try {
            destination.SetOrvaneDestination(taken->drive, taken->name);
        } catch (const core::Error&) {
            // The restore goes on from the chosen folder; only the remembered destination stays.
        }
    }
    // The result is derived from the chosen folder rather than being that folder unchanged, so
    // callers must test and show this value.
    return DriverRestoreSource(chosen);
}

void BackupDriversCard(Host& host, BackupDestination& destination) {
    std::wstring name;
    {
        DriverNameDialog dialog;
        if (!dialog.Show(host, destination)) return;
        name = dialog.name;
    }
    if (!TestOrvaneFolderName(name)) {
        ShowOrvaneMessage(L"Nom de dossier non valide.", L"Nom non valide", MessageIcon::Warning);
        return;
    }
    // Read after the dialog has closed, because its Save sets the destination: backupRoot must be
    // that of the drive just chosen.
    const DestinationState& state = destination.State();
    // With the root "D:\\Sauvegarde Tools Orvane" and the name "HP 1", the target is
    // "D:\\Sauvegarde Tools Orvane\\HP 1\\Drivers".
    const std::wstring pcFolder = core::JoinPath(state.backupRoot, name);
    const std::wstring target = core::JoinPath(pcFolder, L"Drivers");
    if (core::PathExists(target)) {
        ShowOrvaneMessage(
            L"Ce dossier Drivers existe déjà. Choisis un autre nom pour éviter de remplacer les pilotes "
            L"précédents.",
            L"Dossier existant", MessageIcon::Warning);
        return;
    }
    // Reached only when there is no Drivers entry yet. The question is put only if the PC folder
    // already holds an INF file; a new folder, or one without any, goes straight on.
    if (core::IsDirectory(pcFolder) && HoldsInfFile(pcFolder) &&
        !AskYesNo(
            L"Une sauvegarde est déjà présente. Ajouter un sous-dossier Drivers sans supprimer les anciennes "
            L"données ?"))
        return;
    try {
        // Creates the common root only. The Drivers folder must not be made here, since the
        // worker's Backup refuses a target that already exists.
        core::CreateDirectories(state.backupRoot);
    } catch (const core::Error& error) {
        ShowOrvaneMessage(L"Impossible de créer le dossier de sauvegarde : " + error.message(),
                          L"Disque " + state.backupDrive, MessageIcon::Error);
        return;
    }
    host.BeginOrvaneJob(core::Mode::Backup, target);
}

void RestoreDriversCard(Host& host, BackupDestination& destination) {
    const std::wstring folder = SelectDriverBackup(host, destination);
    // Empty covers a cancelled chooser, which needs no message.
    if (folder.empty()) return;
    if (!HoldsInfFile(folder)) {
        ShowOrvaneMessage(L"Aucun pilote INF trouvé dans ce dossier.", L"Dossier non valide",
                          MessageIcon::Warning);
        return;
    }
    // Asked last, once the folder is known to hold an INF file, and it shows the exact folder that
    // is handed to the job.
    if (!AskYesNo(L"Réinstaller sur CE PC les pilotes contenus dans :\r\n" + folder +
                      L"\r\n\r\nChoisis une sauvegarde compatible avec cet ordinateur.",
                  L"Confirmer la restauration"))
        return;
    host.BeginOrvaneJob(core::Mode::Restore, folder);
}

} // namespace orvane::destination
