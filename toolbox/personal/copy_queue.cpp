/*
 * Stores folders and files as small records whose offsets point into one growing text. A folder
 * must be added before its subfolders and files, which refer to it by index. Offsets survive
 * growth of the text, but views from FolderPath and Name may not outlive the next addition.
 */
#include "personal/copy_queue.h"

#include "core/error.h"

namespace orvane::personal {

// With an empty queue, the source gets offset 0, length 0; "Docs" below it gets offset 0, length
// 4; "2024" below that appends "Docs\2024" at offset 4, length 9.
uint32_t CopyQueue::AddFolder(uint32_t choice, uint32_t parent, std::wstring_view name) {
    Folder folder{text_.size(), 0, choice};
    if (parent != kNoFolder) {
        const Folder& above = folders_[parent];
        folder.choice = above.choice;
        if (above.length > 0) {
            // Copy out first: appending may move the text the parent's path lives in.
            const std::wstring parentPath(FolderPath(parent));
            text_ += parentPath;
            text_ += L'\\';
        }
        text_ += name;
        folder.length = static_cast<uint32_t>(text_.size() - folder.offset);
    }
    // The last index value is reserved for kNoFolder, so it must not be given to a folder.
    if (folders_.size() >= kNoFolder) throw core::Error(L"Trop de dossiers à analyser.");
    folders_.push_back(folder);
    return static_cast<uint32_t>(folders_.size() - 1);
}

void CopyQueue::AddFile(uint32_t folder, std::wstring_view name, const FileStamp& stamp) {
    files_.push_back(
        {stamp.size, stamp.writeTicks, text_.size(), folder, static_cast<uint16_t>(name.size())});
    text_ += name;
}

std::wstring CopyQueue::JoinFolder(std::wstring_view base, uint32_t folder) const {
    const std::wstring_view relative = FolderPath(folder);
    std::wstring path;
    path.reserve(base.size() + relative.size() + 1);
    path += base;
    if (!relative.empty()) {
        // A base such as "D:\" already ends in a separator and gets no second one.
        if (!path.empty() && path.back() != L'\\') path += L'\\';
        path += relative;
    }
    return path;
}

std::wstring CopyQueue::JoinFile(std::wstring_view base, size_t file) const {
    std::wstring path = JoinFolder(base, files_[file].folder);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    path += Name(file);
    return path;
}

size_t CopyQueue::MemoryBytes() const noexcept {
    return folders_.capacity() * sizeof(Folder) + files_.capacity() * sizeof(File) +
           text_.capacity() * sizeof(wchar_t);
}

} // namespace orvane::personal
