// The click handlers of cards 24 (battery diagnosis) and 27 (devices in error). Both run on
// the window's thread, unelevated, with the wait cursor while they query Windows, and answer
// in message boxes.
#pragma once

#include "ui/host.h"

namespace orvane::diagnostics {

// Show-OrvaneBattery: the battery lines, the detailed report offered and opened.
void ShowOrvaneBattery(ui::Host& host);

// Show-OrvaneMissingDrivers: the devices in error.
void ShowOrvaneMissingDrivers(ui::Host& host);

} // namespace orvane::diagnostics
