// Starting files, programs and addresses through the shell, without waiting for what starts.
#pragma once

#include <windows.h>

#include <string>

#include "core/unique_handle.h"

namespace orvane::core {

// What to start and how.
struct ShellRequest {
    std::wstring file;       // a program, a document, a folder or an address
    std::wstring parameters; // none when empty
    // nullptr: the file's default action; L"open"; L"runas": elevated, through the consent prompt.
    const wchar_t* verb = nullptr;
    int show = SW_SHOWNORMAL; // how the started program's window shows
    HWND owner = nullptr;     // the window the consent prompt belongs to
    bool keepProcess = false; // hand back the started process
};

// The one way the toolbox starts something through the shell (ShellExecuteExW). Returns once
// the shell has started it, without waiting for it. The shell shows no box of its own: a failure
// throws SystemError with the shell's code (ERROR_CANCELLED when the user declined the consent
// prompt) and the system's text for it. With `keepProcess`, returns the started process; the
// handle is empty when the shell handed the file to a program already running.
UniqueHandle StartThroughShell(const ShellRequest& start);

// The shell's default action for a file, a program or an address ("ms-settings:windowsupdate",
// a web page, a folder), with optional parameters, in a normal window.
void ShellOpen(const std::wstring& file, const std::wstring& parameters = {});

// Starts a program elevated, through the consent prompt (the RunAs verb), in a normal visible
// window. The code of the SystemError is ERROR_CANCELLED when the user declined the prompt.
void ShellRunElevated(const std::wstring& program, const std::wstring& parameters);

} // namespace orvane::core
