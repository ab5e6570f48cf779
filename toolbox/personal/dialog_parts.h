// What the two files dialogs build alike: the six folder boxes.
#pragma once

#include <windows.h>

#include <array>

#include "personal/files_dialog_rules.h"

namespace orvane::personal {

// The six folder boxes of kFolderBoxes, unticked, with the ids firstId to firstId + 5.
std::array<HWND, kFolderBoxCount> AddFolderBoxes(HWND parent, int firstId);

// Which of the six boxes are ticked.
FolderTicks TickedBoxes(const std::array<HWND, kFolderBoxCount>& boxes);

} // namespace orvane::personal
