// The personal folders a files job copies: the user folders of the catalogue a selection
// names, and the folder choices built from them (Get-OrvaneFolderChoices).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "destination/catalogue.h"

namespace orvane::personal {

// Get-OrvaneUserFolders' result: the user's path for each folder key, empty when the folder
// does not resolve.
using UserFolders = std::map<std::wstring, std::wstring, std::less<>>;

struct FolderChoice {
    std::wstring key;         // the folder key as the catalogue spells it
    std::wstring source;      // full path read, without trailing backslash
    std::wstring destination; // full path written, without trailing backslash
};

// One user folder of a selection: the catalogue's item and the key as the selection wrote it.
struct SelectedFolder {
    const destination::CatalogueItem* folder;
    std::wstring asWritten;
};

// The user folders of a comma-separated selection, in order, letter case ignored; a repeated
// key keeps its first occurrence; keys of other items (Imprimantes) and unknown keys are dropped.
std::vector<SelectedFolder> SelectedFolders(std::wstring_view selections);

// True when the selection holds the printers key Imprimantes (letter case ignored).
bool PrintersWanted(std::wstring_view selections) noexcept;

// Whether a path is an existing folder; the real test by default, a table in tests.
using FolderExists = std::function<bool(const std::wstring& path)>;

// Get-OrvaneFolderChoices: one choice per selected folder key, source and destination by the
// direction. Throws core::Error with the user's message for the first key that fails: a source
// that is not an existing folder, a missing restore path, or folders nested in each other.
std::vector<FolderChoice> GetOrvaneFolderChoices(const std::wstring& root, std::wstring_view choices,
                                                 bool isRestore, const UserFolders& userFolders,
                                                 const FolderExists& folderExists);

} // namespace orvane::personal
