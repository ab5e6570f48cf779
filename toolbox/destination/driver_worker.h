// The driver worker (modes Backup and Restore): exports every driver package added to the
// driver store into a new Drivers folder, or offers the drivers of such a folder to Windows,
// with the system's pnputil.exe.
#pragma once

#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "core/timestamps.h"

namespace orvane::destination {

inline constexpr wchar_t kDriverInfoFileName[] = L"_Informations_PC.txt";

// The information file written beside an export: UTF-8 with a byte-order mark, seven
// lines ended by CR LF.
std::string DriverInfoFileBytes(const std::wstring& computer, const std::wstring& model, const std::wstring& system,
                                const core::Instant& now, int64_t infCount);

// The log of pnputil's run: its merged output as text, UTF-8 with a byte-order mark,
// ending with a line break.
std::string ToolLogBytes(std::string_view toolOutput);

// Runs the worker for -Action Backup or Restore; returns the process exit code.
int InvokeDriverWorker(const core::Parameters& parameters);

} // namespace orvane::destination
