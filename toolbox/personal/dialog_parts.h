// Controls the two files dialogs build alike: the six folder boxes, check boxes in the
// theme's colours, and the combo box of the PC folder.
#pragma once

#include <windows.h>

#include <array>
#include <string_view>

#include "personal/files_dialog_rules.h"
#include "ui/theme.h"

namespace orvane::personal {

// A check box with that text, position, size and text colour on the dialog's background, in
// "Segoe UI" 10; its clicks reach the parent as BN_CLICKED with that id.
HWND NewCheckBox(HWND parent, std::wstring_view text, int x, int y, int width, int height, ui::Rgb colour,
                 int id, bool checked);

// The six folder boxes of kFolderBoxes, unticked, with the ids firstId to firstId + 5.
std::array<HWND, kFolderBoxCount> AddFolderBoxes(HWND parent, int firstId);

// Which of the six boxes are ticked.
FolderTicks TickedBoxes(const std::array<HWND, kFolderBoxCount>& boxes);

// A combo box on COL_PANEL with white text in "Segoe UI" 10, whose closed height is exactly
// `height`: editable (the typed text is the value) or a list of fixed choices.
HWND NewFolderComboBox(HWND parent, int x, int y, int width, int height, bool editable, int id);

} // namespace orvane::personal
