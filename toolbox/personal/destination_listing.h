// What a destination folder already holds, read once when the copy reaches the folder: the
// existence test of each of its files (skip or copy) is then a lookup, not a query of the
// file system per file. Names are compared as the file system does, without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "personal/copy_rules.h"

namespace orvane::personal {

class DestinationListing {
public:
    // Reads the folder's entries (extended-length path). A folder that does not exist holds
    // nothing; a folder that cannot be listed is asked file by file instead.
    void Load(const std::wstring& extendedFolder);

    bool FolderExists() const noexcept { return exists_; }
    void NoteFolderMade() noexcept { exists_ = true; }

    // The stamp of the file of that name when one exists (a folder of that name is not a file).
    std::optional<FileStamp> ExistingFile(std::wstring_view name) const;

    // A file the copy has just put there.
    void NoteFile(std::wstring_view name, const FileStamp& stamp);

private:
    struct Entry {
        bool folder;
        FileStamp stamp;
    };
    static std::wstring Key(std::wstring_view name);

    std::wstring folder_;
    bool exists_ = false;
    bool listed_ = false;
    std::unordered_map<std::wstring, Entry> entries_;
};

// The stamp of an existing file (not a folder) at an extended-length path.
std::optional<FileStamp> ExistingFileAt(const std::wstring& extendedPath) noexcept;

} // namespace orvane::personal
