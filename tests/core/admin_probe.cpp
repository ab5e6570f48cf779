/*
 * Turns one yes-or-no check of its own process into an exit code.
 */
#include "admin_probe.h"

#include "core/process.h"

int wmain() {
    return static_cast<int>(orvane::core::TestOrvaneAdmin() ? orvane::test::kProbeAdmin
                                                            : orvane::test::kProbeNotAdmin);
}
