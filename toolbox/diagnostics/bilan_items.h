// The check of a PC folder: the eleven items of the catalogue as the check-and-backups dialog
// and its report show them, each judged from the files present in the backup tree and from
// the receipt its backup worker left in .Orvane-Controles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "destination/catalogue.h"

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

// True when a file name passes a FileBelow pattern (letter case ignored).
bool MatchesPresencePattern(std::wstring_view fileName, std::wstring_view pattern);

// The state of an item from its presence and, when present, the receipt's bytes (none: no
// receipt file, or it could not be read). Bytes that are not JSON, or lack a boolean Success
// (and, when Success is true, a boolean Verified), leave "Présent / non vérifié".
BilanItem JudgeBilanItem(const destination::CatalogueItem& spec, bool present,
                         const std::optional<std::string>& receipt);

// Get-OrvaneBilanItems: the eleven items of the catalogue for a PC folder, in its order,
// judged now from its files.
std::vector<BilanItem> GetOrvaneBilanItems(const std::wstring& pcFolder);

// Whether the item's files are there: the sub-folder is a folder and its presence test holds.
// Listing errors are ignored; the search stops at the first hit.
bool BilanItemPresent(const std::wstring& pcFolder, const destination::CatalogueItem& spec);

} // namespace orvane::diagnostics
