// Which worker each mode runs. A mode whose worker is not part of this executable is
// refused like an unknown one.
#pragma once

#include "core/parameters.h"

namespace orvane {

using WorkerEntry = int (*)(const core::WorkerRequest&);

// The worker of a mode, or nullptr.
WorkerEntry FindWorker(core::Mode mode) noexcept;

} // namespace orvane
