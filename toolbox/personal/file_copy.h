// One file's copy through a temporary file in the destination's folder, and file digests, with
// the buffer of the lane that copies. Paths are given in the extended-length form; failures throw
// core::SystemError carrying the system's own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "core/digest.h"
#include "core/unique_handle.h"

namespace orvane::personal {

struct ChunkHooks {
    std::function<void()> beforeWrite;           // the stop test; what it throws ends the copy
    std::function<void(uint32_t bytes)> written; // after each chunk is written
};

// The destination folder of the files a lane copies, opened once for the files of that folder that
// come one after another: each temporary file is made, and renamed, relative to it, which spares
// the system a walk of the whole path for each of those names. Held without delete sharing: the
// folder cannot be renamed or removed while files are copied into it.
class DestinationFolder {
public:
    // The handle of the folder `extendedPath`: the one held when it is the same folder, else that
    // folder opened now. A missing folder (there for an earlier file of the run, then gone) is
    // made again from `ordinaryPath`, once, when one is given.
    HANDLE Hold(const std::wstring& extendedPath, const std::wstring& ordinaryPath);

private:
    std::wstring path_;
    core::UniqueHandle handle_;
};

struct CopyRequest {
    std::wstring from;      // source, opened for reading with read and write sharing
    std::wstring temporary; // new file in the destination's folder (fails if the name exists)
    std::wstring to;        // final name, in the same folder
    std::wstring folder;    // the destination's folder (ordinary form), made again if it vanished
    // The lane's held folder; none: the folder is opened for this file alone.
    DestinationFolder* destination = nullptr;
    bool replace = false;      // a file at the final name is replaced; otherwise nothing is overwritten
    bool networkDrive = false; // a network drive: written through before the file takes its name,
                               // and renamed by the target's full path
    uint64_t writeTicks = 0;   // the last-write time (UTC) the copy receives
    core::Sha256* sourceDigest = nullptr; // when given, receives every byte read from the source
};

// Copies the source into the temporary file chunk by chunk, gives it the last-write time and
// renames it, through its own handle and relative to the held folder, to the final name, which
// therefore only ever holds a complete copy; then closes it. On any failure, or when a hook
// throws, the temporary file is deleted and the exception goes on. A folder standing at the
// final name fails.
void CopyThroughTemporary(const CopyRequest& request, std::span<std::byte> buffer, const ChunkHooks& hooks);

// A path's folder and last name; a drive's or a share's root keeps its separator (\\?\D:\).
// Throws SystemError for a path with no folder or no name.
std::pair<std::wstring, std::wstring> SplitFolderAndName(const std::wstring& path);

// True for a path on a network drive (a UNC path, or a letter mapped to a share).
bool IsNetworkPath(const std::wstring& path);

// How a digest reads its file: through the system's cache, or from the medium itself
// (FILE_FLAG_NO_BUFFERING: `buffer` must then be page-aligned and a multiple of 4096 bytes).
enum class DigestRead { Cached, Unbuffered };

// SHA-256 of a whole file, read through `buffer` with read and write sharing.
core::Sha256Digest FileDigest(const std::wstring& extendedPath, std::span<std::byte> buffer,
                              DigestRead read = DigestRead::Cached);

} // namespace orvane::personal
