/*
 * Creates the folder check boxes of a dialog and reads their state back. The array index links the
 * two steps: box i comes from kFolderBoxes[i], has the id firstId + i and sets tick i, so the
 * order must stay the same throughout.
 */
#include "personal/dialog_parts.h"

#include <windows.h>

#include "ui/widgets.h"

namespace orvane::personal {

std::array<HWND, kFolderBoxCount> AddFolderBoxes(HWND parent, int firstId) {
    std::array<HWND, kFolderBoxCount> boxes{};
    for (size_t i = 0; i < kFolderBoxCount; ++i) {
        const FolderBox& spec = kFolderBoxes[i];
        boxes[i] = ui::NewCheckBox(parent, spec.text(), spec.x, spec.y, kFolderBoxWidth, kFolderBoxHeight, 10,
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

} // namespace orvane::personal
