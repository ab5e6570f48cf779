/*
 * Shows a BitLocker result record as a five-column list in a modal dialog. The record is turned
 * into rows first, then the window, the list, its columns and cells and the buttons are made, and
 * the modal loop starts last. Button clicks come back through OnMessage, which opens the Control
 * Panel page or ends the loop; other messages go to the base dialog.
 */
#include "maintenance/bitlocker_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "core/error.h"
#include "core/worker.h"
#include "maintenance/bitlocker_status.h"
#include "maintenance/maintenance_cards.h"
#include "ui/action_button.h"

namespace orvane::maintenance {

using namespace orvane::ui;

namespace {

// The values run on from 701, so the settings button is 702 and the close button 703. OnMessage
// tells the buttons apart by them.
enum BitLockerControlId { kListId = 701, kSettingsId, kCloseId };

// The index serves both as the insert position and as the subitem number, so SetCell's column
// numbers match the order in which the columns were added.
void AddColumn(HWND list, int index, const wchar_t* title, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(title);
    column.cx = width;
    column.iSubItem = index;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

// Column 0 inserts the row itself and the other columns set text in a row that exists, so column 0
// must be set first for each row, and the rows must be added in ascending order. The const_cast is
// there because LVITEMW also serves for reading text back; these two messages just read it.
void SetCell(HWND list, int row, int column, const std::wstring& text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    if (column == 0)
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    else
        ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

} // namespace

// The record member must be set before this call. Nothing after the rows are built reads the
// record again.
void BitLockerDialog::Show(Host& host) {
    // The rows first: a record that cannot be shown fails before any window appears.
    const std::vector<BitLockerRow> rows = BitLockerRows(record);
    CreateSimple(host, L"ÉTAT BITLOCKER", 390);
    NewText(hwnd(), L"Informations en lecture seule. Aucune clé n'est affichée ni enregistrée.", 19, 58, 499,
            38, 9, false, COL_MUTED, kTextWrap);
    // For a child window the menu argument carries the control identifier.
    const HWND list = ::CreateWindowExW(
        0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 18,
        102, 500, 172, hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
        ::GetModuleHandleW(nullptr), nullptr);
    if (!list) throw core::SystemError(::GetLastError());
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 8.2f, false)), FALSE);
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                   LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    ::SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(COL_PANEL.ref()));
    ::SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(COL_PANEL.ref()));
    ::SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(COL_WHITE.ref()));
    // The widths add up to 491 of the list's 500, which leaves the five columns visible without
    // sideways scrolling as long as no vertical scroll bar takes up room.
    AddColumn(list, 0, L"Disque", 64);
    AddColumn(list, 1, L"Chiffrement", 148);
    AddColumn(list, 2, L"Protection", 94);
    AddColumn(list, 3, L"Verrouillage", 94);
    AddColumn(list, 4, L"Récup.", 91);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const BitLockerRow& row = rows[static_cast<size_t>(i)];
        SetCell(list, i, 0, row.drive);
        SetCell(list, i, 1, row.encryption);
        SetCell(list, i, 2, row.protection);
        SetCell(list, i, 3, row.lock);
        SetCell(list, i, 4, row.recovery);
    }
    NewText(hwnd(),
            L"Un disque chiffré peut être déverrouillé pendant ta session. Un protecteur de récupération "
            L"présent ne "
            L"prouve pas que la clé est sauvegardée ailleurs.",
            19, 280, 497, 45, 8.2f, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), L"PARAMÈTRES BITLOCKER", 19, 334, 244, 38, C(22, 110, 207), C(44, 137, 232),
                    kSettingsId);
    NewActionButton(hwnd(), L"FERMER", 276, 334, 241, 38, C(68, 80, 105), C(91, 105, 129), kCloseId);
    SetInitialFocus(list);
    ShowModal();
}

// A handled click returns 0 and does not reach the base class. Opening the settings leaves the
// dialog up; the close button ends it with IDOK.
LRESULT BitLockerDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == kSettingsId) {
            OpenSettings();
            return 0;
        }
        if (LOWORD(wParam) == kCloseId) {
            EndModal(IDOK);
            return 0;
        }
    }
    return SimpleDialog::OnMessage(message, wParam, lParam);
}

// Called while a window message is being handled, so a failed start is turned into a warning box
// here instead of an exception passing up through the window procedure.
void BitLockerDialog::OpenSettings() {
    try {
        StartSystemProgram(L"control.exe", L"/name Microsoft.BitLockerDriveEncryption");
    } catch (...) {
        ShowOrvaneMessage(L"Paramètres BitLocker : " + core::CurrentExceptionMessage(), L"BitLocker",
                          MessageIcon::Warning);
    }
}

// The dialog lives on this stack frame and takes its own copy of the record, so it relies on Show
// returning after the modal loop has ended.
void ShowOrvaneBitLockerDialog(Host& host, const core::Record& record) {
    BitLockerDialog dialog;
    dialog.record = record;
    dialog.Show(host);
}

std::wstring BitLockerDialogFailureText(const std::wstring& error) {
    return L"Affichage BitLocker : " + error;
}

} // namespace orvane::maintenance
