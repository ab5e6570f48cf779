/*
 * Looks up catalogue rows by key and gives the job that saves each kind of item.
 */
#include "destination/catalogue.h"

#include "core/text.h"

namespace orvane::destination {

const CatalogueItem* FindCatalogueItem(std::wstring_view key) noexcept {
    // The pointer returned is to a row of the constant table, so it stays valid throughout the run
    // and must not be freed.
    for (const CatalogueItem& item : kCatalogue)
        if (core::EqualsIgnoringCase(item.key, key)) return &item;
    return nullptr;
}

core::Mode SavingJob(ItemKind kind) noexcept {
    switch (kind) {
    case ItemKind::Drivers:
        return core::Mode::Backup;
    case ItemKind::UserFolder:
    case ItemKind::Printers:
        return core::Mode::FilesBackup;
    case ItemKind::Browser:
        return core::Mode::BrowserBackup;
    // Leaves the switch for the final return, which also covers a value outside the enum.
    case ItemKind::Wifi:
        break;
    }
    return core::Mode::WiFiBackup;
}

} // namespace orvane::destination
