// Card 14's dialog: the disks' health and the fixed volumes' space, from the last status record.
#pragma once

#include "diagnostics/probe_records.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::diagnostics {

class DiskDialog : public ui::HeadedDialog {
public:
    // Input: the status record shown (its disk level, disks and volumes).
    SystemStatusRecord status;

    // Shows the dialog, modal over the host's window, until its close box is clicked.
    void Show(ui::Host& host);
};

} // namespace orvane::diagnostics
