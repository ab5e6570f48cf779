#include "ui/card_actions.h"

#include <utility>

#include "destination/driver_dialogs.h"
#include "diagnostics/device_cards.h"
#include "maintenance/shortcut_cards.h"
#include "personal/files_dialogs.h"

namespace orvane::ui {

namespace {

// Card number -> handler. The features that cards start join this table.
constexpr std::pair<int, CardAction> kCardActions[] = {
    {1, destination::BackupDriversCard},
    {2, destination::RestoreDriversCard},
    {9, personal::ShowBackupDialog},
    {10, personal::ShowFilesRestoreDialog},
    {5, maintenance::LaunchWinUtilCard},
    {6, maintenance::InstallMySoftwareCard},
    {7, maintenance::ShortcutCardClick<7>},
    {8, maintenance::ShortcutCardClick<8>},
    {13, maintenance::ShortcutCardClick<13>},
    {17, maintenance::ShortcutCardClick<17>},
    {18, maintenance::ShortcutCardClick<18>},
    {19, maintenance::ShortcutCardClick<19>},
    {21, maintenance::ShortcutCardClick<21>},
    {22, maintenance::ShortcutCardClick<22>},
    {23, maintenance::ShortcutCardClick<23>},
    {25, maintenance::ShortcutCardClick<25>},
    {29, maintenance::ShortcutCardClick<29>},
    {24, diagnostics::ShowOrvaneBattery},
    {27, diagnostics::ShowOrvaneMissingDrivers},
};

} // namespace

CardAction FindCardAction(int number) noexcept {
    for (const auto& [card, action] : kCardActions)
        if (card == number) return action;
    return nullptr;
}

} // namespace orvane::ui
