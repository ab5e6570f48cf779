// The check of a PC folder: the eleven items of the check-and-backups dialog and of its
// report, each judged from the files present in the backup tree and from the receipt its
// backup worker left in .Orvane-Controles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::diagnostics {

// The state texts, as the dialog and the report show them.
inline constexpr wchar_t kStateMissing[] = L"Manquant";
inline constexpr wchar_t kStateUnverified[] = L"Présent / non vérifié";
inline constexpr wchar_t kStateSaved[] = L"Sauvegardé";
inline constexpr wchar_t kStateVerified[] = L"Vérifié (à la date du contrôle)";
inline constexpr wchar_t kStateIncomplete[] = L"Incomplet / erreur";

struct BilanItem {
    std::wstring key, label, state;
    bool present = false;
    bool verified = false;
};

// How an item's presence is tested.
enum class PresenceTest {
    FileBelow,     // a file whose name ends with `pattern` anywhere below (hidden and system left out)
    EntryDirectly, // any entry directly inside, hidden and system ones included
};

struct BilanItemSpec {
    const wchar_t* key;
    const wchar_t* label;
    const wchar_t* subPath; // below the PC folder
    PresenceTest test;
    const wchar_t* pattern; // FileBelow: ".inf", or an exact name with a leading "=" ("=Bookmarks")
};

// The fixed item table, in the order of the dialog and of the report.
inline constexpr BilanItemSpec kBilanItems[] = {
    {L"Drivers", L"Pilotes Windows", L"Drivers", PresenceTest::FileBelow, L".inf"},
    {L"Bureau", L"Mon Bureau", L"Bureau", PresenceTest::EntryDirectly, L""},
    {L"Documents", L"Mes documents", L"Mes documents", PresenceTest::EntryDirectly, L""},
    {L"Images", L"Mes images", L"Mes images", PresenceTest::EntryDirectly, L""},
    {L"Musique", L"Ma musique", L"Ma musique", PresenceTest::EntryDirectly, L""},
    {L"Telechargements", L"Téléchargements", L"Téléchargements", PresenceTest::EntryDirectly, L""},
    {L"Chrome", L"Favoris Chrome", L"Navigateurs\\Chrome", PresenceTest::FileBelow, L"=Bookmarks"},
    {L"Edge", L"Favoris Edge", L"Navigateurs\\Edge", PresenceTest::FileBelow, L"=Bookmarks"},
    {L"Brave", L"Favoris Brave", L"Navigateurs\\Brave", PresenceTest::FileBelow, L"=Bookmarks"},
    {L"WiFi", L"Réseaux Wi-Fi", L"WiFi", PresenceTest::FileBelow, L".orvwifi"},
    {L"Imprimantes", L"Mes imprimantes", L"Imprimantes", PresenceTest::FileBelow, L".printerExport"},
};

// The receipt's name without extension: "Navigateur-{key}" for the browsers, the key otherwise.
std::wstring ReceiptKeyOf(std::wstring_view key);

// True when a file name passes a FileBelow pattern (letter case ignored).
bool MatchesPresencePattern(std::wstring_view fileName, std::wstring_view pattern);

// The state of an item from its presence and, when present, the receipt's bytes (none: no
// receipt file, or it could not be read). Bytes that are not JSON, or lack a boolean Success
// (and, when Success is true, a boolean Verified), leave "Présent / non vérifié".
BilanItem JudgeBilanItem(const BilanItemSpec& spec, bool present, const std::optional<std::string>& receipt);

// Get-OrvaneBilanItems: the eleven items for a PC folder, judged now from its files.
std::vector<BilanItem> GetOrvaneBilanItems(const std::wstring& pcFolder);

// Whether the item's files are there: the sub-folder is a folder and its presence test holds.
// Listing errors are ignored; the search stops at the first hit.
bool BilanItemPresent(const std::wstring& pcFolder, const BilanItemSpec& spec);

} // namespace orvane::diagnostics
