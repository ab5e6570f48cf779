// The click handlers of cards 24 (battery diagnosis) and 27 (devices in error). Both run
// unelevated in the window's process and answer in message boxes; their queries and the
// battery report run off the window's thread, with the wait cursor over the window, so the
// window keeps answering. One of the two runs at a time: a click while one runs does nothing.
#pragma once

#include "diagnostics/battery.h"
#include "diagnostics/missing_drivers.h"
#include "ui/host.h"

namespace orvane::diagnostics {

// Show-OrvaneBattery: the battery lines, the detailed report offered and opened.
void ShowOrvaneBattery(ui::Host& host);

// Show-OrvaneMissingDrivers: the devices in error.
void ShowOrvaneMissingDrivers(ui::Host& host);

// The sources the two cards read: the system's, unless a test build of the toolbox sets
// others before the window opens. Both must live as long as the process.
void SetDeviceCardSources(BatterySource& battery, DeviceSource& devices);

} // namespace orvane::diagnostics
