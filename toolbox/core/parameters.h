// The worker request: what the toolbox's command line asks for, built by whoever starts the
// toolbox (the window for its workers and probes, the launcher for the window) and parsed by the
// toolbox at its start. Pairs of a parameter name and its value, in any order, and two switches.
// Names and the mode value are matched without regard to case; a text parameter that is not
// given is empty. Values are kept as given: whoever uses one as a path checks it there.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/modes.h"

namespace orvane::core {

struct WorkerRequest {
    Mode action = Mode::GUI;
    std::wstring target;
    std::wstring logPath;
    std::wstring resultPath;
    std::wstring selections;
    std::wstring progressPath;
    bool overwriteExisting = false;
    std::wstring readyPath;
    std::wstring stopPath;
    std::wstring passwordFile;
    bool verifyCopy = false;

    // The arguments that carry this request, for JoinCommandLine or ShellExecuteExW. A worker
    // mode gets -Action and every worker text parameter, each present even when empty, then
    // -OverwriteExisting and -VerifyCopy when asked; -ReadyPath (the window's) only when set.
    std::vector<std::wstring> ToArguments() const;

    // Reads the arguments that follow the program name. Throws Error (French, one line) for
    // an unknown parameter or mode, a parameter given twice, or a missing value.
    static WorkerRequest Parse(std::span<const std::wstring> arguments);
};

} // namespace orvane::core
