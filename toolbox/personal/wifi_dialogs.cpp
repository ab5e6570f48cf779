// Show-OrvaneWiFiDialog, Show-OrvaneWifiArchiveReader and New-OrvaneWifiPasswordDialog.
#include "personal/wifi_dialogs.h"

#include <windows.h>
#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <utility>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/text.h"
#include "core/user_places.h"
#include "core/worker.h"
#include "destination/backups.h"
#include "personal/wifi_worker.h"
#include "ui/action_button.h"
#include "ui/pickers.h"
#include "ui/shapes.h"

namespace orvane::personal {

namespace {

using namespace orvane::ui;

// ---- the texts -------------------------------------------------------------------------------

constexpr wchar_t kTitle[] = L"Wi-Fi";
constexpr wchar_t kHeading[] = L"MES RÉSEAUX WI-FI";
constexpr wchar_t kAllProfilesText[] = L"Tous les profils Wi-Fi seront traités, sans sélection individuelle.";
constexpr wchar_t kPasswordLabel[] = L"Mot de passe de l'archive (8 caractères minimum) :";
constexpr wchar_t kKeysNotice[] = L"L'archive contient des clés Wi-Fi : garde son mot de passe en lieu sûr.";
constexpr wchar_t kBackupButton[] = L"SAUVEGARDER TOUS";
constexpr wchar_t kRestoreButton[] = L"RESTAURER TOUS";
constexpr wchar_t kReadLabel[] = L"Consulter, afficher les clés et nettoyer une archive existante :";
constexpr wchar_t kReadButton[] = L"LIRE / MODIFIER UNE SAUVEGARDE WI-FI";
constexpr wchar_t kShortBackupPassword[] = L"Utilise un mot de passe de 8 caractères au minimum.";
constexpr wchar_t kShortRestorePassword[] = L"Renseigne le mot de passe de ton archive.";
constexpr wchar_t kNoArchiveHere[] = L"Pas d'archive Wi-Fi dans ce dossier.";
constexpr wchar_t kNoReadPassword[] = L"Saisis le mot de passe de ton archive.";
constexpr wchar_t kPickerTitle[] = L"Sélectionner une archive Wi-Fi Orvane";
// Label and pattern alternate, each ended by a NUL, and an empty string ends the list. The
// literal's own terminator supplies that last NUL, so the written `\0` after the final pattern
// must stay.
constexpr wchar_t kPickerFilter[] =
    L"Sauvegardes Orvane (*.orvwifi)\0*.orvwifi\0Tous les fichiers (*.*)\0*.*\0";
constexpr wchar_t kDriveMissing[] = L"Disque de sauvegarde indisponible.";

constexpr wchar_t kEditorTitle[] = L"Orvane - Lire et nettoyer mes sauvegardes Wi-Fi";
constexpr wchar_t kEditorHeading[] = L"MES RÉSEAUX WI-FI SAUVEGARDÉS";
constexpr wchar_t kEditorHint[] = L"Coche SUPPRIMER pour retirer un ancien réseau de l'archive uniquement.";
constexpr wchar_t kRevealText[] = L"Afficher les mots de passe Wi-Fi";
constexpr wchar_t kWindowsUntouched[] = L"Aucun réseau ne sera supprimé de Windows.";
constexpr wchar_t kSaveButton[] = L"ENREGISTRER LES SUPPRESSIONS";
constexpr wchar_t kCloseButton[] = L"FERMER";
constexpr wchar_t kBullets[] = L"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
constexpr wchar_t kNoKey[] = L"Non disponible";
constexpr wchar_t kArchiveMissing[] = L"Archive introuvable.";
constexpr wchar_t kNoProfile[] = L"Aucun profil Wi-Fi lisible dans cette archive.";
constexpr wchar_t kReadFailedTitle[] = L"Orvane - Wi-Fi";
constexpr wchar_t kNothingTicked[] = L"Coche les réseaux à retirer de la sauvegarde.";
constexpr wchar_t kEverythingTicked[] =
    L"Impossible de vider complètement l'archive. Conserve au moins un réseau.";
constexpr wchar_t kConfirmTitle[] = L"Confirmer la modification";
constexpr wchar_t kSaveFailedTitle[] = L"Erreur Wi-Fi";
constexpr wchar_t kSavedTitle[] = L"Wi-Fi : terminé";

constexpr wchar_t kPasswordDialogTitle[] = L"Mot de passe Wi-Fi";
constexpr wchar_t kPasswordDialogLabel[] =
    L"Mot de passe pour chiffrer TOUS les réseaux Wi-Fi (8 caractères min.) :";
constexpr wchar_t kValidateButton[] = L"VALIDER";
constexpr wchar_t kCancelButton[] = L"ANNULER";
constexpr wchar_t kPasswordDialogShort[] = L"8 caractères minimum.";

// Counted in UTF-16 units, as the edit box reports them. Backup, restore and the password dialog
// apply it; reading an archive asks only for a password that is not blank.
constexpr size_t kShortestPassword = 8;
constexpr int kHeaderHeight = 32;
constexpr Rgb kHeaderColour = C(29, 57, 94), kSelectedColour = C(39, 79, 122);

std::wstring ConfirmText(size_t count) {
    return L"Retirer " + std::to_wstring(count) +
           L" réseau(x) de cette archive ?\r\n\r\nLes réseaux enregistrés dans Windows ne seront pas "
           L"modifiés.\r\nUne "
           L"copie .bak sera conservée.";
}

std::wstring SavedText(size_t count, const std::wstring& archive) {
    return std::to_wstring(count) +
           L" réseau(x) retiré(s) de la sauvegarde.\r\n\r\nAncienne archive conservée : " + archive + L".bak";
}

// One numbering serves the three dialogs of this file, so the password box has the same id in two
// of them. Starting at 601 keeps the ids clear of IDOK and IDCANCEL.
enum ControlId {
    kComboId = 601,
    kPasswordId,
    kBackupId,
    kRestoreId,
    kReadId,
    kGridId,
    kRevealId,
    kSaveId,
    kCloseId,
    kValidateId,
    kCancelId,
};

// The grid's column headers: 32 pixels high.
LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) noexcept {
    if (message == HDM_LAYOUT) {
        // The default layout runs first because it fills in the position and the remaining
        // rectangle that are corrected below.
        const LRESULT result = ::DefSubclassProc(header, message, wParam, lParam);
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (layout && layout->pwpos && layout->prc) {
            // Both values have to change together: the header's height, and the top of the area
            // left for the rows. With y at 0 the rows start at 32; changing the height alone would
            // leave the header and the first row out of step.
            layout->pwpos->cy = kHeaderHeight;
            layout->prc->top = layout->pwpos->y + kHeaderHeight;
        }
        return result;
    }
    return ::DefSubclassProc(header, message, wParam, lParam);
}

// The header tells the grid, not the dialog, how to draw itself: the grid hands it on.
LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) noexcept {
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // The dialog's answer is returned to the header unchanged, which is how CDRF_SKIPDEFAULT
        // from PaintHeader reaches the control that is drawing. Other notifications stay with the
        // grid, which needs them for its own work on the columns.
        if (header->code == NM_CUSTOMDRAW && header->hwndFrom == ListView_GetHeader(grid))
            return ::SendMessageW(::GetParent(grid), WM_NOTIFY, wParam, lParam);
    }
    return ::DefSubclassProc(grid, message, wParam, lParam);
}

} // namespace

core::SecretText SecretFromEdit(HWND edit) {
    const int length = ::GetWindowTextLengthW(edit);
    // An empty box and a failed length query both give an empty secret, which the callers' length
    // or blank checks then refuse.
    if (length <= 0) return {};
    core::SecretText text(static_cast<size_t>(length));
    // The count given to Windows includes the terminator, so the block must have room for one
    // character beyond its `length` characters.
    const int got = ::GetWindowTextW(edit, text.data(), length + 1);
    // The reported length may exceed what is then copied. With 10 announced and 8 received, an
    // exact block of 8 is returned, so size() counts real characters and the minimum length check
    // cannot be met by padding. A result of 0 gives an empty block.
    if (got != length) {
        core::SecretText exact(static_cast<size_t>(std::max(got, 0)));
        std::copy(text.data(), text.data() + exact.size(), exact.data());
        return exact;
    }
    return text;
}

// ---- the Wi-Fi dialog ------------------------------------------------------------------------

bool WifiDialog::Show(Host& host) {
    CreateSimple(host, kHeading, 435);
    NewText(hwnd(), kAllProfilesText, 24, 70, 480, 33, 9, false, COL_MUTED, kTextWrap);
    combo_ = NewComboBox(hwnd(), 24, 114, 483, 32, 10, false, kComboId);
    // Each entry carries its index in places.items as item data, and Chosen() reads that back
    // instead of relying on the position in the list. A negative result means the entry was not
    // added, so there is nothing to attach. The preselection below does use the position, which
    // matches the index as long as entries are added in order.
    for (size_t i = 0; i < places.items.size(); ++i) {
        const LRESULT item =
            ::SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(places.items[i].text.c_str()));
        if (item >= 0)
            ::SendMessageW(combo_, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
    }
    ::SendMessageW(combo_, CB_SETCURSEL, places.selected, 0);
    NewText(hwnd(), kPasswordLabel, 24, 153, 480, 25, 9, false, COL_MUTED);
    password_ =
        NewEdit(hwnd(), L"", 24, 183, 480, 30, 11, WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, kPasswordId);
    NewText(hwnd(), kKeysNotice, 24, 228, 480, 40, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), kBackupButton, 24, 279, 232, 43, C(23, 110, 203), C(39, 137, 238), kBackupId);
    NewActionButton(hwnd(), kRestoreButton, 273, 279, 232, 43, C(11, 149, 107), C(18, 171, 132), kRestoreId);
    NewText(hwnd(), kReadLabel, 24, 335, 490, 22, 9, false, COL_MUTED);
    NewActionButton(hwnd(), kReadButton, 24, 359, 480, 41, C(91, 53, 215), C(113, 75, 237), kReadId);
    SetInitialFocus(password_);
    // True needs both an OK and a usable result: a job kind for backup or restore, or an archive
    // path for reading. The caller may read the output fields only after true.
    return ShowModal() == IDOK && (kind || !archive.empty());
}

LRESULT WifiDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The handlers close the dialog themselves through EndModal once their checks pass. After a
    // refusal they simply return, so the dialog stays open with what the user has typed and
    // chosen.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kBackupId:
            Backup();
            return 0;
        case kRestoreId:
            Restore();
            return 0;
        case kReadId:
            Read();
            return 0;
        default:
            break;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

// Without a selection, or with item data out of range, the first place is used: CB_GETCURSEL then
// gives -1, which becomes index 0. `places` must hold at least one item, otherwise at() throws;
// BuildWifiPlaces puts in two before anything else. The reference points into `places` and lives
// as long as that list is unchanged.
const WifiPlace& WifiDialog::Chosen() const {
    const LRESULT item = ::SendMessageW(combo_, CB_GETCURSEL, 0, 0);
    const LRESULT index =
        item >= 0 ? ::SendMessageW(combo_, CB_GETITEMDATA, static_cast<WPARAM>(item), 0) : 0;
    return places.items.at(
        index >= 0 && static_cast<size_t>(index) < places.items.size() ? static_cast<size_t>(index) : 0);
}

void WifiDialog::Backup() {
    core::SecretText typed = SecretFromEdit(password_);
    // Seven characters are refused and eight accepted. The output fields are still untouched at
    // this point, so a refusal leaves no half-filled result behind.
    if (typed.size() < kShortestPassword) {
        ShowOrvaneMessage(kShortBackupPassword, kTitle, MessageIcon::Warning);
        return;
    }
    kind = core::Mode::WiFiBackup;
    folder = Chosen().folder;
    makePrivate = Chosen().makePrivate;
    // The secret is moved out last, after the checks, and the fields must be complete before
    // EndModal because Show() and its caller read them once the modal loop ends.
    password = std::move(typed);
    EndModal(IDOK);
}

void WifiDialog::Restore() {
    core::SecretText typed = SecretFromEdit(password_);
    // Backups from this dialog need at least eight characters, so a shorter entry is refused here
    // before the disk is looked at.
    if (typed.size() < kShortestPassword) {
        ShowOrvaneMessage(kShortRestorePassword, kTitle, MessageIcon::Warning);
        return;
    }
    const WifiPlace& place = Chosen();
    // Looked up before the dialog closes, so that the user can pick another place straight away
    // instead of starting a job that has nothing to restore.
    if (!core::PathExists(WifiArchivePath(place.folder))) {
        ShowOrvaneMessage(kNoArchiveHere, kTitle, MessageIcon::Warning);
        return;
    }
    kind = core::Mode::WiFiRestore;
    folder = place.folder;
    makePrivate = place.makePrivate;
    password = std::move(typed);
    EndModal(IDOK);
}

void WifiDialog::Read() {
    core::SecretText typed = SecretFromEdit(password_);
    // No minimum length here: the archive may come from anywhere the picker reaches, and the tag
    // check during decryption decides whether the password fits.
    if (core::IsBlank(typed.view())) {
        ShowOrvaneMessage(kNoReadPassword, kTitle, MessageIcon::Warning);
        return;
    }
    std::wstring chosen = WifiArchivePath(Chosen().folder);
    // The selected place is tried first and the picker appears only when no archive file is there.
    // Cancelling the picker gives an empty path and returns to the open dialog.
    if (!core::IsRegularFile(chosen)) {
        FilePick pick;
        pick.title = kPickerTitle;
        pick.filter = kPickerFilter;
        chosen = PickFileToOpen(hwnd(), pick);
        if (chosen.empty()) return;
    }
    // An empty kind is the signal for reading: Show() then relies on the archive path, and
    // ShowOrvaneWiFiDialog opens the editor instead of starting a job.
    kind.reset();
    archive = std::move(chosen);
    password = std::move(typed);
    EndModal(IDOK);
}

// Runs the dialog, then takes one of two ways. Without a kind the archive goes to the reader with
// the password still in memory. With a kind, the drive is checked, the folder made private if the
// place asks for it, and the password put in a protected file for the worker before the job
// begins.
void ShowOrvaneWiFiDialog(Host& host, const destination::BackupDestination& destination) {
    std::optional<core::Mode> kind;
    std::wstring folder, archive;
    bool makePrivate = false;
    core::SecretText password;
    {
        WifiDialog dialog;
        const destination::DestinationState& state = destination.State();
        dialog.places =
            BuildWifiPlaces(core::UserDesktopFolder(nullptr), state.valid, state.backupRoot, state.pcName,
                            destination::GetOrvaneBackupRoots(state), destination::FolderNamesUnder);
        if (!dialog.Show(host)) return;
        // The results are taken out here because the dialog, its window and its list of places end
        // with this block.
        kind = dialog.kind;
        folder = std::move(dialog.folder);
        makePrivate = dialog.makePrivate;
        archive = std::move(dialog.archive);
        password = std::move(dialog.password);
    } // the Wi-Fi dialog is gone before the editor or the job starts

    if (!kind) {
        ShowOrvaneWifiArchiveReader(host, archive, std::move(password));
        return;
    }
    // Only the root of the path is tested, so a PC folder that does not exist yet passes while an
    // unplugged drive is reported here. This comes before the private folder is prepared, which
    // would otherwise fail with a less clear message.
    if (!core::IsDirectory(core::PathRoot(core::FullPath(folder)))) {
        ShowOrvaneMessage(kDriveMissing, kTitle, MessageIcon::Warning);
        return;
    }
    // Has to come before the job, so the access list is settled before the worker uses the folder.
    // If the folder is refused, nothing is started and no password file is written.
    if (makePrivate) {
        try {
            PrepareWifiPrivatePlace(folder);
        } catch (...) {
            ShowOrvaneMessage(core::CurrentExceptionMessage(), kTitle, MessageIcon::Warning);
            return;
        }
    }
    JobStart start;
    // The shared pointer travels inside JobStart, so the password file object lives as long as
    // someone holds a copy of it and not just until this function returns.
    start.passwordFile = std::make_shared<const core::PasswordFile>(
        core::PasswordFile::Write(core::kWifiDialogKeyPrefix, password.view()));
    password = core::SecretText(); // wiped: from here on only the protected file holds it
    host.BeginOrvaneJob(*kind, folder, start);
}

// ---- the archive editor ----------------------------------------------------------------------

WifiArchiveEditor::WifiArchiveEditor(std::wstring archive, core::SecretText secret, WipedBytes zip,
                                     std::vector<WifiProfileRecord> records)
    : archive_(std::move(archive)), secret_(std::move(secret)), zip_(std::move(zip)),
      records_(std::move(records)) {}

WifiArchiveEditor::~WifiArchiveEditor() {
    // The keys are plain wide strings, which do not clear themselves, unlike the archive bytes in
    // `zip_`. SecureZeroMemory counts bytes, hence the factor: a key of 10 characters is 20 bytes.
    // Unlike an ordinary memset, it is not optimised away just before the strings are freed.
    for (auto& record : records_)
        if (!record.key.empty()) ::SecureZeroMemory(record.key.data(), record.key.size() * sizeof(wchar_t));
}

void WifiArchiveEditor::Show(Host& host) {
    // The list view class must be registered before the grid is created below, or creating that
    // window fails.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    CreateModal(host.DialogOwner(), kEditorTitle, 710, 484, false);
    NewText(hwnd(), kEditorHeading, 22, 15, 540, 32, 14, true, COL_WHITE);
    NewText(hwnd(),
            L"Archive : " + std::wstring(core::LastPathComponent(archive_)) + L"   |   " +
                std::to_wstring(records_.size()) + L" profil(s)",
            22, 53, 668, 21, 9, false, COL_MUTED);
    NewText(hwnd(), kEditorHint, 22, 78, 665, 28, 9, false, COL_MUTED);

    // Column 0 holds the tick box, 1 the name, 2 the security and 3 the password. FillPasswords
    // writes to column 3 by number, so a new or moved column has to be followed there. The widths
    // add up to 666 in a grid 670 wide.
    grid_ = NewCheckedReportList(
        hwnd(), 20, 111, 670, 265, 9, LVS_SINGLESEL, kGridId,
        {{L"Supprimer", 86}, {L"Réseau Wi-Fi", 195}, {L"Sécurité", 140}, {L"Mot de passe", 245}});
    // Created before the header is first painted, since PaintHeader fills its background with this
    // brush.
    headerBrush_.reset(::CreateSolidBrush(kHeaderColour.ref()));
    ::SetWindowSubclass(grid_, GridProc, 0, 0);
    ::SetWindowSubclass(ListView_GetHeader(grid_), HeaderProc, 0, 0);
    // Row n shows records_[n]. FillPasswords and Save depend on that match, so the grid must not
    // be sorted or lose rows unless `records_` changes with it.
    for (size_t row = 0; row < records_.size(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(L"");
        const int index = ListView_InsertItem(grid_, &item);
        ListView_SetItemText(grid_, index, 1, const_cast<wchar_t*>(records_[row].name.c_str()));
        ListView_SetItemText(grid_, index, 2, const_cast<wchar_t*>(records_[row].security.c_str()));
    }
    // The box must exist before FillPasswords, which reads its state. It starts unticked, so the
    // keys are masked when the window opens.
    reveal_ = NewCheckBox(hwnd(), kRevealText, 23, 384, 305, 28, 9, COL_WHITE, kRevealId, false);
    FillPasswords();
    NewText(hwnd(), kWindowsUntouched, 23, 411, 661, 18, 8, false, COL_MUTED);
    NewActionButton(hwnd(), kSaveButton, 20, 438, 423, 39, C(10, 137, 102), C(17, 169, 127), kSaveId);
    NewActionButton(hwnd(), kCloseButton, 459, 438, 232, 39, C(56, 69, 102), C(76, 94, 129), kCloseId);
    SetInitialFocus(grid_);
    ShowModal();
}

void WifiArchiveEditor::FillPasswords() {
    const bool shown = ::SendMessageW(reveal_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (size_t row = 0; row < records_.size(); ++row) {
        const std::wstring& key = records_[row].key;
        // A missing key is named as such whether or not the box is ticked. Otherwise the mask has
        // a fixed eight bullets: keys of 8 and of 20 characters look the same, so their length is
        // not given away.
        const wchar_t* text = key.empty() ? kNoKey : shown ? key.c_str() : kBullets;
        ListView_SetItemText(grid_, static_cast<int>(row), 3, const_cast<wchar_t*>(text));
    }
}

// Column headers in the grid's colours: (29, 57, 94) behind white text.
LRESULT WifiArchiveEditor::PaintHeader(NMCUSTOMDRAW& draw) {
    // Drawing comes in stages. The first answer asks to be called for each column header, the item
    // stage below does the painting, and other stages are left to the control.
    if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    ::FillRect(draw.hdc, &draw.rc, headerBrush_.get());
    // The buffer starts as zeros and 63 of its 64 characters are offered, so the text stays
    // terminated even when a title is cut or the request fails.
    wchar_t text[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 63;
    ::SendMessageW(draw.hdr.hwndFrom, HDM_GETITEMW, draw.dwItemSpec, reinterpret_cast<LPARAM>(&item));
    // A copy is indented, so the text keeps 6 pixels from the edge while the fill above covers the
    // whole cell.
    RECT area = draw.rc;
    area.left += 6;
    ::SetBkMode(draw.hdc, TRANSPARENT);
    ::SetTextColor(draw.hdc, COL_WHITE.ref());
    const SelectedObject font(draw.hdc, ThemeFont(L"Segoe UI", 9, true));
    ::DrawTextW(draw.hdc, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    // Without this answer the header would draw its standard look over what was just painted.
    return CDRF_SKIPDEFAULT;
}

// The selected row in (39, 79, 122) behind white text.
LRESULT WifiArchiveEditor::PaintRow(NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const int row = static_cast<int>(draw.nmcd.dwItemSpec);
    // Asked of the grid itself rather than taken from the draw structure, whose selection and
    // focus bits are cleared below.
    const bool selected = ListView_GetItemState(grid_, row, LVIS_SELECTED) != 0;
    draw.clrText = COL_WHITE.ref();
    draw.clrTextBk = (selected ? kSelectedColour : COL_PANEL).ref();
    // With these bits left set, the list view would use the system's highlight colours and a focus
    // rectangle in place of the two colours chosen above. CDRF_NEWFONT then tells it to use the
    // changed structure.
    draw.nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
    return CDRF_NEWFONT;
}

LRESULT WifiArchiveEditor::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Notifications can arrive while the grid is still being created, before `grid_` is assigned;
    // they go to the base class. Header drawing reaches this point because GridProc forwards it,
    // row drawing comes directly from the grid.
    if (message == WM_NOTIFY && grid_) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == NM_CUSTOMDRAW && header->hwndFrom == ListView_GetHeader(grid_))
            return PaintHeader(*reinterpret_cast<NMCUSTOMDRAW*>(lParam));
        if (header->code == NM_CUSTOMDRAW && header->hwndFrom == grid_)
            return PaintRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kRevealId:
            FillPasswords();
            return 0;
        case kSaveId:
            Save();
            return 0;
        case kCloseId:
            EndModal(IDCANCEL);
            return 0;
        default:
            break;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

// Collects the archive entries of the ticked rows, refuses an empty or complete selection, asks
// for confirmation and then has the archive rewritten from the decrypted copy in memory. On a
// refusal, a no or an error, the editor stays open with its ticks.
void WifiArchiveEditor::Save() {
    std::vector<std::wstring> ticked;
    for (size_t row = 0; row < records_.size(); ++row)
        if (ListView_GetCheckState(grid_, static_cast<int>(row))) ticked.push_back(records_[row].file);
    if (ticked.empty()) {
        ShowOrvaneMessage(kNothingTicked, kTitle, MessageIcon::Information);
        return;
    }
    // At least one network has to remain: with 5 profiles, 4 ticks go on to the question and 5
    // stop here.
    if (ticked.size() == records_.size()) {
        ShowOrvaneMessage(kEverythingTicked, kTitle, MessageIcon::Warning);
        return;
    }
    if (!AskYesNo(ConfirmText(ticked.size()), kConfirmTitle)) return;
    try {
        // The last argument is the number of profiles that should remain: 5 records with 2 ticked
        // give 3.
        SaveWifiArchiveRemovals(archive_, zip_.view(), secret_.view(), ticked,
                                records_.size() - ticked.size());
    } catch (...) {
        ShowOrvaneMessage(L"Modification impossible : " + core::CurrentExceptionMessage(), kSaveFailedTitle,
                          MessageIcon::Error);
        return;
    }
    ShowOrvaneMessage(SavedText(ticked.size(), archive_), kSavedTitle, MessageIcon::Information);
    // The editor closes after a successful save because `zip_` and `records_` still describe the
    // archive before the removal. A second save from them would start from the old content and
    // bring the removed networks back.
    EndModal(IDOK);
}

// Decrypts and parses before any window is created, so a missing file, a wrong password, a damaged
// archive or one without profiles ends in a message and no editor.
void ShowOrvaneWifiArchiveReader(Host& host, const std::wstring& archive, core::SecretText secret) {
    if (!core::IsRegularFile(archive)) {
        ShowOrvaneMessage(kArchiveMissing, kTitle, MessageIcon::Warning);
        return;
    }
    WipedBytes zip;
    std::vector<WifiProfileRecord> records;
    try {
        // The tag is checked inside this call, so the ZIP reader below gets bytes only when the
        // password matched and the archive was intact.
        zip = UnprotectOrvaneWifiMemory(archive, secret.view());
        records = ReadOrvaneWifiZipEntries(zip.view());
    } catch (...) {
        ShowOrvaneMessage(L"Lecture impossible : " + core::CurrentExceptionMessage(), kReadFailedTitle,
                          MessageIcon::Error);
        return;
    }
    if (records.empty()) {
        ShowOrvaneMessage(kNoProfile, kTitle, MessageIcon::Warning);
        return;
    }
    // The editor takes over the password, the plain archive and the records. Its destructor clears
    // the keys once Show returns, which is after the modal window has closed.
    WifiArchiveEditor editor(archive, std::move(secret), std::move(zip), std::move(records));
    editor.Show(host);
}

// ---- the password dialog ---------------------------------------------------------------------

namespace {

// `password` is filled only when an entry of sufficient length is confirmed, so cancelling or
// closing the window leaves it empty.
class WifiPasswordDialog : public Dialog {
public:
    core::SecretText password;

    void Show(HWND owner) {
        CreateModal(owner, kPasswordDialogTitle, 470, 195, false);
        NewText(hwnd(), kPasswordDialogLabel, 17, 20, 437, 50, 10, false, COL_WHITE, kTextWrap);
        edit_ =
            NewEdit(hwnd(), L"", 20, 83, 430, 26, 9, WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, kPasswordId);
        NewActionButton(hwnd(), kValidateButton, 20, 128, 260, 42, C(30, 110, 190), C(48, 141, 216),
                        kValidateId);
        NewActionButton(hwnd(), kCancelButton, 288, 128, 164, 42, C(70, 78, 94), C(91, 103, 124), kCancelId);
        SetInitialFocus(edit_);
        ShowModal();
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == kValidateId) {
                core::SecretText typed = SecretFromEdit(edit_);
                if (typed.size() < kShortestPassword) {
                    ShowOrvaneMessage(kPasswordDialogShort, kTitle, MessageIcon::Warning);
                    // The message counts as handled, but without EndModal the dialog stays open
                    // for another try.
                    return 0;
                }
                password = std::move(typed);
                EndModal(IDOK);
                return 0;
            }
            if (LOWORD(wParam) == kCancelId) {
                EndModal(IDCANCEL);
                return 0;
            }
        }
        // The system's default colours for the password box, not the theme's.
        if (message == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(lParam) == edit_)
            return ::DefWindowProcW(hwnd(), message, wParam, lParam);
        return Dialog::OnMessage(message, wParam, lParam);
    }

private:
    HWND edit_ = nullptr;
};

} // namespace

core::SecretText NewOrvaneWifiPasswordDialog(HWND owner) {
    WifiPasswordDialog dialog;
    dialog.Show(owner);
    // A member is not moved implicitly on return, hence the std::move. Callers can take an empty
    // result as cancelled, because a confirmed password has at least eight characters.
    return std::move(dialog.password);
}

} // namespace orvane::personal
