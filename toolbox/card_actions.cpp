#include "ui/card_actions.h"

#include <utility>

#include "destination/driver_dialogs.h"
#include "personal/browser_dialog.h"
#include "maintenance/maintenance_cards.h"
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
    {4, maintenance::CleanupCard},
    {9, personal::ShowBackupDialog},
    {10, personal::ShowFilesRestoreDialog},
    {11, personal::ShowOrvaneBrowserDialog},
    {12, maintenance::RepairCard},
    {15, maintenance::RestorePointCard},
    {16, maintenance::RestoreWizardCard},
    {20, personal::ShowOrvaneWiFiDialog},
    {26, maintenance::BitLockerCard},
};
// clang-format on

} // namespace

CardAction FindCardAction(int number) noexcept {
    for (const auto& [card, action] : kCardActions)
        if (card == number) return action;
    return nullptr;
}

} // namespace orvane::ui
