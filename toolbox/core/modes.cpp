/*
 * Answers questions about modes by walking kModeTable, so a row added there is picked up here
 * without further change. NeedsElevation finds the mode's row and, when elevation depends on
 * printers, asks SelectionHasKey about the job's list.
 */
#include "core/modes.h"

#include "core/text.h"

namespace orvane::core {

std::span<const ModeInfo> AllModes() noexcept {
    return kModeTable;
}

std::optional<Mode> ParseMode(std::wstring_view value) noexcept {
    for (const auto& info : kModeTable)
        if (EqualsIgnoringCase(info.name, value)) return info.mode;
    return std::nullopt;
}

std::wstring_view ModeName(Mode mode) noexcept {
    for (const auto& info : kModeTable)
        if (info.mode == mode) return info.name;
    return {};
}

bool SelectionHasKey(std::wstring_view selections, std::wstring_view key) noexcept {
    while (true) {
        const size_t comma = selections.find(L',');
        // For "A,Imprimantes" the first pass compares "A" and drops two characters, the second
        // compares "Imprimantes"; with no comma left, substr takes the whole remainder.
        if (EqualsIgnoringCase(selections.substr(0, comma), key)) return true;
        if (comma == std::wstring_view::npos) return false;
        selections.remove_prefix(comma + 1);
    }
}

bool NeedsElevation(Mode mode, std::wstring_view selections) noexcept {
    for (const auto& info : kModeTable) {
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
