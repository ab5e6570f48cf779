// The ZIP container on zlib, in memory: a writer (deflate at the best level, names in UTF-8)
// and a reader (stored and deflated entries, data descriptors and ZIP64 fields where they
// appear, CRC-32 checked), and the extraction into a folder that keeps every entry below it.
// The Wi-Fi worker and the archive editor share it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::personal {

// Builds an archive entry by entry, in the order of the calls.
class ZipWriter {
public:
    // `name` uses '/' between folders, as the format wants; a name ending with '/' is a folder.
    // The content is deflated at the best level. Throws core::Error on a zlib failure.
    void Add(std::wstring_view name, std::string_view content);
    // The archive's bytes (central directory and end record appended). Call once.
    std::string Finish();

private:
    struct Entry {
        std::string name; // UTF-8
        uint32_t crc = 0;
        uint32_t compressedSize = 0, size = 0;
        uint32_t offset = 0;
        uint16_t method = 0, flags = 0, time = 0, date = 0;
    };
    static void PutFields(std::string& out, const Entry& entry);

    std::vector<Entry> entries_;
    std::string bytes_;
};

struct ZipEntryInfo {
    std::wstring name; // as stored: '/' between folders
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0, size = 0, localOffset = 0;
    bool IsFolder() const; // a name that ends with a separator
};

// Reads an archive held in memory (the bytes must outlive the reader). The constructor reads
// the central directory and throws core::Error("Archive ZIP illisible : ...") when the bytes
// are no ZIP archive; Read throws for a damaged entry ("Entrée ZIP endommagée : {name}").
class ZipReader {
public:
    explicit ZipReader(std::string_view bytes);
    const std::vector<ZipEntryInfo>& entries() const noexcept { return entries_; }
    std::string Read(const ZipEntryInfo& entry) const;

private:
    std::string_view bytes_;
    std::vector<ZipEntryInfo> entries_;
};

// The relative Windows path an entry name stands for inside an extraction folder ('/' and '\'
// both separate; "." parts dropped), or an empty text when the name would lead outside the
// folder or is not a plain relative name: a ".." part (trailing dots and spaces ignored, as
// Windows ignores them), a drive or stream colon, a leading separator, nothing but separators.
std::wstring ZipEntryRelativePath(std::wstring_view name);

// Writes every entry below `folder` (which must exist), creating sub-folders as the names ask.
// Every name is checked before anything is written: one that would lead outside fails the
// whole extraction with core::Error("Entrée ZIP hors du dossier d'extraction refusée : {name}").
// A reparse point (junction, symbolic link) met on the way below `folder` fails it too.
void ExtractZip(std::string_view zipBytes, const std::wstring& folder);

} // namespace orvane::personal
