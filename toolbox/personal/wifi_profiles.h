// The profiles inside a decrypted Wi-Fi archive, and the rewrite of an archive without some of
// them: what the archive editor does, kept apart from its window so tests drive it directly.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::personal {

// One profile of an archive.
struct WifiProfileRecord {
    std::wstring file;     // the ZIP entry's full name
    std::wstring name;     // the profile's name, or the entry's file name without extension
    std::wstring security; // e.g. WPA2PSK; "Non indique" when absent
    std::wstring key;      // the network key in clear; empty when the profile has none
};

inline constexpr wchar_t kNoSecurityText[] = L"Non indique";

// Read-OrvaneWifiZipEntries: the records of the entries whose name ends with ".xml" and whose
// root element is WLANProfile, in entry order. The XML is read with XmlLite, DTD processing
// prohibited, so no external resource is ever fetched. An entry that cannot be read or parsed
// fails the whole reading (core::Error).
std::vector<WifiProfileRecord> ReadOrvaneWifiZipEntries(std::string_view zipBytes);

// Remove-OrvaneWifiZipEntries: a new ZIP with every entry but those named (exact comparison),
// in the same order, names and contents unchanged, recompressed at the best level.
std::string RemoveOrvaneWifiZipEntries(std::string_view zipBytes,
                                       const std::vector<std::wstring>& namesToRemove);

// The atomic replacement of an archive by a new file, the old one kept as the backup (the
// platform's ReplaceFileW, metadata errors ignored). Throws core::SystemError with the code.
using ArchiveReplace = std::function<void(const std::wstring& archive, const std::wstring& replacement,
                                          const std::wstring& backup)>;
void SystemArchiveReplace(const std::wstring& archive, const std::wstring& replacement,
                          const std::wstring& backup);

// The editor's save: the ZIP without the removed entries, encrypted with the same password
// (new salt and IV), written to "{archive}.tmp-{guid}", checked by decrypting it from disk and
// counting its profiles (`expectedCount`), then put in place with the old archive as
// "{archive}.bak". When the replacement fails with an input/output error (removable media
// without NTFS) two copies do it: the archive over the .bak, then the new file over the
// archive. The temporary file is deleted in every case. Throws core::Error on failure, the
// archive then unchanged.
void SaveWifiArchiveRemovals(const std::wstring& archive, std::string_view zipBytes, std::wstring_view secret,
                             const std::vector<std::wstring>& namesToRemove, size_t expectedCount,
                             const ArchiveReplace& replace = SystemArchiveReplace);

} // namespace orvane::personal
