// The copy queue: one record per file found by the analysis, in the order found, held in
// memory for the whole run. Paths are not stored whole: each folder keeps its path relative to
// its choice's source once, each file its name, so a file costs a 32-byte record and its name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "personal/copy_rules.h"

namespace orvane::personal {

class CopyQueue {
public:
    static constexpr uint32_t kNoFolder = UINT32_MAX;

    // A folder of choice `choice`: its source itself when `parent` is kNoFolder, else the
    // entry `name` of folder `parent`. Returns the folder's index.
    uint32_t AddFolder(uint32_t choice, uint32_t parent, std::wstring_view name);

    // Appends a file of folder `folder` with its analysed length and last-write time.
    void AddFile(uint32_t folder, std::wstring_view name, const FileStamp& stamp);

    size_t size() const noexcept { return files_.size(); }
    bool empty() const noexcept { return files_.empty(); }

    uint32_t FolderOf(size_t file) const noexcept { return files_[file].folder; }
    uint32_t ChoiceOf(uint32_t folder) const noexcept { return folders_[folder].choice; }
    FileStamp Stamp(size_t file) const noexcept { return {files_[file].size, files_[file].writeTicks}; }

    // The folder's path relative to its choice's source ("" for the source itself).
    std::wstring_view FolderPath(uint32_t folder) const noexcept {
        return {text_.data() + folders_[folder].offset, folders_[folder].length};
    }
    std::wstring_view Name(size_t file) const noexcept {
        return {text_.data() + files_[file].nameOffset, files_[file].nameLength};
    }

    // `base` joined with the folder's relative path and the file's name.
    std::wstring JoinFile(std::wstring_view base, size_t file) const;
    std::wstring JoinFolder(std::wstring_view base, uint32_t folder) const;

    // The memory the queue holds (capacities, not sizes).
    size_t MemoryBytes() const noexcept;

private:
    struct Folder {
        uint64_t offset;
        uint32_t length;
        uint32_t choice;
    };
    struct File {
        int64_t size;
        uint64_t writeTicks;
        uint64_t nameOffset;
        uint32_t folder;
        uint16_t nameLength;
    };
    static_assert(sizeof(File) == 32);

    std::vector<Folder> folders_;
    std::vector<File> files_;
    std::wstring text_; // folder paths and file names, back to back
};

} // namespace orvane::personal
