/*
 * Answers whether a destination file exists, from one listing held in memory or, when the folder
 * could not be listed, from a query per file. Load replaces the state of the previous folder and
 * must come before the lookups. Files copied afterwards are added through NoteFile, which keeps
 * the listing current.
 */
#include "personal/destination_listing.h"

#include <windows.h>

#include "core/files.h"
#include "core/timestamps.h"
#include "personal/copy_analysis.h"

namespace orvane::personal {

namespace {

int64_t Size(DWORD high, DWORD low) noexcept {
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 5
    // give 4294967301.
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

} // namespace

std::optional<FileStamp> ExistingFileAt(const std::wstring& extendedPath) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(extendedPath.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return FileStamp{Size(data.nFileSizeHigh, data.nFileSizeLow), core::ToTicks(data.ftLastWriteTime)};
}

std::wstring DestinationListing::Key(std::wstring_view name) {
    std::wstring key(name);
    // Upper-casing both stored and requested names makes the map ignore case, so every access must
    // go through Key.
    if (!key.empty()) ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

void DestinationListing::Load(const std::wstring& extendedFolder) {
    folder_ = extendedFolder;
    entries_.clear();
    std::vector<ListedEntry> listed;
    const DWORD error = ListFolderEntries(extendedFolder, listed);
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
        exists_ = false; // no such folder: nothing in it
        listed_ = true;
        return;
    }
    exists_ = error == 0 || core::IsDirectory(extendedFolder);
    // "File not found" from a folder that does exist counts as an empty listing, not as a failure.
    listed_ = error == 0 || (error == ERROR_FILE_NOT_FOUND && exists_);
    if (!listed_) return; // asked file by file
    for (const ListedEntry& entry : listed)
        entries_[Key(entry.name)] = {(entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, entry.stamp};
}

std::optional<FileStamp> DestinationListing::ExistingFile(std::wstring_view name) const {
    if (!listed_) return ExistingFileAt(core::JoinPath(folder_, name));
    const auto found = entries_.find(Key(name));
    if (found == entries_.end() || found->second.folder) return std::nullopt;
    return found->second.stamp;
}

void DestinationListing::NoteFile(std::wstring_view name, const FileStamp& stamp) {
    // Without a listing nothing is noted, because ExistingFile then asks the disk each time.
    if (listed_) entries_[Key(name)] = {false, stamp};
}

} // namespace orvane::personal
