// The one tool runner. Every Windows tool a worker runs (pnputil.exe, PrintBrm.exe, dism.exe,
// sfc.exe, netsh.exe, powercfg.exe ...) goes through RunTool: started by full path from the
// system's own folders, never found through a search, with no window and standard input on NUL;
// its output drained from the start, merged or as two streams; ended by an optional time-out
// or stop file; and held in a Job object that ends it, and whatever it started, when the worker
// ends, returns, fails or is killed.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/unique_handle.h"

namespace orvane::core {

// ---- where Windows and its tools are ----------------------------------------------------------
// Always from the system (GetSystemWindowsDirectoryW, GetSystemDirectoryW), never from %WINDIR%,
// %SystemRoot% or %SystemDrive%: an elevated process inherits those from a key the user can write.
// The system folder itself is core::SystemFolder() (core/files.h).

// The Windows folder ("C:\Windows").
std::wstring WindowsFolder();

// The drive Windows is on ("C:"), taken from the Windows folder.
std::wstring SystemDrive();

// The drive letter and colon a Windows folder starts with ("C:" for "C:\Windows"); empty when
// the path does not start with one.
std::wstring DriveOf(std::wstring_view windowsFolder);

// A tool of the system folder by full path: {system folder}\{relative}, `relative` being a
// file name ("pnputil.exe") or a path below that folder ("spool\tools\PrintBrm.exe").
std::wstring SystemToolPath(std::wstring_view relative);

// ---- running a tool ---------------------------------------------------------------------------

// Starts a program with the given standard handles, no window, and only those handles
// inherited (they must be inheritable). `folder` empty keeps the current folder. Returns
// the process handle. Throws SystemError with the code of the failed call. For programs the
// caller watches itself (the launcher's toolbox); tools go through RunTool.
UniqueHandle StartWithStandardHandles(const std::wstring& program, std::span<const std::wstring> arguments,
                                      HANDLE input, HANDLE output, HANDLE error, const std::wstring& folder);

enum class ToolStreams {
    Merged,   // standard output and standard error into one pipe, in the order written: ToolRun::output
    Separate, // two pipes, both drained at once: ToolRun::output and ToolRun::errors
};

// How a run ended.
enum class ToolEnd {
    Exited,   // the tool ended by itself; exitCode is its own
    TimedOut, // the time-out passed: the tool was ended with kToolTimedOutCode
    Stopped,  // the stop file appeared: the tool was ended with kToolStoppedCode
};

inline constexpr DWORD kToolTimedOutCode = ERROR_TIMEOUT;  // 1460
inline constexpr DWORD kToolStoppedCode = ERROR_CANCELLED; // 1223

// How often the stop file is looked for while a tool runs.
inline constexpr std::chrono::milliseconds kToolStopSlice{700};

struct ToolOptions {
    ToolStreams streams = ToolStreams::Merged;
    // Counted from the tool's start; none: the tool runs as long as it takes.
    std::optional<std::chrono::milliseconds> timeout;
    // When not empty, looked for at the start and then every kToolStopSlice: once a file or
    // folder exists there, the tool is ended.
    std::wstring stopPath;
    // The tool's current folder; empty: the system folder, so that nothing is taken from a
    // folder the user can write (the toolbox's own run folder lies in %TEMP%).
    std::wstring folder;
};

struct ToolRun {
    DWORD exitCode = 0;
    ToolEnd end = ToolEnd::Exited;
    std::string output; // standard output, or both streams merged in their order (ToolStreams::Merged)
    std::string errors; // standard error with ToolStreams::Separate; empty when merged
};

// Runs `program` (a full path: SystemToolPath, or a folder's file for tests) with the
// arguments, each quoted by the run-time rules, and waits for the run to end as the options
// say. The tool starts suspended, joins a Job object that ends all of its processes when the
// job's last handle closes, then runs: whatever it started is ended with it when it ends, and
// if this process dies (killed from outside too) the job's handle closes and the tool dies.
// The output is complete when RunTool returns. Throws Error("démarrer {program} : {system
// text}") when the program cannot start (SystemError, should waiting on it fail).
ToolRun RunTool(const std::wstring& program, std::span<const std::wstring> arguments,
                const ToolOptions& options);

// The same with the default options: output merged, no time-out, no stop file.
ToolRun RunTool(const std::wstring& program, std::span<const std::wstring> arguments);

// A tool's output as text: UTF-16 when it starts with a UTF-16 byte-order mark, UTF-8 when
// the bytes are well-formed UTF-8 (a UTF-8 byte-order mark dropped), else the console's OEM
// code page, which is what console tools write into a pipe.
std::wstring ToolOutputText(std::string_view bytes);

} // namespace orvane::core
