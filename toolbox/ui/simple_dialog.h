// New-OrvaneSimpleDialog: the plain dialog several cards open (check and repair, BitLocker,
// Wi-Fi): title "Orvane - {heading}", client area 536 × height, the small logo and the heading.
#pragma once

#include <string>
#include <string_view>

#include "ui/host.h"
#include "ui/widgets.h"

namespace orvane::ui {

class SimpleDialog : public Dialog {
public:
    static constexpr int kWidth = 536;

protected:
    // Makes the dialog, owned by the host's window, not yet shown.
    void CreateSimple(const Host& host, std::wstring_view heading, int height = 320);
};

} // namespace orvane::ui
