/*
 * Turns a card number into the function that its click runs. The pairs sit in a table built at
 * compile time, and the lookup returns a handler's address without calling it, so running it is
 * left to the caller. The shortcut cards share one template, with the card number as its argument,
 * so the number is written twice in their lines and both must agree.
 */
#include "ui/card_actions.h"

#include <utility>

#include "destination/driver_dialogs.h"
#include "diagnostics/bilan_dialog.h"
#include "diagnostics/device_cards.h"
#include "diagnostics/header_probes.h"
#include "maintenance/maintenance_cards.h"
#include "maintenance/shortcut_cards.h"
#include "personal/browser_dialog.h"
#include "personal/files_dialogs.h"
#include "personal/wifi_dialogs.h"

namespace orvane::ui {

namespace {

// Card number -> handler, one card a line in card order. The features that cards start join
// this table.
// clang-format off
constexpr std::pair<int, CardAction> kCardActions[] = {
    {1, destination::BackupDriversCard},
    {2, destination::RestoreDriversCard},
    {3, diagnostics::ShowOrvaneBilan},
    {4, maintenance::CleanupCard},
    {5, maintenance::LaunchWinUtilCard},
    {6, maintenance::InstallMySoftwareCard},
    {7, maintenance::ShortcutCardClick<7>},
    {8, maintenance::ShortcutCardClick<8>},
    {9, personal::ShowBackupDialog},
    {10, personal::ShowFilesRestoreDialog},
    {11, personal::ShowOrvaneBrowserDialog},
    {12, maintenance::RepairCard},
    {13, maintenance::ShortcutCardClick<13>},
    {14, diagnostics::DiskStatusCard},
    {15, maintenance::RestorePointCard},
    {16, maintenance::RestoreWizardCard},
    {17, maintenance::ShortcutCardClick<17>},
    {18, maintenance::ShortcutCardClick<18>},
    {19, maintenance::ShortcutCardClick<19>},
    {20, personal::ShowOrvaneWiFiDialog},
    {21, maintenance::ShortcutCardClick<21>},
    {22, maintenance::ShortcutCardClick<22>},
    {23, maintenance::ShortcutCardClick<23>},
    {24, diagnostics::ShowOrvaneBattery},
    {25, maintenance::ShortcutCardClick<25>},
    {26, maintenance::BitLockerCard},
    {27, diagnostics::ShowOrvaneMissingDrivers},
    {28, diagnostics::NetworkTestCard},
    {29, maintenance::ShortcutCardClick<29>},
};
// clang-format on

} // namespace

CardAction FindCardAction(int number) noexcept {
    // The first match wins, so a second line with the same number would never be reached. Number 8
    // passes seven pairs and returns ShortcutCardClick<8>.
    for (const auto& [card, action] : kCardActions)
        if (card == number) return action;
    // A number without a line, such as 0 or 30, gives null, which callers must test before
    // calling.
    return nullptr;
}

} // namespace orvane::ui
