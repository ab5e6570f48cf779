/*
 * Reads and rewrites a ZIP of Wi-Fi profiles held in memory, and saves the rewritten one as an
 * encrypted archive. Reading walks the ZIP entries, parses each .xml entry as a stream and keeps a
 * record when its root is WLANProfile. The save builds a ZIP without the named entries, encrypts
 * it into a temporary file, then decrypts that file and counts its records with the same reader
 * before the replacement step touches the archive. Failures travel as exceptions.
 */
#include "personal/wifi_profiles.h"

#include <windows.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdio>
#include <set>

#include "core/com.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/text.h"
#include "personal/wifi_archive.h"
#include "personal/zip.h"

namespace orvane::personal {

namespace {

using core::Error;

constexpr wchar_t kCheckFailedMessage[] = L"Controle de verification de la sauvegarde modifiee impossible.";

// The code is padded to eight hexadecimal digits, so E_OUTOFMEMORY reads (0x8007000E); with its
// terminator it takes 9 of the 16 characters.
std::wstring XmlError(std::wstring_view file, HRESULT hr) {
    wchar_t code[16];
    std::swprintf(code, 16, L"%08lX", static_cast<unsigned long>(hr));
    return L"XML illisible dans " + std::wstring(file) + L" (0x" + code + L")";
}

// Folders are dropped first and only the last dot cuts: "a.b/Maison.5G.xml" gives "Maison.5G".
std::wstring FileStem(std::wstring_view entry) {
    const size_t cut = entry.find_last_of(L"/\\");
    std::wstring_view name = cut == std::wstring_view::npos ? entry : entry.substr(cut + 1);
    const size_t dot = name.find_last_of(L'.');
    return std::wstring(dot == std::wstring_view::npos ? name : name.substr(0, dot));
}

// The record of one profile document; false when its root is not WLANProfile.
bool ReadProfile(std::string_view xml, const std::wstring& file, WifiProfileRecord& record) {
    core::ComPtr<IStream> stream(
        ::SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), static_cast<UINT>(xml.size())));
    if (!stream) throw Error(XmlError(file, E_OUTOFMEMORY));
    core::ComPtr<IXmlReader> reader;
    HRESULT hr = ::CreateXmlReader(__uuidof(IXmlReader), reader.putVoid(), nullptr);
    if (SUCCEEDED(hr)) hr = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (SUCCEEDED(hr)) hr = reader->SetProperty(XmlReaderProperty_XmlResolver, 0);
    if (SUCCEEDED(hr)) hr = reader->SetInput(stream.get());
    if (FAILED(hr)) throw Error(XmlError(file, hr));

    enum Field { kNone, kName, kSecurity, kKey };
    // When an element starts, the last item is its parent and the size is its depth: 0 for the
    // root.
    std::vector<std::wstring> open; // local names of the open elements
    bool isProfile = false, haveName = false, haveSecurity = false, haveKey = false;
    Field capturing = kNone;
    size_t captureDepth = 0;
    std::wstring text;
    XmlNodeType type;
    // Read gives S_FALSE at the end of the document and a failure code on malformed XML. The
    // breaks below leave their own failure in hr, so the one test after the loop covers them all.
    while ((hr = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_Element) {
            const wchar_t* local = nullptr;
            if (FAILED(hr = reader->GetLocalName(&local, nullptr))) break;
            const std::wstring name = local;
            const std::wstring parent = open.empty() ? std::wstring() : open.back();
            if (open.empty()) {
                if (!core::EqualsIgnoringCase(name, L"WLANProfile")) return false;
                isProfile = true;
            }
            Field field = kNone;
            // A field keeps its first value, and none starts inside another. The name must be a
            // direct child of the root (one element open): the name under SSIDConfig/SSID is met
            // with three open and is passed over.
            if (capturing == kNone) {
                if (!haveName && open.size() == 1 && name == L"name")
                    field = kName;
                else if (!haveSecurity && name == L"authentication" && parent == L"authEncryption")
                    field = kSecurity;
                else if (!haveKey && name == L"keyMaterial" && parent == L"sharedKey")
                    field = kKey;
            }
            // An empty element has no end element to follow. Pushing it would leave it on the
            // stack and shift the depth and parent of what comes after.
            if (reader->IsEmptyElement()) {
                if (field == kName) haveName = true, record.name.clear();
                if (field == kSecurity) haveSecurity = true, record.security.clear();
                if (field == kKey) haveKey = true, record.key.clear();
                continue;
            }
            open.push_back(name);
            if (field != kNone) {
                capturing = field;
                // The depth counts the field's own element: 2 for the profile's name, with
                // WLANProfile and name open. The end element is compared before its pop, so the
                // same number closes the capture.
                captureDepth = open.size();
                text.clear();
            }
        } else if (type == XmlNodeType_EndElement) {
            if (capturing != kNone && open.size() == captureDepth) {
                if (capturing == kName) haveName = true, record.name = text;
                if (capturing == kSecurity) haveSecurity = true, record.security = text;
                if (capturing == kKey) haveKey = true, record.key = text;
                capturing = kNone;
                ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
            }
            if (!open.empty()) open.pop_back();
        } else if (capturing != kNone && (type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
                                          type == XmlNodeType_Whitespace)) {
            const wchar_t* value = nullptr;
            UINT length = 0;
            if (FAILED(hr = reader->GetValue(&value, &length))) break;
            // One value may come as several nodes, such as text around a CDATA section, so the
            // pieces are joined.
            text.append(value, length);
        }
    }
    if (FAILED(hr)) throw Error(XmlError(file, hr));
    if (!isProfile) return false;
    record.file = file;
    // The flags tell an absent element from an empty one: an empty name stays empty, and only a
    // missing one takes the file's name.
    if (!haveName) record.name = FileStem(file);
    if (!haveSecurity) record.security = kNoSecurityText;
    return true;
}

} // namespace

std::vector<WifiProfileRecord> ReadOrvaneWifiZipEntries(std::string_view zipBytes) {
    const ZipReader reader(zipBytes);
    std::vector<WifiProfileRecord> records;
    for (const auto& entry : reader.entries()) {
        if (entry.name.size() < 4 ||
            !core::EqualsIgnoringCase(entry.name.substr(entry.name.size() - 4), L".xml"))
            continue;
        const WipedBytes xml(reader.Read(entry));
        WifiProfileRecord record;
        if (ReadProfile(xml.view(), entry.name, record)) records.push_back(std::move(record));
    }
    return records;
}

std::string RemoveOrvaneWifiZipEntries(std::string_view zipBytes,
                                       const std::vector<std::wstring>& namesToRemove) {
    // The match is on the full entry name, folder included; two entries of the same name both go.
    const std::set<std::wstring> removed(namesToRemove.begin(), namesToRemove.end());
    const ZipReader reader(zipBytes);
    ZipWriter writer;
    for (const auto& entry : reader.entries()) {
        if (removed.count(entry.name)) continue;
        const WipedBytes content(entry.IsFolder() ? std::string() : reader.Read(entry));
        writer.Add(entry.name, content.view());
    }
    return writer.Finish();
}

void SystemArchiveReplace(const std::wstring& archive, const std::wstring& replacement,
                          const std::wstring& backup) {
    if (!::ReplaceFileW(archive.c_str(), replacement.c_str(), backup.c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr))
        throw core::SystemError(::GetLastError());
}

namespace {

// FALSE lets the copy overwrite a file already at `to`, such as the .bak of an earlier save.
void CopyOver(const std::wstring& from, const std::wstring& to) {
    if (!::CopyFileW(core::ExtendedLengthPath(from).c_str(), core::ExtendedLengthPath(to).c_str(), FALSE))
        core::ThrowFileError(L"copier " + from + L" vers", to, ::GetLastError());
}

} // namespace

void SaveWifiArchiveRemovals(const std::wstring& archive, std::string_view zipBytes, std::wstring_view secret,
                             const std::vector<std::wstring>& namesToRemove, size_t expectedCount,
                             const ArchiveReplace& replace) {
    // The temporary file lies beside the archive, so on the same volume: ReplaceFileW does not
    // work across volumes.
    const std::wstring temporary = archive + L".tmp-" + core::NewGuidText();
    const std::wstring backup = archive + L".bak";
    try {
        const WipedBytes zip(RemoveOrvaneWifiZipEntries(zipBytes, namesToRemove));
        core::WriteWholeFile(temporary, ProtectOrvaneWifiMemory(zip.view(), secret));
        {
            const WipedBytes check = UnprotectOrvaneWifiMemory(temporary, secret);
            // A mismatch throws while the archive is still untouched. With 5 profiles and 1
            // removed, the expected count is 4.
            if (ReadOrvaneWifiZipEntries(check.view()).size() != expectedCount)
                throw Error(kCheckFailedMessage);
        }
        try {
            replace(archive, temporary, backup);
        } catch (const core::SystemError& error) {
            // Access refused is no medium's limit: it fails the save. Any other failure of the
            // replacement takes the two copies (a failed replacement may already have moved the
            // archive to the backup name: then only the second copy remains to be made).
            if (error.code() == ERROR_ACCESS_DENIED) throw;
            // The old content reaches the backup first: if that copy throws, the archive has not
            // been written over.
            if (core::IsRegularFile(archive)) CopyOver(archive, backup);
            CopyOver(temporary, archive);
        }
    } catch (...) {
        core::DeleteIfPresent(temporary);
        throw;
    }
    core::DeleteIfPresent(temporary);
}

} // namespace orvane::personal
