/*
 * Builds a dialog in order: the modal frame comes first because the logo and heading are child
 * windows that need its handle, and CreateSimple fills in the title prefix, width and heading
 * place.
 */
#include "ui/simple_dialog.h"

namespace orvane::ui {

void HeadedDialog::CreateHeaded(const Host& host, const std::wstring& title, int clientWidth,
                                int clientHeight, const Heading& heading) {
    CreateModal(host.DialogOwner(), title, clientWidth, clientHeight, false);
    AddDialogLogo(host.Logo());
    NewText(hwnd(), heading.text, heading.x, heading.y, heading.width, heading.height, heading.points, true,
            COL_WHITE);
}

void SimpleDialog::CreateSimple(const Host& host, std::wstring_view heading, int height) {
    CreateHeaded(host, L"Orvane - " + std::wstring(heading), kWidth, height, {heading, 24, 17, 358, 34, 15});
}

} // namespace orvane::ui
