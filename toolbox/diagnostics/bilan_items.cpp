// Get-OrvaneBilanItems: what a PC folder already holds, item by item.
#include "diagnostics/bilan_items.h"

#include <windows.h>

#include "core/exchange.h"
#include "core/files.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"

namespace orvane::diagnostics {

namespace {

// A file passing the pattern anywhere below `folder`. Hidden and system entries are neither
// matched nor entered, nor are links to other places (a link could lead back up the tree).
bool FileBelow(const std::wstring& folder, std::wstring_view pattern) {
    bool found = false;
    core::WalkTree(folder, [&](const std::wstring&, const core::FolderEntry& entry) {
        // Skipping a folder leaves out its whole subtree, so a matching file inside a hidden
        // folder does not count.
        if (entry.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return core::WalkStep::Skip;
        // Overwriting the result at each entry loses nothing, because the first hit stops the
        // walk.
        found = !entry.IsFolder() && MatchesPresencePattern(entry.name, pattern);
        return found ? core::WalkStep::Stop : core::WalkStep::Continue;
    });
    return found;
}

std::optional<std::string> ReadReceipt(const std::wstring& pcFolder, std::wstring_view category) {
    const std::wstring path =
        core::JoinPath(core::JoinPath(pcFolder, core::kReceiptFolder), std::wstring(category) + L".json");
    // A missing receipt and an unreadable one give the same empty result, so JudgeBilanItem treats
    // them alike.
    if (!core::IsRegularFile(path)) return std::nullopt;
    try {
        return core::ReadWholeFile(path);
    } catch (...) {
        return std::nullopt; // unreadable: present, not verified
    }
}

} // namespace

bool MatchesPresencePattern(std::wstring_view fileName, std::wstring_view pattern) {
    // A leading "=" asks for the whole name: "=a.txt" accepts "A.TXT" but not "ba.txt". Without it
    // the pattern is an ending that needs something before it: ".zip" accepts "x.ZIP" but not a
    // file named just ".zip". An empty pattern accepts any non-empty name.
    if (!pattern.empty() && pattern.front() == L'=')
        return core::EqualsIgnoringCase(fileName, pattern.substr(1));
    return fileName.size() > pattern.size() &&
           core::EqualsIgnoringCase(fileName.substr(fileName.size() - pattern.size()), pattern);
}

BilanItem JudgeBilanItem(const destination::CatalogueItem& spec, bool present,
                         const std::optional<std::string>& receipt) {
    BilanItem item{std::wstring(spec.key), std::wstring(spec.label), kStateMissing, present, false};
    if (!present) return item;
    // Set before the receipt is looked at, so that each early return and any exception below
    // leaves this state.
    item.state = kStateUnverified;
    if (!receipt) return item;
    try {
        const core::Record record = core::ParseRecord(*receipt);
        const core::Record& success = core::RequireKey(record, core::kResultSuccess);
        if (!success.is_boolean()) return item;
        // A failed backup is settled here, without needing a Verified field.
        if (!success.get<bool>()) {
            item.state = kStateIncomplete;
            return item;
        }
        const core::Record& verified = core::RequireKey(record, "Verified");
        if (!verified.is_boolean()) return item;
        // Success with Verified false gives the saved state, and the item's flag stays false.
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
    // Here any entry counts, even an empty sub-folder, since the callback does not look at it. The
    // other test needs a file whose name fits.
    if (spec.presence == destination::PresenceTest::EntryDirectly) {
        bool any = false;
        core::ForEachEntry(folder, [&](const core::FolderEntry&) {
            any = true;
            return false; // one is enough
        });
        return any;
    }
    return FileBelow(folder, spec.pattern);
}

std::vector<BilanItem> GetOrvaneBilanItems(const std::wstring& pcFolder) {
    std::vector<BilanItem> items;
    for (const destination::CatalogueItem& spec : destination::kCatalogue) {
        const bool present = BilanItemPresent(pcFolder, spec);
        // The receipt is read only for items whose files are there, so one left behind after its
        // files were deleted cannot make the item look saved.
        items.push_back(
            JudgeBilanItem(spec, present, present ? ReadReceipt(pcFolder, spec.receipt) : std::nullopt));
    }
    return items;
}

} // namespace orvane::diagnostics
