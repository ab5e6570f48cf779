#include "ui/card_actions.h"

#include <utility>

#include "destination/driver_dialogs.h"
#include "diagnostics/header_probes.h"
#include "personal/files_dialogs.h"

namespace orvane::ui {

namespace {

// Card number -> handler. The features that cards start join this table.
constexpr std::pair<int, CardAction> kCardActions[] = {
    {1, destination::BackupDriversCard},
    {2, destination::RestoreDriversCard},
    {9, personal::ShowBackupDialog},
    {10, personal::ShowFilesRestoreDialog},
    // Diagnostics: the disks' dialog and the network test.
    {14, diagnostics::DiskStatusCard},
    {28, diagnostics::NetworkTestCard},
};

} // namespace

CardAction FindCardAction(int number) noexcept {
    for (const auto& [card, action] : kCardActions)
        if (card == number) return action;
    return nullptr;
}

} // namespace orvane::ui
