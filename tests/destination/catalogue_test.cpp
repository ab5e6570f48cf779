// The catalogue of what can be saved, checked against itself: one row per item, each fact
// consistent with the item's kind, and the lookups the readers use.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "destination/catalogue.h"

namespace {

using namespace orvane::destination;
using orvane::core::Mode;

// Inserting into a set reports false for a value already present, so a duplicate fails on its own
// row, which the trace names. These sets tell upper from lower case. Two keys that differ only by
// case would pass here and fail in the lookup test, where a search must return the very row it
// started from.
TEST(Catalogue, EveryKeyLabelFolderAndReceiptOnce) {
    std::set<std::wstring_view> keys, labels, folders, receipts;
    for (const CatalogueItem& item : kCatalogue) {
        SCOPED_TRACE(std::wstring(item.key));
        EXPECT_TRUE(keys.insert(item.key).second);
        EXPECT_TRUE(labels.insert(item.label).second);
        EXPECT_TRUE(folders.insert(item.folder).second);
        EXPECT_TRUE(receipts.insert(item.receipt).second);
        EXPECT_FALSE(item.label.empty());
        EXPECT_FALSE(item.folder.empty());
        // Folders are joined to Windows paths and compared as text, so only the backslash may
        // separate their parts.
        EXPECT_EQ(item.folder.find(L'/'), std::wstring_view::npos);
    }
    // Has to change together with the catalogue; it makes the addition or loss of an item a
    // deliberate step.
    EXPECT_EQ(keys.size(), 11u);
}

TEST(Catalogue, FactsFollowTheKind) {
    for (const CatalogueItem& item : kCatalogue) {
        SCOPED_TRACE(std::wstring(item.key));
        // Whole folders are present when anything is inside; the other items by their files.
        EXPECT_EQ(item.presence == PresenceTest::EntryDirectly, item.kind == ItemKind::UserFolder);
        // An empty pattern is correct only for a whole folder. For another item it would leave
        // nothing to look for.
        EXPECT_EQ(item.pattern.empty(), item.presence == PresenceTest::EntryDirectly);
        // A browser's folder and receipt are derived from its key: for the key Chrome, the folder
        // Chrome inside the browsers' folder and the receipt Navigateur-Chrome. The other items
        // use the key itself as their receipt and a single folder level.
        if (item.kind == ItemKind::Browser) {
            EXPECT_EQ(item.folder, std::wstring(kBrowsersFolder) + L"\\" + std::wstring(item.key));
            EXPECT_EQ(item.receipt, L"Navigateur-" + std::wstring(item.key));
            EXPECT_EQ(item.pattern, L"=Bookmarks");
        } else {
            EXPECT_EQ(item.receipt, item.key);
            EXPECT_EQ(item.folder.find(L'\\'), std::wstring_view::npos);
        }
    }
}

// A fixed table gives the job of each kind. The two loops after it then compare the items with the
// order of the jobs in both directions, so neither an idle job nor an item that no job would save
// goes unnoticed.
TEST(Catalogue, EachJobSavesItsItemsInTheSequenceOrder) {
    const struct {
        ItemKind kind;
        Mode job;
    } cases[] = {
        {ItemKind::Drivers, Mode::Backup},       {ItemKind::UserFolder, Mode::FilesBackup},
        {ItemKind::Printers, Mode::FilesBackup}, {ItemKind::Browser, Mode::BrowserBackup},
        {ItemKind::Wifi, Mode::WiFiBackup},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavingJob(c.kind), c.job);
    // Every job of the order saves at least one item, and every item's job is in the order.
    for (const Mode job : kSavingJobOrder) {
        bool saves = false;
        for (const CatalogueItem& item : kCatalogue)
            saves = saves || SavingJob(item.kind) == job;
        EXPECT_TRUE(saves) << static_cast<int>(job);
    }
    // The reverse direction: an item whose job is absent from the order would be offered but never
    // saved.
    for (const CatalogueItem& item : kCatalogue) {
        bool ordered = false;
        for (const Mode job : kSavingJobOrder)
            ordered = ordered || SavingJob(item.kind) == job;
        EXPECT_TRUE(ordered) << std::string(item.key.begin(), item.key.end());
    }
}

TEST(Catalogue, LookupsByKey) {
    // Addresses are compared, not contents: the lookup must return the row of the catalogue
    // itself.
    for (const CatalogueItem& item : kCatalogue)
        EXPECT_EQ(FindCatalogueItem(item.key), &item);
    // Keys are found in any case, while an unknown or empty key gives null, which the caller has
    // to test.
    EXPECT_EQ(FindCatalogueItem(L"telechargements"), &CatalogueEntry(L"Telechargements"));
    EXPECT_EQ(FindCatalogueItem(L"WIFI"), &CatalogueEntry(L"WiFi"));
    EXPECT_EQ(FindCatalogueItem(L"Videos"), nullptr);
    EXPECT_EQ(FindCatalogueItem(L""), nullptr);
    EXPECT_EQ(FindCatalogueItem(L"Navigateur-Chrome"), nullptr) << "a receipt category is not a key";
    // Evaluated by the compiler, so this lookup has to remain usable in constant expressions.
    static_assert(CatalogueEntry(L"Imprimantes").kind == ItemKind::Printers);
}

} // namespace
