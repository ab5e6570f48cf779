// Show-OrvaneBrowserDialog (card 11).
#include "personal/browser_dialog.h"

#include <utility>

#include "destination/catalogue.h"
#include "ui/action_button.h"

namespace orvane::personal {

namespace {

using namespace orvane::ui;

// The boxes take the ids 510, 511 and 512, clear of the two buttons at 501 and 502.
enum ControlId { kSaveId = 501, kRestoreId, kBoxBaseId = 510 };

// The three boxes: the browser, its x position.
constexpr std::pair<std::wstring_view, int> kBrowserBoxes[] = {
    {destination::CatalogueEntry(L"Chrome").key, 23},
    {destination::CatalogueEntry(L"Edge").key, 190},
    {destination::CatalogueEntry(L"Brave").key, 356}};

} // namespace

std::wstring BrowserDestinationText(const std::wstring& pcFolder) {
    return L"Destination : " + pcFolder;
}

// The index ties each tick to its entry in kBrowserBoxes. A comma goes before every name but the
// first: with the first and third ticked, the text is "Chrome" after one step and "Chrome,Brave"
// at the end.
std::wstring BrowserSelectionOf(const std::array<bool, 3>& ticked) {
    std::wstring selection;
    for (size_t i = 0; i < ticked.size(); ++i)
        if (ticked[i]) selection += (selection.empty() ? L"" : L",") + std::wstring(kBrowserBoxes[i].first);
    return selection;
}

// The destination text is built from pcFolder here, so the caller must set it before this call.
bool BrowserDialog::Show(Host& host) {
    CreateHeaded(host, kBrowserDialogTitle, 530, 347, {kBrowserHeading, 22, 15, 360, 35, 16});
    NewText(hwnd(), kBrowserIntro, 24, 57, 473, 27, 10, false, COL_MUTED);
    for (size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i] = NewCheckBox(hwnd(), kBrowserBoxes[i].first, kBrowserBoxes[i].second, 104, 157, 28,
                                SystemDialogFont(), COL_WHITE, kBoxBaseId + static_cast<int>(i), true);
    NewText(hwnd(), BrowserDestinationText(pcFolder), 23, 157, 483, 42, 9, false, COL_MUTED, kTextWrap);
    NewText(hwnd(), kBrowserNote, 23, 205, 483, 51, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), kBrowserSaveButton, 23, 279, 235, 44, C(92, 60, 192), C(112, 76, 222), kSaveId);
    NewActionButton(hwnd(), kBrowserRestoreButton, 270, 279, 235, 44, C(11, 149, 107), C(18, 171, 132),
                    kRestoreId);
    SetInitialFocus(boxes_[0]);
    // Both parts are needed: the caller dereferences the request, which Choose fills only for an
    // accepted choice.
    return ShowModal() == IDOK && request;
}

// Both buttons share Choose and differ only in the mode they pass. Clicks on the boxes need no
// action here, as their state is read when a button is pressed.
LRESULT BrowserDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kSaveId:
            Choose(core::Mode::BrowserBackup);
            return 0;
        case kRestoreId:
            Choose(core::Mode::BrowserRestore);
            return 0;
        default:
            break;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

// SAUVEGARDER and RESTAURER: a refused choice keeps the dialog open as the user left it.
void BrowserDialog::Choose(core::Mode kind) {
    std::array<bool, 3> ticked{};
    for (size_t i = 0; i < boxes_.size(); ++i)
        ticked[i] = ::SendMessageW(boxes_[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::wstring selection = BrowserSelectionOf(ticked);
    // An empty selection can only mean that no box is ticked. It is stopped here because
    // ChosenBrowsers throws when it finds no browser.
    if (selection.empty()) {
        ShowOrvaneMessage(kNoBrowserTickedText, kNoBrowserTickedTitle, MessageIcon::Warning);
        return;
    }
    // Only a restore asks first, since it replaces the current favourites; a backup goes straight
    // on. A No leaves the dialog open with its ticks.
    if (kind == core::Mode::BrowserRestore && !AskYesNo(kBrowserRestoreQuestion, kBrowserRestoreTitle))
        return;
    // Set before EndModal, since Show looks at the request once the modal loop has ended.
    request = Request{kind, selection};
    EndModal(IDOK);
}

void ShowOrvaneBrowserDialog(Host& host, destination::BackupDestination& destination) {
    if (!destination.EnsureOrvaneDestination(host)) return;
    // Read only after the destination has been ensured, as that step may set it. The same string
    // is shown in the dialog and given to the job, so the job works on the folder the user saw.
    const std::wstring pcFolder = destination.State().PcFolder();

    BrowserDialog::Request request;
    {
        BrowserDialog dialog;
        dialog.pcFolder = pcFolder;
        if (!dialog.Show(host)) return;
        // Moved out before the dialog is destroyed at the end of this block.
        request = std::move(*dialog.request);
    } // the dialog is gone before the job starts

    JobStart start;
    start.selections.browserSelections = request.selection;
    // Backup and restore carry their selection in the same field; the mode alone tells the job
    // which way to copy.
    host.BeginOrvaneJob(request.kind, pcFolder, start);
}

} // namespace orvane::personal
