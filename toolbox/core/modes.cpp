#include "core/modes.h"

#include "core/text.h"

namespace orvane::core {

namespace {

constexpr ModeInfo kModes[] = {
    {Mode::GUI, L"GUI", Elevation::Never},
    {Mode::Backup, L"Backup", Elevation::Always},
    {Mode::Restore, L"Restore", Elevation::Always},
    {Mode::Cleanup, L"Cleanup", Elevation::Always},
    {Mode::RestorePoint, L"RestorePoint", Elevation::Always},
    {Mode::Analyze, L"Analyze", Elevation::Always},
    {Mode::Repair, L"Repair", Elevation::Always},
    {Mode::PrintBackup, L"PrintBackup", Elevation::Always},
    {Mode::PrintRestore, L"PrintRestore", Elevation::Always},
    {Mode::BitLockerStatus, L"BitLockerStatus", Elevation::Always},
    {Mode::FilesBackup, L"FilesBackup", Elevation::WhenPrinters},
    {Mode::FilesRestore, L"FilesRestore", Elevation::WhenPrinters},
    {Mode::BrowserBackup, L"BrowserBackup", Elevation::Never},
    {Mode::BrowserRestore, L"BrowserRestore", Elevation::Never},
    {Mode::WiFiBackup, L"WiFiBackup", Elevation::Always},
    {Mode::WiFiRestore, L"WiFiRestore", Elevation::Always},
    {Mode::Network, L"Network", Elevation::Never},
    {Mode::PCSummary, L"PCSummary", Elevation::Never},
    {Mode::SystemStatus, L"SystemStatus", Elevation::Never},
    {Mode::NetworkTest, L"NetworkTest", Elevation::Never},
};

} // namespace

std::span<const ModeInfo> AllModes() noexcept {
    return kModes;
}

std::optional<Mode> ParseMode(std::wstring_view value) noexcept {
    for (const auto& info : kModes)
        if (EqualsIgnoringCase(info.name, value)) return info.mode;
    return std::nullopt;
}

std::wstring_view ModeName(Mode mode) noexcept {
    for (const auto& info : kModes)
        if (info.mode == mode) return info.name;
    return {};
}

bool SelectionHasKey(std::wstring_view selections, std::wstring_view key) noexcept {
    while (true) {
        const size_t comma = selections.find(L',');
        if (EqualsIgnoringCase(selections.substr(0, comma), key)) return true;
        if (comma == std::wstring_view::npos) return false;
        selections.remove_prefix(comma + 1);
    }
}

bool NeedsElevation(Mode mode, std::wstring_view selections) noexcept {
    for (const auto& info : kModes) {
        if (info.mode != mode) continue;
        switch (info.elevation) {
        case Elevation::Always:
            return true;
        case Elevation::WhenPrinters:
            return SelectionHasKey(selections, kPrintersKey);
        case Elevation::Never:
            return false;
        }
    }
    return false;
}

} // namespace orvane::core
