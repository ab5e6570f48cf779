// Windows tools run by the workers (pnputil.exe, PrintBrm.exe, dism.exe ...): started by full
// path with no window, their standard output and standard error merged into one pipe and
// collected whole, then decoded into text.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "core/unique_handle.h"

namespace orvane::core {

// Starts a program with the given standard handles, no window, and only those handles
// inherited (they must be inheritable). `folder` empty keeps the current folder. Returns
// the process handle. Throws SystemError with the code of the failed call.
UniqueHandle StartWithStandardHandles(const std::wstring& program, std::span<const std::wstring> arguments,
                                      HANDLE input, HANDLE output, HANDLE error, const std::wstring& folder);

struct ToolRun {
    DWORD exitCode = 0;
    std::string output; // the bytes the tool wrote, both streams merged in their order
};

// Runs `program` (a full path) with the arguments, each quoted by the run-time rules, and
// waits for its end. Standard input is NUL; only the output pipe and NUL are inherited.
// Throws Error("démarrer {program} : {system text}") when the program cannot start.
ToolRun RunTool(const std::wstring& program, std::span<const std::wstring> arguments);

// A tool's output as text: UTF-16 when it starts with a UTF-16 byte-order mark, UTF-8 when
// the bytes are well-formed UTF-8 (a UTF-8 byte-order mark dropped), else the console's OEM
// code page, which is what console tools write into a pipe.
std::wstring ToolOutputText(std::string_view bytes);

} // namespace orvane::core
