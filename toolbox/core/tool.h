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
#include <utility>
#include <vector>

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

// {Windows folder}\Temp: where elevated workers make their private work folders (never under a
// TEMP the user sets).
std::wstring WindowsTempFolder();

// The drive letter and colon a Windows folder starts with ("C:" for "C:\Windows"); empty when
// the path does not start with one.
std::wstring DriveOf(std::wstring_view windowsFolder);

// A tool of the system folder by full path: {system folder}\{relative}, `relative` being a
// file name ("pnputil.exe") or a path below that folder ("spool\tools\PrintBrm.exe").
std::wstring SystemToolPath(std::wstring_view relative);

// ---- the environment of a tool started with administrator rights ----------------------------
// A worker that runs elevated inherited its environment from the user's, which any program of
// the user can change (HKCU\Environment): a tool it starts gets a clean environment instead,
// built from the system's own answers. The variables, and why each is there:
//   ComSpec                the command interpreter, for tools that run commands of their own
//   PATH                   the system folders only (system, Windows, Wbem), so that a DLL or
//                          program a tool looks for is never found in a folder the user can write
//   PATHEXT                the system's default list, for tools that search for a program
//   PROCESSOR_ARCHITECTURE in every environment the system builds, services' included; scripts
//                          and installers that a tool starts read it
//   SystemDrive, SystemRoot, windir
//                          expanded in the system's own registry values (service and helper DLL
//                          paths, netsh helpers, profile folders): without them such a value
//                          names no file
//   TEMP, TMP              the worker's private folder, else {Windows}\Temp: never the user's
// Nothing else of the worker's environment reaches the tool.

struct ToolEnvironmentPlaces {
    std::wstring windowsFolder;         // GetSystemWindowsDirectoryW
    std::wstring systemFolder;          // GetSystemDirectoryW
    std::wstring tempFolder;            // the caller's private folder; empty: {windowsFolder}\Temp
    std::wstring processorArchitecture; // "AMD64", "ARM64", "x86"
};

using EnvironmentVariables = std::vector<std::pair<std::wstring, std::wstring>>;

// The clean environment's variables, sorted by name as the system wants an environment block
// (ordinal, letter case ignored).
EnvironmentVariables CleanToolVariables(const ToolEnvironmentPlaces& places);

// "NAME=value\0" for each variable, and a closing "\0": what CreateProcessW takes with
// CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentBlock(const EnvironmentVariables& variables);

// The places of this system (GetSystemWindowsDirectoryW, GetSystemDirectoryW,
// GetNativeSystemInfo) with the given temporary folder.
ToolEnvironmentPlaces SystemToolPlaces(std::wstring_view tempFolder);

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
    // TEMP and TMP of a tool started while this process runs with administrator rights (the
    // worker's private folder); empty: {Windows}\Temp. Such a tool gets the clean environment
    // above, never this process's own; a tool started without those rights inherits it.
    std::wstring privateFolder;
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
