// The system's redirection trust policy for the elevated workers: once on, the process
// follows no junction that a non-administrator made. A second layer only: the workers hold
// or check what they open without it.
#pragma once

#include <string_view>

#include "core/modes.h"

namespace orvane::core {

// True for the modes that run elevated (the window starts them through the consent prompt,
// NeedsElevation), given the job's selection list.
bool TurnsOnRedirectionTrust(Mode mode, std::wstring_view selections) noexcept;

// Turns the policy on for this process where the system offers it, looked up at run time;
// on a system that lacks or refuses it the process goes on as before, silently.
void EnforceRedirectionTrust() noexcept;

} // namespace orvane::core
