/*
 * Builds a modal window from a status record: a verdict line, a list of physical disks, a list of
 * volumes and a closing note. The caller fills in the record before calling Show, which only
 * formats it and runs no query. Both lists come from one helper that creates the control with its
 * columns, and another helper then appends the rows.
 */
#include "diagnostics/disk_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <utility>

#include "core/error.h"
#include "diagnostics/probe_rules.h"

namespace orvane::diagnostics {

namespace {

using ui::C;

struct Column {
    const wchar_t* title;
    int width;
};

// A details-view list with full-row selection and grid lines, in the theme's panel colours.
HWND NewDetailsList(HWND parent, int x, int y, int width, int height, std::initializer_list<Column> columns) {
    const HWND list = ::CreateWindowExW(
        0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, x, y,
        width, height, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The error code is read at once, before another system call can replace it.
    if (!list) throw core::SystemError(::GetLastError());
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(ui::ThemeFont(L"Segoe UI", 9, false)), FALSE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const COLORREF panel = RGB(ui::COL_PANEL.r, ui::COL_PANEL.g, ui::COL_PANEL.b);
    ListView_SetBkColor(list, panel);
    // The list's background does not cover the area behind the text, so the same colour is set for
    // both; otherwise the cells would show a different shade.
    ListView_SetTextBkColor(list, panel);
    ListView_SetTextColor(list, RGB(ui::COL_WHITE.r, ui::COL_WHITE.g, ui::COL_WHITE.b));
    int index = 0;
    for (const Column& column : columns) {
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT | LVCF_WIDTH;
        // The structure wants a non-const pointer because it also serves for reading text back;
        // inserting a column does not write through it.
        item.pszText = const_cast<wchar_t*>(column.title);
        item.cx = column.width;
        ListView_InsertColumn(list, index++, &item);
    }
    return list;
}

// Needs at least one cell, since the first is read unchecked. That cell creates the row at the end
// of the list, and the others fill columns 1 onwards of the row index returned, so cells must
// follow the column order.
void AddRow(HWND list, const std::vector<std::wstring>& cells) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<wchar_t*>(cells[0].c_str());
    const int row = ListView_InsertItem(list, &item);
    for (size_t i = 1; i < cells.size(); ++i)
        ListView_SetItemText(list, row, static_cast<int>(i), const_cast<wchar_t*>(cells[i].c_str()));
}

} // namespace

void DiskDialog::Show(ui::Host& host) {
    // Must come first: the controls below are created as children of the window it makes.
    CreateHeaded(host, L"Orvane - État des disques", 612, 475, {L"ÉTAT DES DISQUES", 20, 15, 375, 32, 17});
    ui::NewText(hwnd(), DiskVerdictText(status.disk), 21, 54, 562, 27, 10, true, ui::COL_MUTED);

    // The columns add up to 519 of the 567 available, which leaves 48 for the border and a
    // vertical scroll bar. Widening a column beyond that would bring in horizontal scrolling.
    const HWND disks = NewDetailsList(
        hwnd(), 22, 98, 567, 153, {{L"Disque physique", 250}, {L"Capacité", 94}, {L"Santé signalée", 175}});
    for (const DiskEntry& disk : status.disks)
        AddRow(disks, {disk.name, PlainNumber(disk.size) + L" Go", disk.health});

    ui::NewText(hwnd(), L"VOLUMES ET ESPACE LIBRE", 22, 265, 566, 27, 11, true, C(109, 185, 250));
    const HWND volumes =
        NewDetailsList(hwnd(), 22, 295, 567, 102,
                       {{L"Volume", 118}, {L"Capacité", 130}, {L"Libre", 137}, {L"Utilisé", 125}});
    // Sizes and free space are shown in "Go" but the used figure is a percentage. A record without
    // volumes leaves the headings alone.
    for (const VolumeEntry& volume : status.volumes)
        AddRow(volumes, {volume.drive, PlainNumber(volume.size) + L" Go", PlainNumber(volume.free) + L" Go",
                         PlainNumber(volume.used) + L" %"});

    ui::NewText(hwnd(),
                L"Indicateurs fournis par Windows : SMART détaillé parfois indisponible. Une LED verte ne "
                L"garantit pas une panne impossible.",
                22, 409, 555, 55, 9, false, ui::COL_MUTED, ui::kTextWrap);
    // Returns only once the dialog is closed, so every control has to exist before this call.
    ShowModal();
}

} // namespace orvane::diagnostics
