#include "destination/driver_dialogs.h"

#include <windows.h>
#include <shlobj.h>

#include <map>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "destination/backups.h"
#include "destination/destination_dialog.h"
#include "destination/folder_name.h"
#include "ui/action_button.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace orvane::destination {

namespace {

using namespace orvane::ui;

std::wstring Trimmed(const std::wstring& text) {
    const std::string utf8 = core::WideToUtf8(text);
    return core::Utf8ToWide(core::TrimUnicodeSpaceUtf8(utf8));
}

// ---- driver name dialog ---------------------------------------------------------------

class DriverNameDialog : public Dialog {
public:
    enum ControlId { kNameId = 401, kSaveId, kCancelId, kRadioBaseId = 410 };

    explicit DriverNameDialog(MainWindow& window) : window_(window) {
        CreateModal(window.hwnd(), L"Orvane - Pilotes", 536, 398, false);
        if (window.logo()) AddPicture(397, 12, 110, 43, window.logo(), COL_BG);
        NewText(hwnd(), L"SAUVEGARDER LES PILOTES", 24, 22, 355, 36, 16, true, COL_WHITE);
        NewText(hwnd(), L"Nom du PC ou de la sauvegarde (exemple : HP 1)", 25, 65, 480, 26, 10, false, COL_MUTED);
        name_ = ::CreateWindowExW(0, L"EDIT", core::EnvironmentVariable(L"COMPUTERNAME").c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 25, 106, 484, 28, hwnd(),
                                  reinterpret_cast<HMENU>(kNameId), ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(name_, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 12, false)), FALSE);
        SetControlBackground(name_, COL_PANEL);
        SetTextColour(name_, COL_WHITE);
        const DestinationState& state = window.destination;
        radios_ = AddOrvaneDriveRadios(hwnd(), 152, state.valid ? state.backupDrive : L"D:", window.drives(),
                                       kRadioBaseId);
        NewText(hwnd(), L"Les pilotes sont copiés dans le dossier Drivers du PC sélectionné.", 25, 225, 486, 24, 9,
                false, COL_MUTED);
        NewText(hwnd(), L"Les pilotes tiers seront exportés sans modifier ceux installés sur le PC.", 25, 265, 480, 39,
                9, false, COL_MUTED);
        NewActionButton(hwnd(), L"SAUVEGARDER", 24, 333, 303, 44, C(20, 107, 227), C(32, 135, 244), kSaveId);
        NewActionButton(hwnd(), L"ANNULER", 339, 333, 170, 44, C(70, 78, 94), C(91, 103, 124), kCancelId);
        SetInitialFocus(name_);
    }

    const std::wstring& result() const noexcept { return result_; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // Enter reaches the form as IDOK: SAUVEGARDER is its accept button.
            if ((id == kSaveId && code == BN_CLICKED) || id == IDOK) {
                Save();
                return 0;
            }
            if ((id == kCancelId && code == BN_CLICKED) || id == IDCANCEL) {
                EndModal(IDCANCEL);
                return 0;
            }
            if (id >= kRadioBaseId && id < kRadioBaseId + 5 && code == BN_CLICKED) {
                SelectDriveRadio(radios_, std::wstring(kBackupDrives[id - kRadioBaseId]));
                return 0;
            }
        }
        return Dialog::OnMessage(message, wParam, lParam);
    }

private:
    void Save() {
        const std::wstring name = Trimmed(WindowText(name_));
        if (!TestOrvaneFolderName(name)) {
            ShowOrvaneMessage(L"Nom de dossier incorrect.", L"Orvane", MessageIcon::Warning);
            return;
        }
        try {
            window_.SetOrvaneDestination(GetOrvaneRadioDrive(radios_), name);
        } catch (const core::Error& error) {
            ShowOrvaneMessage(L"Lecture du champ impossible : " + error.message(), L"Orvane", MessageIcon::Error);
            return;
        }
        result_ = name;
        EndModal(IDOK);
    }

    MainWindow& window_;
    HWND name_ = nullptr;
    std::map<std::wstring, HWND> radios_;
    std::wstring result_;
};

// ---- driver backup chooser --------------------------------------------------------------

int CALLBACK BrowseStart(HWND browser, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start) ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

// The system's folder browser; empty when the user cancelled.
std::wstring BrowseForFolder(HWND owner, const std::wstring& description, const std::wstring& start) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = description.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    info.lpfn = BrowseStart;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    struct ItemList {
        PIDLIST_ABSOLUTE list;
        ~ItemList() { ::CoTaskMemFree(list); }
    } chosen{::SHBrowseForFolderW(&info)};
    if (!chosen.list) return {};
    std::wstring path(32768, L'\0');
    if (!::SHGetPathFromIDListEx(chosen.list, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT)) return {};
    path.resize(path.find(L'\0'));
    return path;
}

class DriverBackupChooser : public Dialog {
public:
    enum ControlId { kListId = 501, kChooseId, kBrowseId, kCancelId };

    explicit DriverBackupChooser(MainWindow& window) : window_(window) {
        CreateModal(window.hwnd(), L"Choisir une sauvegarde", 536, 398, false);
        if (window.logo()) AddPicture(397, 12, 110, 43, window.logo(), COL_BG);
        NewText(hwnd(), L"RESTAURER LES PILOTES", 24, 22, 355, 36, 16, true, COL_WHITE);
        NewText(hwnd(), L"Choisis une sauvegarde ou recherche un dossier.", 25, 62, 480, 26, 10, false, COL_MUTED);
        list_ = ::CreateWindowExW(0, L"LISTBOX", L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                  24, 105, 488, 205, hwnd(), reinterpret_cast<HMENU>(kListId),
                                  ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 11, false)), FALSE);
        SetControlBackground(list_, COL_PANEL);
        SetTextColour(list_, COL_WHITE);
        entries_ = GetOrvaneAvailableBackups(window.destination, true);
        // Each line carries the index of its own entry: two lines may read the same.
        for (size_t i = 0; i < entries_.size(); ++i) {
            const LRESULT line =
                ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries_[i].label.c_str()));
            ::SendMessageW(list_, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(i));
        }
        if (!entries_.empty()) ::SendMessageW(list_, LB_SETCURSEL, 0, 0);
        else
            NewText(hwnd(), L"Aucune sauvegarde trouvée sur D:. Utilise Parcourir.", 30, 319, 470, 23, 9, false,
                    COL_MUTED);
        NewActionButton(hwnd(), L"CHOISIR", 24, 333, 170, 44, C(25, 123, 96), C(35, 151, 117), kChooseId);
        NewActionButton(hwnd(), L"PARCOURIR...", 202, 333, 170, 44, C(70, 86, 117), C(89, 108, 144), kBrowseId);
        NewActionButton(hwnd(), L"ANNULER", 380, 333, 132, 44, C(70, 78, 94), C(91, 103, 124), kCancelId);
        SetInitialFocus(list_);
    }

    const std::wstring& chosen() const noexcept { return chosen_; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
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
            if ((id == kCancelId && code == BN_CLICKED) || id == IDCANCEL) {
                EndModal(IDCANCEL);
                return 0;
            }
        }
        return Dialog::OnMessage(message, wParam, lParam);
    }

private:
    void Choose() {
        const LRESULT line = ::SendMessageW(list_, LB_GETCURSEL, 0, 0);
        if (line == LB_ERR) {
            ShowOrvaneMessage(L"Sélectionne une sauvegarde ou clique sur Parcourir.");
            return;
        }
        const auto entry = static_cast<size_t>(::SendMessageW(list_, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
        chosen_ = entries_.at(entry).path;
        EndModal(IDOK);
    }

    void Browse() {
        const DestinationState& state = window_.destination;
        std::wstring start;
        if (core::IsDirectory(state.backupRoot)) start = state.backupRoot;
        else if (core::IsDirectory(std::wstring(kLegacyBackupRoot))) start = kLegacyBackupRoot;
        const std::wstring folder = BrowseForFolder(
            hwnd(), L"Choisis le dossier racine contenant les pilotes sauvegardés (*.inf).", start);
        if (folder.empty()) return;
        chosen_ = folder;
        EndModal(IDOK);
    }

    MainWindow& window_;
    HWND list_ = nullptr;
    std::vector<BackupEntry> entries_;
    std::wstring chosen_;
};

} // namespace

std::wstring ShowDriverNameDialog(MainWindow& window) {
    DriverNameDialog dialog(window);
    return dialog.ShowModal() == IDOK ? dialog.result() : std::wstring();
}

std::wstring SelectDriverBackup(MainWindow& window) {
    std::wstring chosen;
    {
        DriverBackupChooser chooser(window);
        if (chooser.ShowModal() != IDOK) return {};
        chosen = chooser.chosen();
    }
    if (const auto destination = DestinationOfChosenFolder(chosen)) {
        try {
            window.SetOrvaneDestination(destination->drive, destination->name);
        } catch (const core::Error&) {
            // The restore goes on from the chosen folder; only the remembered destination stays.
        }
    }
    return DriverRestoreSource(chosen);
}

void BackupDriversCard(MainWindow& window) {
    const std::wstring name = ShowDriverNameDialog(window);
    if (name.empty()) return;
    if (!TestOrvaneFolderName(name)) {
        ShowOrvaneMessage(L"Nom de dossier non valide.", L"Nom non valide", MessageIcon::Warning);
        return;
    }
    const DestinationState& state = window.destination;
    const std::wstring pcFolder = core::JoinPath(state.backupRoot, name);
    const std::wstring target = core::JoinPath(pcFolder, L"Drivers");
    if (core::PathExists(target)) {
        ShowOrvaneMessage(L"Ce dossier Drivers existe déjà. Choisis un autre nom pour éviter de remplacer les pilotes "
                          L"précédents.",
                          L"Dossier existant", MessageIcon::Warning);
        return;
    }
    if (core::IsDirectory(pcFolder) && HoldsInfFile(pcFolder) &&
        !AskYesNo(L"Une sauvegarde est déjà présente. Ajouter un sous-dossier Drivers sans supprimer les anciennes "
                  L"données ?"))
        return;
    try {
        core::CreateDirectories(state.backupRoot);
    } catch (const core::Error& error) {
        ShowOrvaneMessage(L"Impossible de créer le dossier de sauvegarde : " + error.message(),
                          L"Disque " + state.backupDrive, MessageIcon::Error);
        return;
    }
    window.jobs().BeginOrvaneJob(core::Mode::Backup, target);
}

void RestoreDriversCard(MainWindow& window) {
    const std::wstring folder = SelectDriverBackup(window);
    if (folder.empty()) return;
    if (!HoldsInfFile(folder)) {
        ShowOrvaneMessage(L"Aucun pilote INF trouvé dans ce dossier.", L"Dossier non valide", MessageIcon::Warning);
        return;
    }
    if (!AskYesNo(L"Réinstaller sur CE PC les pilotes contenus dans :\r\n" + folder +
                      L"\r\n\r\nChoisis une sauvegarde compatible avec cet ordinateur.",
                  L"Confirmer la restauration"))
        return;
    window.jobs().BeginOrvaneJob(core::Mode::Restore, folder);
}

} // namespace orvane::destination
