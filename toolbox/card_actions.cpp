#include "ui/card_actions.h"

#include <utility>

#include "destination/driver_dialogs.h"
#include "diagnostics/bilan_dialog.h"
#include "personal/browser_dialog.h"
#include "personal/files_dialogs.h"
#include "personal/wifi_dialogs.h"

namespace orvane::ui {

namespace {

// Card number -> handler. The features that cards start join this table.
// One card a line, whatever the table's length.
// clang-format off
constexpr std::pair<int, CardAction> kCardActions[] = {
    {1, destination::BackupDriversCard},
    {2, destination::RestoreDriversCard},
    {3, diagnostics::ShowOrvaneBilan},
    {9, personal::ShowBackupDialog},
    {10, personal::ShowFilesRestoreDialog},
    {11, personal::ShowOrvaneBrowserDialog},
    {20, personal::ShowOrvaneWiFiDialog},
};
// clang-format on

} // namespace

CardAction FindCardAction(int number) noexcept {
    for (const auto& [card, action] : kCardActions)
        if (card == number) return action;
    return nullptr;
}

} // namespace orvane::ui
