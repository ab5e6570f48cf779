// The toolbox's modes: GUI, and the worker modes that the window starts as separate
// processes of the same executable.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace orvane::core {

enum class Mode {
    GUI,
    Backup,
    Restore,
    Cleanup,
    RestorePoint,
    Analyze,
    Repair,
    PrintBackup,
    PrintRestore,
    BitLockerStatus,
    FilesBackup,
    FilesRestore,
    BrowserBackup,
    BrowserRestore,
    WiFiBackup,
    WiFiRestore,
    Network,
    PCSummary,
    SystemStatus,
    NetworkTest,
};

// Whether the window starts a mode through the consent prompt.
enum class Elevation { Never, Always, WhenPrinters };

struct ModeInfo {
    Mode mode;
    std::wstring_view name;
    Elevation elevation;
};

// Every mode, GUI first, in the order of the mode table.
std::span<const ModeInfo> AllModes() noexcept;

// The mode a value of -Action names, matched without regard to case.
std::optional<Mode> ParseMode(std::wstring_view value) noexcept;

std::wstring_view ModeName(Mode mode) noexcept;

// The selection key that makes a files copy need administrator rights.
inline constexpr std::wstring_view kPrintersKey = L"Imprimantes";

// True when `selections` (comma-separated keys without spaces) holds `key` as a whole
// key, without regard to case.
bool SelectionHasKey(std::wstring_view selections, std::wstring_view key) noexcept;

// Whether the window starts this mode elevated, given the job's selection list.
bool NeedsElevation(Mode mode, std::wstring_view selections) noexcept;

} // namespace orvane::core
