// The launcher's run: unpack the carried files into a fresh run folder, open the
// start-up log, start the toolbox, wait for its window, watch it until it ends, clean up.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "launcher/carried_files.h"

namespace orvane::launcher {

// Runs the whole sequence. Returns nothing when the run ended without error, else the
// text of the error box (UTF-8). Every clean-up step has happened when it returns.
std::optional<std::string> RunSequence(std::span<const CarriedFile> files) noexcept;

} // namespace orvane::launcher
