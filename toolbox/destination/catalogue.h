// What the toolbox can save into a PC folder, one row per item: its key (the selection key
// the dialogs and workers pass around), the label the dialogs and reports show, its folder
// in the PC folder, the category of the receipt its backup leaves, what it is (which decides
// the job that saves it) and how its presence in the PC folder is judged. The files dialogs,
// the folder choices, the browser lists, the check-and-backups items and the sequence all
// read this table.
#pragma once

#include <string_view>

#include "core/modes.h"

namespace orvane::destination {

enum class ItemKind {
    Drivers,    // the drivers backup
    UserFolder, // one of the user's personal folders, copied by the files job
    Printers,   // the printers' configuration export, made by the files job
    Browser,    // one browser's favourites
    Wifi,       // the Wi-Fi profiles' archive
};

// How an item's presence in the PC folder is judged.
enum class PresenceTest {
    FileBelow,     // a file passing `pattern` anywhere below (hidden and system left out)
    EntryDirectly, // any entry directly inside, hidden and system ones included
};

struct CatalogueItem {
    std::wstring_view key;
    std::wstring_view label;
    std::wstring_view folder;  // below the PC folder
    std::wstring_view receipt; // the receipt's category (its file name without extension)
    ItemKind kind;
    PresenceTest presence;
    std::wstring_view pattern; // FileBelow: an ending (".inf"), or an exact name after "=" ("=Bookmarks")
};

// In the order of the check-and-backups dialog and of its report.
inline constexpr CatalogueItem kCatalogue[] = {
    {L"Drivers", L"Pilotes Windows", L"Drivers", L"Drivers", ItemKind::Drivers, PresenceTest::FileBelow,
     L".inf"},
    {L"Bureau", L"Mon Bureau", L"Bureau", L"Bureau", ItemKind::UserFolder, PresenceTest::EntryDirectly, L""},
    {L"Documents", L"Mes documents", L"Mes documents", L"Documents", ItemKind::UserFolder,
     PresenceTest::EntryDirectly, L""},
    {L"Images", L"Mes images", L"Mes images", L"Images", ItemKind::UserFolder, PresenceTest::EntryDirectly,
     L""},
    {L"Musique", L"Ma musique", L"Ma musique", L"Musique", ItemKind::UserFolder, PresenceTest::EntryDirectly,
     L""},
    {L"Telechargements", L"Téléchargements", L"Téléchargements", L"Telechargements", ItemKind::UserFolder,
     PresenceTest::EntryDirectly, L""},
    {L"Chrome", L"Favoris Chrome", L"Navigateurs\\Chrome", L"Navigateur-Chrome", ItemKind::Browser,
     PresenceTest::FileBelow, L"=Bookmarks"},
    {L"Edge", L"Favoris Edge", L"Navigateurs\\Edge", L"Navigateur-Edge", ItemKind::Browser,
     PresenceTest::FileBelow, L"=Bookmarks"},
    {L"Brave", L"Favoris Brave", L"Navigateurs\\Brave", L"Navigateur-Brave", ItemKind::Browser,
     PresenceTest::FileBelow, L"=Bookmarks"},
    {L"WiFi", L"Réseaux Wi-Fi", L"WiFi", L"WiFi", ItemKind::Wifi, PresenceTest::FileBelow, L".orvwifi"},
    {L"Imprimantes", L"Mes imprimantes", L"Imprimantes", L"Imprimantes", ItemKind::Printers,
     PresenceTest::FileBelow, L".printerExport"},
};

// The folder of the PC folder that holds the browsers' folders.
inline constexpr std::wstring_view kBrowsersFolder = L"Navigateurs";

// The item of that key (exact spelling), looked up while compiling: a key the table lacks
// does not compile.
consteval const CatalogueItem& CatalogueEntry(std::wstring_view key) {
    for (const CatalogueItem& item : kCatalogue)
        if (item.key == key) return item;
    throw "not a catalogue key";
}

// The item of a key as a selection may write it (letter case ignored), or none.
const CatalogueItem* FindCatalogueItem(std::wstring_view key) noexcept;

// The job that saves the items of that kind: Backup (drivers), FilesBackup (user folders and
// printers), BrowserBackup, WiFiBackup.
core::Mode SavingJob(ItemKind kind) noexcept;

// The jobs in the order a sequence runs them.
inline constexpr core::Mode kSavingJobOrder[] = {core::Mode::Backup, core::Mode::FilesBackup,
                                                 core::Mode::BrowserBackup, core::Mode::WiFiBackup};

} // namespace orvane::destination
