// Processes: the administrator test and the start of workers.
#pragma once

#include <string>

#include "core/parameters.h"
#include "core/unique_handle.h"

namespace orvane::core {

// True when the built-in Administrators group is active in this process's token, that
// is, when the process runs elevated.
bool TestOrvaneAdmin() noexcept;

// Starts the running executable as the worker the request asks for, in a hidden window,
// through the consent prompt when `elevated`. Returns the process handle. Throws Error when the process
// cannot start: a SystemError whose code is ERROR_CANCELLED when the user declined the consent prompt.
UniqueHandle StartOrvaneWorker(const WorkerRequest& request, bool elevated);

} // namespace orvane::core
