// Starting files, programs and addresses through the shell, without waiting for what starts.
#pragma once

#include <string>

namespace orvane::core {

// The shell's default action for a file, a program or an address ("ms-settings:windowsupdate",
// a web page, a folder), with optional parameters, in a normal window. Returns once the shell
// has started it, without waiting for it. The shell shows no box of its own: a failure throws
// SystemError with the shell's code and the system's text for it.
void ShellOpen(const std::wstring& file, const std::wstring& parameters = {});

// Starts a program elevated, through the consent prompt (the RunAs verb), in a normal visible
// window, without waiting for it. Throws SystemError; its code is ERROR_CANCELLED when the user
// declined the consent prompt.
void ShellRunElevated(const std::wstring& program, const std::wstring& parameters);

} // namespace orvane::core
