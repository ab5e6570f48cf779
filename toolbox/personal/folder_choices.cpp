/*
 * Turns a comma-separated selection into checked source and destination paths for a files job. The
 * selection is matched against the catalogue, then each folder found is paired with the user's own
 * path and its place under the backup root. The direction decides which of the two is read and
 * which is written. The first key that fails a test throws, so a caller gets choices for the whole
 * selection or none.
 */
#include "personal/folder_choices.h"

#include "core/error.h"
#include "core/files.h"
#include "core/modes.h"
#include "core/text.h"
#include "personal/copy_texts.h"
#include "personal/copy_targets.h"

namespace orvane::personal {

std::vector<SelectedFolder> SelectedFolders(std::wstring_view selections) {
    std::vector<SelectedFolder> selected;
    size_t start = 0;
    // Stepping past the end is what stops the loop: "a,b" has size 3 and start goes 0, 2, 4.
    while (start <= selections.size()) {
        size_t comma = selections.find(L',', start);
        if (comma == std::wstring_view::npos) comma = selections.size();
        const std::wstring_view key = selections.substr(start, comma - start);
        start = comma + 1;
        const destination::CatalogueItem* folder = destination::FindCatalogueItem(key);
        if (!folder || folder->kind != destination::ItemKind::UserFolder) continue;
        bool repeated = false;
        // Compares catalogue items, not text, so two spellings that resolve to the same item count
        // as one.
        for (const SelectedFolder& earlier : selected)
            repeated = repeated || earlier.folder == folder;
        if (!repeated) selected.push_back({folder, std::wstring(key)});
    }
    return selected;
}

bool PrintersWanted(std::wstring_view selections) noexcept {
    return core::SelectionHasKey(selections, destination::CatalogueEntry(L"Imprimantes").key);
}

std::vector<FolderChoice> GetOrvaneFolderChoices(const std::wstring& root, std::wstring_view choices,
                                                 bool isRestore, const UserFolders& userFolders,
                                                 const FolderExists& folderExists) {
    std::vector<FolderChoice> result;
    for (const SelectedFolder& selected : SelectedFolders(choices)) {
        const auto user = userFolders.find(selected.folder->key);
        // A key absent from the map is treated like a folder that did not resolve: an empty path,
        // refused below in either direction.
        const std::wstring userPath = user == userFolders.end() ? std::wstring() : user->second;
        const std::wstring archivePath = core::JoinPath(root, selected.folder->folder);
        const std::wstring& source = isRestore ? archivePath : userPath;
        const std::wstring& destination = isRestore ? userPath : archivePath;

        if (core::IsBlank(source) || !folderExists(source))
            throw core::Error(copy_text::Fill(copy_text::kFolderNotAccessible,
                                              {{L"key", selected.asWritten}, {L"source", source}}));
        if (core::IsBlank(destination))
            throw core::Error(
                copy_text::Fill(copy_text::kRestorePathMissing, {{L"key", selected.asWritten}}));

        const std::wstring sourceFull = AbsoluteWithSeparator(source);
        const std::wstring destinationFull = AbsoluteWithSeparator(destination);
        if (StartsWithIgnoringCase(sourceFull, destinationFull) ||
            StartsWithIgnoringCase(destinationFull, sourceFull))
            throw core::Error(copy_text::Fill(copy_text::kNestedFolders, {{L"key", selected.asWritten}}));

        result.push_back({std::wstring(selected.folder->key), WithoutTrailingSeparators(sourceFull),
                          WithoutTrailingSeparators(destinationFull)});
    }
    return result;
}

} // namespace orvane::personal
