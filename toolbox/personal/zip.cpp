/*
 * Builds ZIP archives in memory, reads them back and unpacks them to disk. The writer appends each
 * entry's local header and packed data to one growing buffer and remembers its fields; finishing
 * replays those fields as the central directory and closes with the end record. The reader works
 * the other way round: it finds the end record from the back, walks the central directory, and
 * goes to a local header only to learn where the data begins. Extraction checks all names first,
 * then writes entry by entry. Bad input and failures surface as core::Error.
 */
#include "personal/zip.h"

#include <windows.h>

#include <zlib.h>

#include <algorithm>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::personal {

namespace {

using core::Error;

// Signatures are written low byte first, so 0x04034b50 appears in the archive as the bytes 50 4B
// 03 04, "PK" and two numbers.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
// Bit 11 of an entry's flags says that its name is UTF-8. The writer sets it only for names that
// are not pure ASCII.
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint16_t kVersion = 20;
// Larger entries are refused rather than allocated: Wi-Fi profiles weigh a few kilobytes.
constexpr uint64_t kLargestEntry = 256ull << 20;

std::wstring Unreadable(std::wstring_view why) {
    return L"Archive ZIP illisible : " + std::wstring(why);
}

std::wstring Damaged(std::wstring_view name) {
    return L"Entrée ZIP endommagée : " + std::wstring(name);
}

// Little-endian fields at a checked offset.
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
    // Comparing with the bytes left, not with offset + size, keeps huge values read from an
    // archive from wrapping around. In 100 bytes, offset 90 leaves 10: size 10 passes, size 11
    // fails.
    bool Has(uint64_t offset, uint64_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    // Builds the value from its highest byte down, so 50 4B 05 06 gives 0x06054b50. It throws when
    // the field runs past the end, which lets callers pass offsets taken straight from the
    // archive.
    uint64_t Field(uint64_t offset, int size) const {
        if (!Has(offset, static_cast<uint64_t>(size))) throw Error(Unreadable(L"structure tronquée"));
        uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes_[offset + static_cast<uint64_t>(i)]);
        return value;
    }
    uint16_t U16(uint64_t offset) const { return static_cast<uint16_t>(Field(offset, 2)); }
    uint32_t U32(uint64_t offset) const { return static_cast<uint32_t>(Field(offset, 4)); }
    uint64_t U64(uint64_t offset) const { return Field(offset, 8); }
    std::string_view Span(uint64_t offset, uint64_t size) const {
        if (!Has(offset, size)) throw Error(Unreadable(L"structure tronquée"));
        return bytes_.substr(offset, size);
    }
    size_t size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
};

void Put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

// zlib takes a 32-bit length, so the data goes in slices of at most 1 GiB. Empty data gives 0, the
// same value Add writes for a folder.
uint32_t Crc32(std::string_view data) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    size_t left = data.size();
    while (left > 0) {
        const uInt part = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = ::crc32(crc, bytes, part);
        bytes += part;
        left -= part;
    }
    return static_cast<uint32_t>(crc);
}

std::string Deflate(std::string_view data) {
    z_stream stream{};
    // Negative window bits ask for raw deflate data without zlib's header and trailer, which is
    // what a ZIP entry holds. Inflate must use the same setting.
    if (::deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(L"Compression ZIP impossible (zlib).");
    // The bound is the worst case for this length, so a single deflate call with Z_FINISH has room
    // to complete.
    std::string out(::deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    // The cast keeps 32 bits only; Add then refuses, through Size32, a content too long for them.
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = ::deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    ::deflateEnd(&stream);
    // Tested after deflateEnd, so that the throw does not leak zlib's state.
    if (status != Z_STREAM_END) throw Error(L"Compression ZIP impossible (zlib).");
    return out;
}

// Raw deflate data that must give exactly `size` bytes.
bool Inflate(std::string_view data, uint64_t size, std::string& out) {
    out.assign(static_cast<size_t>(size), '\0');
    z_stream stream{};
    if (::inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    // One spare byte shows an entry that inflates to more than it declares.
    char spare = 0;
    // An entry declared empty still needs somewhere to write: its stream must end without
    // producing a byte, and one that lands in `spare` makes total_out 1 instead of 0.
    stream.next_out = size ? reinterpret_cast<Bytef*>(out.data()) : reinterpret_cast<Bytef*>(&spare);
    stream.avail_out = size ? static_cast<uInt>(size) : 1;
    int status = ::inflate(&stream, Z_FINISH);
    // The buffer can be full before zlib has read the end marker. For a declared size of 5, the
    // second call either ends with total_out still 5, or writes a sixth byte and the entry is
    // rejected.
    if (status == Z_BUF_ERROR && size && stream.avail_out == 0) {
        stream.next_out = reinterpret_cast<Bytef*>(&spare);
        stream.avail_out = 1;
        status = ::inflate(&stream, Z_FINISH);
    }
    const bool whole = status == Z_STREAM_END && stream.total_out == size;
    ::inflateEnd(&stream);
    return whole;
}

std::wstring DecodeName(std::string_view raw, bool utf8) {
    if (utf8) return core::Utf8ToWide(raw);
    // MultiByteToWideChar treats a length of zero as an error, so an empty name is answered here.
    if (raw.empty()) return {};
    // Without the UTF-8 flag, names are in the DOS code page of the format (437).
    const int length = ::MultiByteToWideChar(437, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
    std::wstring name(static_cast<size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(437, 0, raw.data(), static_cast<int>(raw.size()), name.data(), length);
    return name;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void DosNow(uint16_t& time, uint16_t& date) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // Hours, minutes and seconds take 5, 6 and 5 bits, hence seconds in steps of two: 14:30:50
    // gives 14 * 2048 + 30 * 32 + 25 = 29657.
    time = static_cast<uint16_t>((now.wHour << 11) | (now.wMinute << 5) | (now.wSecond / 2));
    // The year is counted from 1980 in the top 7 bits; an earlier clock is held at 1980 so that
    // the count cannot go negative.
    date =
        static_cast<uint16_t>(((std::max<int>(now.wYear, 1980) - 1980) << 9) | (now.wMonth << 5) | now.wDay);
}

uint32_t Size32(size_t size) {
    // 0xFFFFFFFF itself is refused too: in these fields it means that the real value is in a ZIP64
    // field, and this writer makes none.
    if (size >= 0xFFFFFFFFull) throw Error(L"Entrée ZIP trop grande.");
    return static_cast<uint32_t>(size);
}

} // namespace

// ---- writer ---------------------------------------------------------------------------------------

// The fields a local header and a central header share, from the version needed to the length
// of the extra field (none is written).
void ZipWriter::PutFields(std::string& out, const Entry& entry) {
    Put16(out, kVersion);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, entry.time);
    Put16(out, entry.date);
    // The checksum and sizes are known before the header is written, because Add compresses first;
    // no data descriptor has to follow the data.
    Put32(out, entry.crc);
    Put32(out, entry.compressedSize);
    Put32(out, entry.size);
    Put16(out, static_cast<uint16_t>(entry.name.size()));
    Put16(out, 0);
}

// A name ending with '/' makes a folder entry: its content is ignored, and it is stored with zero
// sizes and checksum.
void ZipWriter::Add(std::wstring_view name, std::string_view content) {
    Entry entry;
    entry.name = core::WideToUtf8(name);
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    const std::string packed = folder ? std::string() : Deflate(content);
    entry.method = folder ? kStored : kDeflated;
    entry.flags = IsAscii(entry.name) ? 0 : kUtf8Flag;
    entry.crc = folder ? 0 : Crc32(content);
    entry.size = Size32(folder ? 0 : content.size());
    entry.compressedSize = Size32(packed.size());
    // Taken before anything is appended, this is where the local header will start. A first entry
    // "a.xml" with 40 packed bytes takes 30 + 5 + 40, so the next offset is 75.
    entry.offset = Size32(bytes_.size());
    DosNow(entry.time, entry.date);

    // The last refusal that depends on the entry itself; none of them has touched bytes_ yet, so
    // the buffer still ends at a whole entry.
    if (entry.name.size() > 0xFFFF) throw Error(L"Nom d'entrée ZIP trop long.");
    Put32(bytes_, kLocalSignature);
    PutFields(bytes_, entry);
    bytes_ += entry.name;
    bytes_ += packed;
    // Called only for its check: it throws once the archive has outgrown 32-bit offsets.
    Size32(bytes_.size());
    entries_.push_back(std::move(entry));
}

std::string ZipWriter::Finish() {
    // Must be read before the loop, which appends to the same buffer. With the single 75-byte
    // entry "a.xml", the directory starts at 75 and takes 46 + 5 = 51 bytes.
    const uint32_t directoryOffset = Size32(bytes_.size());
    for (const Entry& entry : entries_) {
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        Put32(bytes_, kCentralSignature);
        Put16(bytes_, kVersion); // made by: MS-DOS attributes, 2.0
        PutFields(bytes_, entry);
        Put16(bytes_, 0); // comment
        Put16(bytes_, 0); // disk
        Put16(bytes_, 0); // internal attributes
        // Read as MS-DOS attributes because of the "made by" value above, so the directory bit
        // marks a folder.
        Put32(bytes_, folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
        Put32(bytes_, entry.offset);
        bytes_ += entry.name;
    }
    const uint32_t directorySize = Size32(bytes_.size() - directoryOffset);
    // 0xFFFF is the ZIP64 marker for the entry count, so 65534 entries are the most this format of
    // end record can state here.
    if (entries_.size() >= 0xFFFF) throw Error(L"Trop d'entrées pour une archive ZIP.");
    Put32(bytes_, kEndSignature);
    Put16(bytes_, 0);
    Put16(bytes_, 0);
    // The count goes in twice, for this disk and for the whole archive, which are the same in a
    // single-volume archive.
    Put16(bytes_, static_cast<uint16_t>(entries_.size()));
    Put16(bytes_, static_cast<uint16_t>(entries_.size()));
    Put32(bytes_, directorySize);
    Put32(bytes_, directoryOffset);
    Put16(bytes_, 0);
    entries_.clear();
    return std::move(bytes_);
}

// ---- reader ---------------------------------------------------------------------------------------

ZipReader::ZipReader(std::string_view bytes) : bytes_(bytes) {
    const Bytes data(bytes);
    // The end record: the last signature that leaves room for its comment.
    if (data.size() < 22) throw Error(Unreadable(L"fin d'archive introuvable"));
    uint64_t end = UINT64_MAX;
    // A comment has at most 65535 bytes, so the end record cannot start earlier than this. In
    // 100000 bytes the search stops at offset 34443.
    const uint64_t lowest = data.size() > 22 + 0xFFFF ? data.size() - 22 - 0xFFFF : 0;
    // The decrement in the condition makes the first offset tried size - 22 and the last one
    // `lowest`, without an unsigned wrap when `lowest` is 0.
    for (uint64_t at = data.size() - 22 + 1; at-- > lowest;) {
        // The signature alone could occur inside a comment, so the comment length must also lead
        // exactly to the last byte. Bytes added after the comment break this match.
        if (data.U32(at) == kEndSignature && at + 22 + data.U16(at + 20) == data.size()) {
            end = at;
            break;
        }
    }
    if (end == UINT64_MAX) throw Error(Unreadable(L"fin d'archive introuvable"));
    uint64_t count = data.U16(end + 10);
    uint64_t directorySize = data.U32(end + 12);
    uint64_t directoryOffset = data.U32(end + 16);
    // The ZIP64 locator, when there is one, is the 20 bytes right before the end record. It gives
    // the offset of the ZIP64 end record, whose three values then replace the short ones.
    if (end >= 20 && data.U32(end - 20) == kZip64LocatorSignature) {
        const uint64_t record = data.U64(end - 20 + 8);
        if (data.U32(record) != kZip64EndSignature) throw Error(Unreadable(L"fin ZIP64 introuvable"));
        count = data.U64(record + 32);
        directorySize = data.U64(record + 40);
        directoryOffset = data.U64(record + 48);
    }
    if (!data.Has(directoryOffset, directorySize))
        throw Error(Unreadable(L"répertoire central hors de l'archive"));

    uint64_t at = directoryOffset;
    // The walk trusts `count` no further than the data goes: each record takes at least 46 bytes
    // and must start with the signature, so a count that is too high ends in a throw.
    for (uint64_t i = 0; i < count; ++i) {
        if (data.U32(at) != kCentralSignature) throw Error(Unreadable(L"répertoire central endommagé"));
        const uint16_t flags = data.U16(at + 8);
        ZipEntryInfo entry;
        // Sizes and checksum come from the central directory, since a local header may leave them
        // at zero when a data descriptor follows the data.
        entry.method = data.U16(at + 10);
        entry.crc = data.U32(at + 16);
        entry.compressedSize = data.U32(at + 20);
        entry.size = data.U32(at + 24);
        const uint16_t nameSize = data.U16(at + 28), extraSize = data.U16(at + 30),
                       commentSize = data.U16(at + 32);
        entry.localOffset = data.U32(at + 42);
        entry.name = DecodeName(data.Span(at + 46, nameSize), (flags & kUtf8Flag) != 0);
        // ZIP64 sizes and offset, for the fields that hold 0xFFFFFFFF, in this order.
        const uint64_t extra = at + 46 + nameSize;
        // The extra field is a chain of blocks, each with a 2-byte id, a 2-byte size and its data.
        // Fewer than 4 bytes left at the end are ignored.
        for (uint64_t field = extra; field + 4 <= extra + extraSize;) {
            const uint16_t id = data.U16(field), size = data.U16(field + 2);
            if (id == 0x0001) {
                uint64_t value = field + 4;
                for (uint64_t* target : {&entry.size, &entry.compressedSize, &entry.localOffset}) {
                    // A value is present only for a field that holds the marker. If just the
                    // offset does, the block's first 8 bytes are the offset, not the size.
                    if (*target != 0xFFFFFFFF) continue;
                    if (value + 8 > field + 4 + size) throw Error(Unreadable(L"champ ZIP64 incomplet"));
                    *target = data.U64(value);
                    value += 8;
                }
            }
            field += 4 + size;
        }
        // One encrypted entry makes the constructor fail, so none of the archive's entries can be
        // read.
        if (flags & 0x0001) throw Error(Unreadable(L"entrée chiffrée : " + entry.name));
        entries_.push_back(std::move(entry));
        at = extra + extraSize + commentSize;
    }
}

std::string ZipReader::Read(const ZipEntryInfo& entry) const {
    const Bytes data(bytes_);
    if (!data.Has(entry.localOffset, 30) || data.U32(entry.localOffset) != kLocalSignature)
        throw Error(Damaged(entry.name));
    // The name and extra lengths are read again from the local header, because its extra field may
    // differ in length from the central one.
    const uint64_t start =
        entry.localOffset + 30 + data.U16(entry.localOffset + 26) + data.U16(entry.localOffset + 28);
    // The size limit has to be tested before Inflate, which allocates the declared size at once.
    if (!data.Has(start, entry.compressedSize) || entry.size > kLargestEntry)
        throw Error(Damaged(entry.name));
    const std::string_view packed = bytes_.substr(start, entry.compressedSize);
    std::string content;
    if (entry.method == kStored) {
        if (entry.compressedSize != entry.size) throw Error(Damaged(entry.name));
        content.assign(packed);
    } else if (entry.method == kDeflated) {
        if (!Inflate(packed, entry.size, content)) throw Error(Damaged(entry.name));
    } else {
        throw Error(L"Méthode de compression ZIP non prise en charge (" + std::to_wstring(entry.method) +
                    L") : " + entry.name);
    }
    // The checksum covers the unpacked content for both methods, so it is tested after the
    // branches and before the caller gets any byte.
    if (Crc32(content) != entry.crc) throw Error(Damaged(entry.name));
    return content;
}

// ---- extraction -----------------------------------------------------------------------------------

bool ZipEntryInfo::IsFolder() const {
    return !name.empty() && core::IsPathSeparator(name.back());
}

std::wstring ZipEntryRelativePath(std::wstring_view name) {
    if (name.empty() || core::IsPathSeparator(name.front())) return {};
    // A colon could name a drive ("C:x") or a file stream ("a.txt:b"). A null character would cut
    // the name short in Windows calls, so the name checked would not be the one used.
    if (name.find(L':') != std::wstring_view::npos || name.find(L'\0') != std::wstring_view::npos) return {};
    std::wstring path;
    size_t start = 0;
    // `start` may equal the size, after a trailing separator: "a/" then gives one last empty part,
    // which is skipped.
    while (start <= name.size()) {
        size_t stop = name.find_first_of(L"/\\", start);
        if (stop == std::wstring_view::npos) stop = name.size();
        std::wstring_view part = name.substr(start, stop - start);
        start = stop + 1;
        if (part.empty() || part == L".") continue;
        // Windows drops trailing dots and spaces from a name: ". ." or ".. " is "..".
        std::wstring_view trimmed = part;
        while (!trimmed.empty() && (trimmed.back() == L'.' || trimmed.back() == L' '))
            trimmed.remove_suffix(1);
        // A parent step refuses the whole name instead of being resolved: "a/../b" gives an empty
        // text, not "b".
        if (trimmed.empty()) return {};
        if (!path.empty()) path += L'\\';
        path += part;
    }
    return path;
}

namespace {

// Creates the folders of `relative` below `base` one by one, refusing a reparse point met on
// the way (something may have been planted there while the extraction ran).
void CreateBelow(const std::wstring& base, std::wstring_view relative) {
    std::wstring path = base;
    size_t start = 0;
    // For "a\b" this handles base\a, then base\a\b. The base itself is never tested, only what
    // lies below it.
    while (start < relative.size()) {
        size_t stop = relative.find(L'\\', start);
        if (stop == std::wstring_view::npos) stop = relative.size();
        path = core::JoinPath(path, relative.substr(start, stop - start));
        start = stop + 1;
        const std::wstring extended = core::ExtendedLengthPath(path);
        const DWORD attributes = ::GetFileAttributesW(extended.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!::CreateDirectoryW(extended.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
                core::ThrowFileError(L"créer", path, ::GetLastError());
            continue;
        }
        // A junction carries the directory attribute as well, so the folder test that follows
        // would let it through.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            throw Error(L"Le dossier " + path + L" est une jonction ou un lien : extraction refusée.");
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            core::ThrowFileError(L"créer", path, ERROR_ALREADY_EXISTS);
    }
}

} // namespace

void ExtractZip(std::string_view zipBytes, const std::wstring& folder) {
    const ZipReader reader(zipBytes);
    std::vector<std::wstring> paths;
    for (const auto& entry : reader.entries()) {
        std::wstring relative = ZipEntryRelativePath(entry.name);
        // An empty path for a file entry means a refused name. It throws in this first loop,
        // before anything is written.
        if (relative.empty() && !entry.IsFolder())
            throw Error(L"Entrée ZIP hors du dossier d'extraction refusée : " + entry.name);
        // A folder name such as "./" stands for the extraction folder itself and is let through;
        // one with other characters, such as "../x/", was refused and stops the extraction.
        if (relative.empty() && entry.name.find_first_not_of(L"/\\.") != std::wstring::npos)
            throw Error(L"Entrée ZIP hors du dossier d'extraction refusée : " + entry.name);
        // Empty paths are kept too, so that paths[i] stays aligned with entries()[i] in the second
        // loop.
        paths.push_back(std::move(relative));
    }
    const std::wstring base = core::FullPath(folder);
    for (size_t i = 0; i < paths.size(); ++i) {
        const ZipEntryInfo& entry = reader.entries()[i];
        if (paths[i].empty()) continue;
        if (entry.IsFolder()) {
            CreateBelow(base, paths[i]);
            continue;
        }
        const size_t cut = paths[i].find_last_of(L'\\');
        // Archives need not list their folders, so a file's parents are made here: for "a\b.xml"
        // the cut at 1 creates "a".
        if (cut != std::wstring::npos) CreateBelow(base, std::wstring_view(paths[i]).substr(0, cut));
        const std::wstring target = core::JoinPath(base, paths[i]);
        const DWORD attributes = ::GetFileAttributesW(core::ExtendedLengthPath(target).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            throw Error(L"Le fichier " + target + L" est un lien : extraction refusée.");
        // Content is unpacked and checked only now, one entry at a time. A damaged entry throws
        // before its own file is written, but the files of earlier entries stay on disk.
        core::WriteWholeFile(target, reader.Read(entry));
    }
}

} // namespace orvane::personal
