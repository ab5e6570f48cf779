#include "ui/simple_dialog.h"

namespace orvane::ui {

void SimpleDialog::CreateSimple(const Host& host, std::wstring_view heading, int height) {
    CreateModal(host.DialogOwner(), L"Orvane - " + std::wstring(heading), kWidth, height, false);
    if (host.Logo()) AddPicture(397, 12, 110, 43, host.Logo(), COL_BG);
    NewText(hwnd(), heading, 24, 17, 358, 34, 15, true, COL_WHITE);
}

} // namespace orvane::ui
