/*
 * Walks the chosen folders and fills the copy queue with the files found, adding up their lengths.
 * AnalyseFolders takes a folder index from a stack, lists that folder, and lets ClassifyEntry
 * decide whether each entry is dropped, pushed as a folder or queued as a file. Listing failures
 * and unusable lengths go to the failure hook and the walk continues; the stop hook is called
 * before each listing.
 */
#include "personal/copy_analysis.h"

#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/timestamps.h"
#include "core/unique_handle.h"
#include "personal/copy_texts.h"

namespace orvane::personal {

namespace {

// The tag of a reparse point that the listing did not give, read from the entry itself; 0 when
// it cannot be read.
DWORD ReadReparseTag(const std::wstring& extendedPath) noexcept {
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself; without it the open would follow the
    // link and the tag would be lost. Asking only for attributes and sharing everything keeps
    // clear of programs that have the file open.
    core::UniqueHandle handle(::CreateFileW(
        extendedPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!handle || !::GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info))
        return 0;
    return info.ReparseTag;
}

} // namespace

DWORD ListFolderEntries(const std::wstring& extendedFolder, std::vector<ListedEntry>& entries) {
    entries.clear();
    return core::ForEachEntry(extendedFolder, [&](const core::FolderEntry& entry) {
        // A length that comes out negative from this cast is turned away in AnalyseFolders.
        entries.push_back({std::wstring(entry.name),
                           entry.attributes,
                           entry.reparseTag,
                           {static_cast<int64_t>(entry.size), core::ToTicks(entry.lastWrite)}});
        return true;
    });
}

// Folders are judged by the attribute alone, as following a junction could leave the source or
// loop back into it. A file whose tag could not be read arrives with tag 0 and is queued.
EntryAction ClassifyEntry(DWORD attributes, DWORD reparseTag) noexcept {
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool reparse = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (folder) return reparse ? EntryAction::Skip : EntryAction::EnterFolder;
    if (reparse && (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT))
        return EntryAction::Skip;
    return EntryAction::QueueFile;
}

void AnalyseFolders(const std::vector<FolderChoice>& choices, CopyQueue& queue, int64_t& totalBytes,
                    const AnalysisHooks& hooks) {
    // One listing buffer serves every folder. That works because the stack holds only queue
    // indices, nothing that points into the listing, and a folder's entries are finished before
    // the next listing clears them.
    std::vector<ListedEntry> entries;
    std::vector<uint32_t> stack;
    for (uint32_t choice = 0; choice < choices.size(); ++choice) {
        const std::wstring extendedSource = core::ExtendedLengthPath(choices[choice].source);
        // The source itself is the first folder, with an empty relative path. The last folder
        // pushed is taken first: with A and B listed in that order, B is walked before A.
        stack.assign(1, queue.AddFolder(choice, CopyQueue::kNoFolder, L""));
        while (!stack.empty()) {
            const uint32_t folder = stack.back();
            stack.pop_back();
            hooks.stopTest();

            const std::wstring extendedFolder = queue.JoinFolder(extendedSource, folder);
            const DWORD error = ListFolderEntries(extendedFolder, entries);
            if (error != 0 && error != ERROR_FILE_NOT_FOUND) { // no entry at all: an empty folder
                hooks.failure(copy_text::Fill(copy_text::kListingFailed,
                                              {{L"folder", queue.JoinFolder(choices[choice].source, folder)},
                                               {L"message", core::SystemMessage(error)}}));
                continue;
            }
            for (const ListedEntry& entry : entries) {
                // Only a file's tag affects the decision, so the extra open is spared for folders.
                DWORD tag = entry.reparseTag;
                if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    !(entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && tag == 0)
                    tag = ReadReparseTag(core::JoinPath(extendedFolder, entry.name));
                switch (ClassifyEntry(entry.attributes, tag)) {
                case EntryAction::Skip:
                    break;
                case EntryAction::EnterFolder:
                    stack.push_back(queue.AddFolder(choice, folder, entry.name));
                    break;
                case EntryAction::QueueFile:
                    if (entry.stamp.size < 0) {
                        hooks.failure(copy_text::Fill(
                            copy_text::kUnreadableEntry,
                            {{L"path", core::JoinPath(queue.JoinFolder(choices[choice].source, folder),
                                                      entry.name)}}));
                        // Leaves the switch only: this file is neither queued nor counted, and the
                        // next entry follows.
                        break;
                    }
                    queue.AddFile(folder, entry.name, entry.stamp);
                    totalBytes += entry.stamp.size;
                    break;
                }
            }
            if (queue.size() % 250 == 0) hooks.folderDone(queue.size());
        }
    }
}

} // namespace orvane::personal
