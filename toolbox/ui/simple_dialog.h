// The dialogs that open with the small logo and a heading: New-OrvaneSimpleDialog (check and
// repair, BitLocker, Wi-Fi), and the others, which place their heading in their own way.
#pragma once

#include <string>
#include <string_view>

#include "ui/host.h"
#include "ui/widgets.h"

namespace orvane::ui {

// A dialog's heading: a label of bold "Segoe UI" in COL_WHITE.
struct Heading {
    std::wstring_view text;
    int x, y, width, height;
    float points;
};

class HeadedDialog : public Dialog {
protected:
    // Makes the dialog of that title and client size, owned by the host's window, with the
    // logo (Add-OrvaneDialogLogo) and the heading; not yet shown.
    void CreateHeaded(const Host& host, const std::wstring& title, int clientWidth, int clientHeight,
                      const Heading& heading);
};

// New-OrvaneSimpleDialog: title "Orvane - {heading}", client area 536 × height, the heading at
// 24, 17, 358 × 34 in 15 points.
class SimpleDialog : public HeadedDialog {
public:
    static constexpr int kWidth = 536;

protected:
    void CreateSimple(const Host& host, std::wstring_view heading, int height = 320);
};

} // namespace orvane::ui
