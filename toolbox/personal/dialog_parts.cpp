#include "personal/dialog_parts.h"

#include <windows.h>
#include <uxtheme.h>

#include <string>

#include "core/error.h"
#include "ui/widgets.h"

namespace orvane::personal {

namespace {

HFONT DialogFont() {
    return ui::ThemeFont(L"Segoe UI", 10, false);
}

} // namespace

HWND NewCheckBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, ui::Rgb colour,
                 int id, bool checked) {
    const std::wstring content(text);
    const HWND box =
        ::CreateWindowExW(0, L"BUTTON", content.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                          x, y, width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleW(nullptr), nullptr);
    if (!box) throw core::SystemError(::GetLastError());
    ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    ::SetWindowTheme(box, L"", L""); // a themed box would ignore the text colour
    ui::SetTextColour(box, colour);
    ::SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    return box;
}

std::array<HWND, kFolderBoxCount> AddFolderBoxes(HWND parent, int firstId) {
    std::array<HWND, kFolderBoxCount> boxes{};
    for (size_t i = 0; i < kFolderBoxCount; ++i) {
        const FolderBox& spec = kFolderBoxes[i];
        boxes[i] = NewCheckBox(parent, spec.text, spec.x, spec.y, kFolderBoxWidth, kFolderBoxHeight,
                               ui::COL_WHITE, firstId + static_cast<int>(i), false);
    }
    return boxes;
}

FolderTicks TickedBoxes(const std::array<HWND, kFolderBoxCount>& boxes) {
    FolderTicks ticked{};
    for (size_t i = 0; i < kFolderBoxCount; ++i)
        ticked[i] = ::SendMessageW(boxes[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
    return ticked;
}

HWND NewFolderComboBox(HWND parent, int x, int y, int width, int height, bool editable, int id) {
    const DWORD kind = editable ? (CBS_DROPDOWN | CBS_AUTOHSCROLL) : CBS_DROPDOWNLIST;
    // The height given at creation is the dropped list's; the closed height follows the font.
    const HWND combo = ::CreateWindowExW(
        0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | kind, x, y, width, 220, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!combo) throw core::SystemError(::GetLastError());
    ::SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    // A themed list of fixed choices draws itself as a light button, whatever the colours.
    if (!editable) ::SetWindowTheme(combo, L"", L"");
    ui::SetControlBackground(combo, ui::COL_PANEL);
    ui::SetTextColour(combo, ui::COL_WHITE);
    // The edit and the dropped list colour themselves through the same properties.
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    if (::GetComboBoxInfo(combo, &parts)) {
        for (const HWND part : {parts.hwndItem, parts.hwndList}) {
            if (!part || part == combo) continue;
            ui::SetControlBackground(part, ui::COL_PANEL);
            ui::SetTextColour(part, ui::COL_WHITE);
        }
    }
    // Closed height: the selection field grows or shrinks by the difference, measured again
    // after each change, since how the field counts into the whole differs between
    // implementations (Wine reads back 2 more than it was given).
    int field = static_cast<int>(::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    for (int attempt = 0; attempt < 3 && field > 0; ++attempt) {
        RECT rect;
        ::GetWindowRect(combo, &rect);
        const int difference = height - static_cast<int>(rect.bottom - rect.top);
        if (difference == 0 || field + difference <= 0) break;
        field += difference;
        ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    return combo;
}

} // namespace orvane::personal
