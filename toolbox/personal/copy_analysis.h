// The analysis of the files copy worker: every selected folder walked depth-first with a stack,
// each file queued with its length and time, reparse-point folders and link files left alone.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "personal/copy_queue.h"
#include "personal/folder_choices.h"

namespace orvane::personal {

enum class EntryAction { Skip, EnterFolder, QueueFile };

// What the analysis does with one listed entry, from its attributes and, for a reparse point,
// its tag: a folder with a reparse point (junction, link, mount, anything) is skipped; a file
// that is a symbolic link or a junction is skipped; any other file (a OneDrive placeholder,
// for one) is queued; plain folders are entered.
EntryAction ClassifyEntry(DWORD attributes, DWORD reparseTag) noexcept;

// One entry of a folder listing.
struct ListedEntry {
    std::wstring name;
    DWORD attributes;
    DWORD reparseTag; // from the listing; 0 where it gives none
    FileStamp stamp;
};

// Every entry of a folder (extended-length path), hidden and system ones included, in listing
// order, "." and ".." left out. Returns 0, or the system's error code of a failed listing
// (ERROR_FILE_NOT_FOUND when the folder holds no entry at all, not even "." and "..").
DWORD ListFolderEntries(const std::wstring& extendedFolder, std::vector<ListedEntry>& entries);

struct AnalysisHooks {
    std::function<void()> stopTest;                        // once per folder taken from the stack
    std::function<void(size_t queued)> folderDone;         // after each folder's entries
    std::function<void(const std::wstring& text)> failure; // a failure text that lets the run go on
};

// Walks each choice's source in order, appending its files to `queue` and their lengths to
// `totalBytes`. Paths of any length.
void AnalyseFolders(const std::vector<FolderChoice>& choices, CopyQueue& queue, int64_t& totalBytes,
                    const AnalysisHooks& hooks);

} // namespace orvane::personal
