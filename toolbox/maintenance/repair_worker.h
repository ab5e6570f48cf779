// The worker modes Analyze and Repair: DISM on the online Windows image, then the system file
// checker, both from the system folder through the tool runner, their output in the job's log;
// the stop file ends the running tool.
#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/parameters.h"
#include "core/timestamps.h"

namespace orvane::maintenance {

struct RepairStep {
    std::wstring_view program;   // a file of the system folder
    std::wstring_view arguments; // as written in the log; passed word by word
    std::wstring_view label;
};

// The two tools of a mode (Analyze or Repair), in order.
std::span<const RepairStep> RepairSteps(core::Mode mode);

// Exit codes that count as success: 0, and 3010 (done, a restart is needed).
bool AcceptedRepairExitCode(DWORD code) noexcept;

// "Diagnostic Windows ({mode}) : {yyyy-MM-ddTHH:mm:ss}"
std::wstring RepairLogHeading(core::Mode mode, const core::Instant& now);
// "=== {label} {arguments} ==="
std::wstring RepairSectionLine(const RepairStep& step);
// "{label} a retourné le code {code}" (the code as a signed 32-bit number)
std::wstring RepairExitCodeMessage(const RepairStep& step, DWORD code);
std::wstring RepairSuccessMessage(core::Mode mode);

inline constexpr wchar_t kRepairStoppedMessage[] =
    L"Réparation interrompue à la demande. Vérifie le journal et redémarre si nécessaire.";

// A tool's output as text. Beyond core::ToolOutputText's forms, recognises UTF-16LE without
// byte-order mark (what the system file checker writes into a pipe): an even number of bytes
// where most characters have a zero high byte.
std::wstring RepairOutputText(std::string_view bytes);

// What tests replace: the rights, where a tool is, and the clock.
struct RepairSystem {
    std::function<bool()> isAdmin;
    std::function<std::wstring(std::wstring_view program)> toolPath; // core::SystemToolPath
    std::function<core::Instant()> now;
};

RepairSystem SystemRepair();

// Invoke-RepairWorker: -LogPath and -StopPath. Writes the result record (Success, Action,
// Message, Cancelled, Log); returns 0 or 1.
int InvokeRepairWorker(const core::WorkerRequest& parameters);
int RunRepairWorker(const core::WorkerRequest& parameters, const RepairSystem& system);

} // namespace orvane::maintenance
