// Show-OrvaneBilan (card 03): the dialog, its security notes and the preparation of the sequence.
#include "diagnostics/bilan_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/secret.h"
#include "core/password_file.h"
#include "core/worker.h"
#include "diagnostics/bilan_pdf.h"
#include "personal/wifi_dialogs.h"
#include "ui/action_button.h"
#include "ui/pickers.h"

namespace orvane::diagnostics {

namespace {

using namespace orvane::ui;

// OnMessage's WM_COMMAND switch acts on the button identifiers. The list and the verify box have
// no case there: the list is served through WM_NOTIFY, and the box is only read when
// PrepareSequence runs.
enum ControlId {
    kListId = 601,
    kToggleId,
    kVerifyId,
    kControlsId,
    kPdfId,
    kRefreshId,
    kLaunchId,
    kCompleteId,
};

constexpr int kClientWidth = 648, kClientHeight = 676;
// These limits go into WM_GETMINMAXINFO and so measure the whole window, frame included, while the
// pair above measures the client area. Being smaller than the content, they let the window shrink
// until scrolling is needed.
constexpr int kMinimumWidth = 615, kMinimumHeight = 570;

constexpr Rgb kVerifiedColour = C(103, 232, 162);
constexpr Rgb kUnverifiedColour = C(255, 190, 103);

// The written \0 at the end and the literal's own terminator together form the double null that
// closes a file dialog's filter list.
constexpr wchar_t kPdfFilter[] = L"Documents PDF (*.pdf)\0*.pdf\0";

std::wstring ListText(HWND list, int row, int column) {
    // The control writes at most 511 characters and a terminator, so a longer cell is cut. The
    // resize then drops the unused tail, which would otherwise stay in the string as null
    // characters.
    std::wstring text(512, L'\0');
    ListView_GetItemText(list, row, column, text.data(), static_cast<int>(text.size()));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

// Posted by the security notes' reading when it has ended.

// The top-level windows of this thread that the window owns and that show (a dialog or a
// question it opened).
std::vector<HWND> OwnedWindows(HWND owner) {
    // The enumeration callback must be a plain function and cannot capture, so the owner and the
    // results travel through its LPARAM as a pointer to this local. That is valid because
    // EnumThreadWindows returns only after the last callback.
    struct Search {
        HWND owner;
        std::vector<HWND> found;
    } search{owner, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (::GetWindow(window, GW_OWNER) == s->owner && ::IsWindowVisible(window))
                s->found.push_back(window);
            // TRUE keeps the enumeration going, so that several owned windows can be collected.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// pcFolder must be set before this call: the destination line and Fill both read it. The caller
// looks at `sequence` once this returns.
void BilanDialog::Show(Host& host) {
    host_ = &host;
    scrolled_.SetContent(kClientWidth, kClientHeight);
    CreateModal(host.DialogOwner(), kBilanDialogTitle, kClientWidth, kClientHeight, true);
    if (host.Logo()) AddPicture(397, 12, 110, 43, host.Logo(), COL_BG);
    // The heading's box reaches under the logo: it paints around it, never over it.
    const HWND heading = NewText(hwnd(), L"BILAN & SAUVEGARDES", 18, 12, 430, 34, 16, true, COL_WHITE);
    ::SetWindowLongPtrW(heading, GWL_STYLE, ::GetWindowLongPtrW(heading, GWL_STYLE) | WS_CLIPSIBLINGS);
    NewText(hwnd(), L"Destination : " + pcFolder, 20, 52, 610, 29, 9, false, C(85, 215, 172), kTextEllipsis);
    NewText(hwnd(), L"Coche ce que tu souhaites sauvegarder :", 20, 83, 450, 30, 9, false, COL_MUTED);
    toggle_ = NewActionButton(hwnd(), kUncheckAllText, 474, 82, 151, 30, C(69, 80, 101), C(91, 108, 134),
                              kToggleId);

    list_ = NewCheckedReportList(hwnd(), 19, 116, 604, 319, 10, 0, kListId,
                                 {{L"Élément", 268}, {L"Statut de la sauvegarde", 318}});

    verify_ = NewCheckBox(hwnd(), L"Vérifier les copies de fichiers après sauvegarde (SHA256)", 23, 449, 593,
                          23, 10, COL_WHITE, kVerifyId, true);
    security_ = NewText(hwnd(), kSecurityHint, 20, 478, 608, 44, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), L"CONTRÔLES", 18, 526, 197, 39, C(35, 93, 154), C(56, 121, 180), kControlsId);
    NewActionButton(hwnd(), L"ENREGISTRER PDF", 225, 526, 196, 39, C(92, 60, 192), C(112, 76, 222), kPdfId);
    NewActionButton(hwnd(), L"ACTUALISER", 431, 526, 193, 39, C(70, 78, 94), C(91, 103, 124), kRefreshId);
    NewActionButton(hwnd(), L"SAUVEGARDER LES CASES COCHÉES", 18, 581, 388, 55, C(20, 135, 107),
                    C(24, 163, 125), kLaunchId);
    NewActionButton(hwnd(), L"COMPLÉTER", 415, 581, 209, 55, C(211, 108, 8), C(232, 130, 18), kCompleteId);

    // Automatic scrolling: the bars exist from the start and show once the client area is
    // smaller than the content.
    scrolled_.Attach(hwnd(), kClientWidth, kClientHeight);
    // The rows need list_ to exist, so filling comes after the controls are made and before the
    // modal loop starts.
    Fill();
    SetInitialFocus(list_);
    ShowModal();
}

// Rebuilds items_ and the list together, in the same order, so that a row number is also an index
// into items_. PrepareSequence and PaintRow rely on that match. Ticks set by hand are lost.
void BilanDialog::Fill() {
    items_ = GetOrvaneBilanItems(pcFolder);
    ListView_DeleteAllItems(list_);
    for (size_t row = 0; row < items_.size(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(items_[row].label.c_str());
        // PaintRow gets this value back as lItemlParam and uses it to find the item.
        item.lParam = static_cast<LPARAM>(row);
        const int index = ListView_InsertItem(list_, &item);
        ListView_SetItemText(list_, index, 1, const_cast<wchar_t*>(items_[row].state.c_str()));
        // Only missing items start ticked: with 11 items of which 3 are present, 8 are ticked. An
        // item present with an incomplete or unverified state starts unticked.
        ListView_SetCheckState(list_, index, !items_[row].present);
    }
}

void BilanDialog::Toggle() {
    // The button's caption is the only record of what the next click does, so whatever resets the
    // ticks must reset the caption too, as the refresh command does.
    const bool checkAll = WindowText(toggle_) == kCheckAllText;
    for (int row = 0; row < ListView_GetItemCount(list_); ++row)
        ListView_SetCheckState(list_, row, checkAll);
    ::SetWindowTextW(toggle_, checkAll ? kUncheckAllText : kCheckAllText);
    ::InvalidateRect(toggle_, nullptr, TRUE);
}

void BilanDialog::ReadControls() {
    if (notes_.Running()) return; // the notes being read are shown when they arrive
    ::SetWindowTextW(security_, kSecurityReading);
    ::UpdateWindow(security_);
    ReadNotes(NotesFor::Controls);
}

void BilanDialog::ExportPdf() {
    // A reading under way may be for a PDF and will use pdfPath_ and pdfRows_ when it ends, so a
    // second export must not overwrite them.
    if (notes_.Running()) return;
    // This covers the file picker and the start of the reading only. A failure of the reading
    // itself reaches the error callback in ReadNotes, and a failure to write is caught in SavePdf.
    try {
        const std::wstring path = PickFileToSave(
            hwnd(), FilePick{nullptr, kPdfFilter, L"Bilan_Orvane_" + pcName + L".pdf", L"pdf"});
        // With no path chosen, the export ends silently and the previous path and rows are left
        // alone.
        if (path.empty()) return;
        pdfPath_ = path;
        // The rows as the list shows them now; the notes are read anew.
        pdfRows_.clear();
        // Copying the texts now fixes the report's rows: a refresh while the notes are being read
        // does not alter them. Key and flags are left blank, so only the two displayed columns
        // carry information.
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            pdfRows_.push_back(
                BilanItem{L"", ListText(list_, row, 0), ListText(list_, row, 1), false, false});
        ReadNotes(NotesFor::Pdf);
    } catch (...) {
        ShowOrvaneMessage(L"PDF : " + core::CurrentExceptionMessage(), L"Erreur", MessageIcon::Error);
    }
}

// The notes are read off the window's thread (management queries and reagentc.exe can take
// seconds) and shown or saved when they arrive; a dialog that goes first abandons the reading
// (WM_DESTROY), so that no answer finds it gone.
void BilanDialog::ReadNotes(NotesFor purpose) {
    notes_.Start<std::vector<std::wstring>>(
        [readings = readings] { return GetOrvaneSecurityNotes(*readings); },
        [this, purpose](std::vector<std::wstring> notes) {
            if (purpose == NotesFor::Pdf)
                SavePdf(notes);
            else
                ShowNotes(notes);
        },
        [this, purpose](const std::wstring& error) {
            // ExportPdf has already returned by now, so the purpose captured at the start decides
            // how the failure is announced.
            if (purpose == NotesFor::Pdf)
                ShowOrvaneMessage(L"PDF : " + error, L"Erreur", MessageIcon::Error);
            else
                ShowOrvaneMessage(error, kSecurityTitle, MessageIcon::Error);
            ::SetWindowTextW(security_, kSecurityHint);
        },
        hwnd());
}

// Expects at least one note, since the first one also becomes the status line under the list.
void BilanDialog::ShowNotes(const std::vector<std::wstring>& notes) {
    std::wstring text;
    // The line break goes before each note but the first, so notes A and B give "A\r\nB" with no
    // trailing break.
    for (size_t i = 0; i < notes.size(); ++i)
        text += (i ? L"\r\n" : L"") + notes[i];
    ShowOrvaneMessage(text, kSecurityTitle, MessageIcon::Information);
    ::SetWindowTextW(security_, (L"Contrôles terminés : " + notes.front()).c_str());
}

void BilanDialog::SavePdf(const std::vector<std::wstring>& notes) {
    // This runs from the reading's callback, outside ExportPdf's try block, so errors in building
    // or writing the report have to be reported here.
    try {
        SaveOrvaneBilanPDF(pdfPath_, DialogBilanRows(pcFolder, pdfRows_, notes));
        ShowOrvaneMessage(L"Rapport enregistré : " + pdfPath_, L"Bilan PDF", MessageIcon::Information);
    } catch (...) {
        ShowOrvaneMessage(L"PDF : " + core::CurrentExceptionMessage(), L"Erreur", MessageIcon::Error);
    }
}

// One preparation at a time: a click that reaches the dialog while its own preparation waits
// on a question is dropped.
void BilanDialog::Prepare(bool complete) {
    if (preparing_) return;
    preparing_ = true;
    try {
        PrepareSequence(complete);
    } catch (...) {
        // Without this reset an exception would leave the flag set, and later clicks on either
        // launch button would be ignored.
        preparing_ = false;
        throw;
    }
    preparing_ = false;
}

// Closing the dialog during a preparation cancels it: the password dialog it waits on is
// closed too (a question box cannot be: the preparation stops once it is answered).
void BilanDialog::CloseDuringPreparation() {
    // PrepareSequence tests this flag after its password dialog and after its confirmation, which
    // is how the waiting call learns that it must stop.
    closing_ = true;
    // The closing messages are posted, not sent, so this returns at once and the owned windows
    // handle them in their own message loop.
    for (const HWND owned : OwnedWindows(hwnd()))
        ::PostMessageW(owned, WM_CLOSE, 0, 0);
}

void BilanDialog::PrepareSequence(bool complete) {
    // Completing replaces the user's ticks with those derived from each row's state text. From
    // there on both buttons follow the same path.
    if (complete)
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            ListView_SetCheckState(list_, row, CompleteTicks(items_[row].state));

    std::vector<std::wstring> chosen;
    for (int row = 0; row < ListView_GetItemCount(list_); ++row)
        if (ListView_GetCheckState(list_, row)) chosen.push_back(items_[row].key);
    if (chosen.empty()) {
        ShowOrvaneMessage(kNothingTicked, kBilanTitle, MessageIcon::Warning);
        return;
    }
    // Refused before a password or a confirmation is asked for.
    if (host_->JobActive()) {
        ShowOrvaneMessage(kJobAlreadyRunning, kBilanTitle, MessageIcon::Warning);
        return;
    }

    const bool verify = ::SendMessageW(verify_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const SequencePlan plan =
        PlanSequence(chosen, pcFolder, core::IsDirectory(DriversFolder(pcFolder)), verify);
    // Skipping the drivers does not stop the preparation. If nothing else is left to do, the test
    // for an empty task list below ends it.
    if (plan.driversSkipped) ShowOrvaneMessage(kDriversExist, kDriversExistTitle, MessageIcon::Information);

    // The password file goes with its owner on every way out of here but a confirmed start.
    std::shared_ptr<const core::PasswordFile> passwordFile;
    if (plan.wifiChosen) {
        // Owned by this dialog, which it disables while it shows.
        core::SecretText password = personal::NewOrvaneWifiPasswordDialog(hwnd());
        // The dialog may have been closed while the password was being typed, so the flag is
        // tested as well as the text. No password file has been written at this point.
        if (password.empty() || closing_) return;
        passwordFile = std::make_shared<const core::PasswordFile>(
            core::PasswordFile::Write(core::kSequenceKeyPrefix, password.view()));
    }
    if (plan.tasks.empty()) {
        ShowOrvaneMessage(kNothingToSave, kBilanTitle, MessageIcon::Information);
        return;
    }
    // closing_ is read after the question returns, so a Yes given once the dialog was closed
    // starts nothing.
    if (!AskYesNo(ConfirmSequenceText(plan.tasks.size(), pcFolder), kConfirmTitle) || closing_) return;
    // The folder is created only after the confirmation. If this throws, no sequence has been made
    // and the dialog stays open.
    core::CreateDirectories(pcFolder);
    sequence = std::make_unique<BackupSequence>(*host_, *destination, plan.tasks, pcFolder, chosen,
                                                std::move(passwordFile));
    // The sequence is stored before the dialog ends because ShowOrvaneBilan takes it as soon as
    // Show returns.
    EndModal(IDOK);
}

LRESULT BilanDialog::PaintRow(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Without this answer the control would not send the per-row stage handled below.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const size_t row = static_cast<size_t>(draw.nmcd.lItemlParam);
        if (row < items_.size()) {
            const BilanItem& item = items_[row];
            // Verified is tested first because a verified item is also present and would otherwise
            // get the unverified colour.
            draw.clrText = (item.verified  ? kVerifiedColour
                            : item.present ? kUnverifiedColour
                                           : COL_WHITE)
                               .ref();
        }
        draw.clrTextBk = COL_PANEL.ref();
        // Tells the control that the colours in the structure were changed and must be used for
        // this row.
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

LRESULT BilanDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Scrolling sees each message first, and one it handles goes no further.
    if (scrolled_.OnMessage(hwnd(), message, wParam)) return 0;
    switch (message) {
    case WM_CLOSE:
        if (preparing_) CloseDuringPreparation();
        break; // the dialog ends
    case WM_DESTROY:
        notes_.Abandon(); // a reading still going answers no one
        break;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{kMinimumWidth, kMinimumHeight};
        return 0;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // lParam may be read as a list view structure only once both the sender and the code
        // match, since its real type depends on them.
        if (header->hwndFrom == list_ && header->code == NM_CUSTOMDRAW)
            return PaintRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        break;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) break;
        switch (LOWORD(wParam)) {
        case kToggleId:
            Toggle();
            return 0;
        case kRefreshId:
            // Fill restores the default ticks, so the toggle goes back to its initial caption with
            // them.
            Fill();
            ::SetWindowTextW(toggle_, kUncheckAllText);
            ::InvalidateRect(toggle_, nullptr, TRUE);
            return 0;
        case kControlsId:
            ReadControls();
            return 0;
        case kPdfId:
            ExportPdf();
            return 0;
        case kLaunchId:
            Prepare(false);
            return 0;
        case kCompleteId:
            Prepare(true);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    // Closing and destruction arrive here too after their own step above, so the base class still
    // does its part.
    return Dialog::OnMessage(message, wParam, lParam);
}

void ShowOrvaneBilan(Host& host, destination::BackupDestination& destination) {
    // The PC folder and name read below come from the destination's state, so the destination has
    // to be settled first.
    if (!destination.EnsureOrvaneDestination(host)) return;
    // Declared outside the block so that it survives the dialog, whose destructor runs at the
    // closing brace.
    std::unique_ptr<BackupSequence> sequence;
    {
        BilanDialog dialog;
        dialog.pcFolder = destination.State().PcFolder();
        dialog.pcName = destination.State().pcName;
        dialog.destination = &destination;
        dialog.readings = NativeSecurityReadings();
        dialog.Show(host);
        sequence = std::move(dialog.sequence);
    } // the dialog is gone before the first job starts
    // Null when the dialog ended without a confirmed sequence, in which case nothing starts.
    if (sequence) host.BeginSequence(std::move(sequence));
}

} // namespace orvane::diagnostics
