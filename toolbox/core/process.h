// Processes: the administrator test and the start of workers.
#pragma once

#include <string>

#include "core/modes.h"
#include "core/unique_handle.h"

namespace orvane::core {

// True when the built-in Administrators group is active in this process's token, that
// is, when the process runs elevated.
bool TestOrvaneAdmin() noexcept;

struct WorkerRequest {
    Mode kind = Mode::GUI;
    std::wstring target;
    std::wstring logPath;
    std::wstring resultPath;
    bool elevated = false;
    std::wstring selections;
    std::wstring progressPath;
    bool overwriteExisting = false;
    std::wstring stopPath;
    std::wstring passwordFile;
    bool verifyCopy = false;
};

// The arguments a worker receives: -Action and every text parameter but -ReadyPath, each
// present even when empty, then -OverwriteExisting and -VerifyCopy when asked.
std::wstring WorkerArguments(const WorkerRequest& request);

// Starts the running executable as a worker, in a hidden window, through the consent
// prompt when elevated. Returns the process handle. Throws Error when the process cannot
// start: a SystemError whose code is ERROR_CANCELLED when the user declined the consent prompt.
UniqueHandle StartOrvaneWorker(const WorkerRequest& request);

} // namespace orvane::core
