// Get-OrvaneBilanItems: what a PC folder already holds, item by item.
#include "diagnostics/bilan_items.h"

#include <windows.h>

#include "core/exchange.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::diagnostics {

namespace {

bool IsDotEntry(const WIN32_FIND_DATAW& data) noexcept {
    return (data.cFileName[0] == L'.' && data.cFileName[1] == 0) ||
           (data.cFileName[0] == L'.' && data.cFileName[1] == L'.' && data.cFileName[2] == 0);
}

// Calls `visit` for each entry directly inside `folder` until it returns true. A folder that
// cannot be listed has no entries.
template <typename Visit> bool AnyEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = core::ExtendedLengthPath(core::JoinPath(folder, L"*"));
    core::UniqueFind find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return false;
    do {
        if (!IsDotEntry(data) && visit(data)) return true;
    } while (::FindNextFileW(find.get(), &data));
    return false;
}

// A file passing the pattern anywhere below `folder`. Hidden and system entries are neither
// matched nor entered, nor are links to other places (a link could lead back up the tree).
bool FileBelow(const std::wstring& folder, std::wstring_view pattern) {
    return AnyEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return false;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
            return FileBelow(core::JoinPath(folder, data.cFileName), pattern);
        }
        return MatchesPresencePattern(data.cFileName, pattern);
    });
}

std::optional<std::string> ReadReceipt(const std::wstring& pcFolder, std::wstring_view category) {
    const std::wstring path =
        core::JoinPath(core::JoinPath(pcFolder, core::kReceiptFolder), std::wstring(category) + L".json");
    if (!core::IsRegularFile(path)) return std::nullopt;
    try {
        return core::ReadWholeFile(path);
    } catch (...) {
        return std::nullopt; // unreadable: present, not verified
    }
}

} // namespace

bool MatchesPresencePattern(std::wstring_view fileName, std::wstring_view pattern) {
    if (!pattern.empty() && pattern.front() == L'=')
        return core::EqualsIgnoringCase(fileName, pattern.substr(1));
    return fileName.size() > pattern.size() &&
           core::EqualsIgnoringCase(fileName.substr(fileName.size() - pattern.size()), pattern);
}

BilanItem JudgeBilanItem(const destination::CatalogueItem& spec, bool present,
                         const std::optional<std::string>& receipt) {
    BilanItem item{std::wstring(spec.key), std::wstring(spec.label), kStateMissing, present, false};
    if (!present) return item;
    item.state = kStateUnverified;
    if (!receipt) return item;
    try {
        const core::Record record = core::ParseRecord(*receipt);
        const core::Record& success = core::RequireKey(record, "Success");
        if (!success.is_boolean()) return item;
        if (!success.get<bool>()) {
            item.state = kStateIncomplete;
            return item;
        }
        const core::Record& verified = core::RequireKey(record, "Verified");
        if (!verified.is_boolean()) return item;
        item.verified = verified.get<bool>();
        item.state = item.verified ? kStateVerified : kStateSaved;
    } catch (...) {
        // not JSON, or lacking its fields: present, not verified
    }
    return item;
}

bool BilanItemPresent(const std::wstring& pcFolder, const destination::CatalogueItem& spec) {
    const std::wstring folder = core::JoinPath(pcFolder, spec.folder);
    if (!core::IsDirectory(folder)) return false;
    if (spec.presence == destination::PresenceTest::EntryDirectly)
        return AnyEntry(folder, [](const WIN32_FIND_DATAW&) { return true; });
    return FileBelow(folder, spec.pattern);
}

std::vector<BilanItem> GetOrvaneBilanItems(const std::wstring& pcFolder) {
    std::vector<BilanItem> items;
    for (const destination::CatalogueItem& spec : destination::kCatalogue) {
        const bool present = BilanItemPresent(pcFolder, spec);
        items.push_back(
            JudgeBilanItem(spec, present, present ? ReadReceipt(pcFolder, spec.receipt) : std::nullopt));
    }
    return items;
}

} // namespace orvane::diagnostics
