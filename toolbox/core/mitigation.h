// The system's redirection trust policy for the elevated workers: once on, the process
// follows no junction that a non-administrator made. A second layer only: the workers hold
// or check what they open without it.
#pragma once

#include "core/modes.h"

namespace orvane::core {

// True for every worker that runs elevated, whatever its mode (an elevated start of a mode the
// window runs without elevation is refused just after, and follows no planted junction before).
bool TurnsOnRedirectionTrust(Mode mode, bool elevated) noexcept;

// Turns the policy on for this process where the system offers it, looked up at run time;
// on a system that lacks or refuses it the process goes on as before, silently.
void EnforceRedirectionTrust() noexcept;

} // namespace orvane::core
