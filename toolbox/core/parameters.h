// The toolbox's command line: pairs of a parameter name and its value, in any order, and
// two switches. Names and the mode value are matched without regard to case; a text
// parameter that is not given is empty. Values are kept as given: whoever uses one as a
// path checks it there.
#pragma once

#include <span>
#include <string>

#include "core/modes.h"

namespace orvane::core {

struct Parameters {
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
};

// Reads the arguments that follow the program name. Throws Error (French, one line) for
// an unknown parameter or mode, a parameter given twice, or a missing value.
Parameters ParseParameters(std::span<const std::wstring> arguments);

} // namespace orvane::core
