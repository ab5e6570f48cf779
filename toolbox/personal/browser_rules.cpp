/*
 * Holds the rules and texts for the favourites jobs: which browsers exist, which were chosen,
 * which profile folders count and which process belongs to a browser. KnownBrowsers is the base
 * table; GetOrvaneBrowserSpec adds the user's folder to it, and ChosenBrowsers picks from those
 * specs by name. The functions work on names and paths passed to them, so they can be checked
 * without a browser installed.
 */
#include "personal/browser_rules.h"

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::personal {

const std::vector<BrowserInfo>& KnownBrowsers() {
    using destination::CatalogueEntry;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The folders are relative to the local application data folder.
    static const std::vector<BrowserInfo> browsers = {
        {CatalogueEntry(L"Chrome").key, L"Google\\Chrome\\User Data", L"chrome"},
        {CatalogueEntry(L"Edge").key, L"Microsoft\\Edge\\User Data", L"msedge"},
        {CatalogueEntry(L"Brave").key, L"BraveSoftware\\Brave-Browser\\User Data", L"brave"},
    };
    return browsers;
}

std::vector<BrowserSpec> GetOrvaneBrowserSpec(const std::wstring& localAppData) {
    std::vector<BrowserSpec> specs;
    for (const BrowserInfo& browser : KnownBrowsers())
        specs.push_back({std::wstring(browser.name), core::JoinPath(localAppData, browser.userDataFolder),
                         std::wstring(browser.processName)});
    return specs;
}

// The result follows the order of the selection, not of the known list. Unknown names and empty
// parts are skipped and repeats dropped: " edge,Edge,foo" gives Edge once. It throws when nothing
// is left, so a returned list is never empty.
std::vector<BrowserSpec> ChosenBrowsers(std::wstring_view selection, const std::vector<BrowserSpec>& known) {
    std::vector<BrowserSpec> chosen;
    size_t start = 0;
    while (start <= selection.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text. For
        // "Chrome,Edge" the parts end at 6 and 11; start then becomes 12, past the size, and the
        // loop stops.
        const size_t comma = std::min(selection.find(L',', start), selection.size());
        const std::wstring name = core::TrimUnicodeSpace(selection.substr(start, comma - start));
        start = comma + 1;
        for (const BrowserSpec& browser : known) {
            if (!core::EqualsIgnoringCase(name, browser.name)) continue;
            bool seen = false;
            for (const BrowserSpec& taken : chosen)
                seen = seen || taken.name == browser.name;
            if (!seen) chosen.push_back(browser);
        }
    }
    if (chosen.empty()) throw core::Error(kNoBrowserMessage);
    return chosen;
}

// Accepts "Default" and "Profile 12" in any case, but not "Profile 1a" or "Guest Profile".
bool IsSavedProfileName(std::wstring_view name) noexcept {
    if (core::EqualsIgnoringCase(name, L"Default")) return true;
    constexpr std::wstring_view prefix = L"Profile ";
    // The size test comes first and requires at least one character after the prefix, so "Profile
    // " alone is refused.
    if (name.size() <= prefix.size() || !core::EqualsIgnoringCase(name.substr(0, prefix.size()), prefix))
        return false;
    for (const wchar_t c : name.substr(prefix.size()))
        if (c < L'0' || c > L'9') return false;
    return true;
}

bool ProcessNameMatches(std::wstring_view exeFile, std::wstring_view processName) noexcept {
    constexpr std::wstring_view extension = L".exe";
    // The extension is dropped only when something stands before it. The rest must match in full:
    // "msedge.exe" matches "msedge", but "chrome_proxy.exe" does not match "chrome".
    if (exeFile.size() > extension.size() &&
        core::EqualsIgnoringCase(exeFile.substr(exeFile.size() - extension.size()), extension))
        exeFile.remove_suffix(extension.size());
    return core::EqualsIgnoringCase(exeFile, processName);
}

std::wstring BrowserSummary(int count, const std::vector<std::wstring>& warnings) {
    std::wstring summary = std::to_wstring(count) + L" profil(s) de favoris traité(s).";
    if (warnings.empty()) return summary;
    summary += L" Avertissements : ";
    // The separator goes before each warning but the first, so two warnings read "a; b" with
    // nothing after the last.
    for (size_t i = 0; i < warnings.size(); ++i)
        summary += (i ? L"; " : L"") + warnings[i];
    return summary;
}

std::wstring BrowserReceiptCategory(std::wstring_view browser) {
    const destination::CatalogueItem* item = destination::FindCatalogueItem(browser);
    // The null test must come before the kind is read. An item of another kind is refused too, so
    // a receipt category that is not a browser's cannot be returned.
    if (!item || item->kind != destination::ItemKind::Browser) throw core::Error(kNoBrowserMessage);
    return std::wstring(item->receipt);
}

std::wstring BrowserReceiptNotice(int profiles) {
    return std::to_wstring(profiles) + L" profils vérifiés";
}

std::wstring BrowserAbsentWarning(std::wstring_view browser) {
    return std::wstring(browser) + L" absent sur ce PC";
}

std::wstring NoBookmarksWarning(std::wstring_view browser) {
    return L"Aucun favori détecté : " + std::wstring(browser);
}

std::wstring NoBackupWarning(std::wstring_view browser) {
    return L"Sauvegarde absente : " + std::wstring(browser);
}

std::wstring VerificationFailedMessage(std::wstring_view browser) {
    return L"La vérification des favoris a échoué pour " + std::wstring(browser);
}

std::wstring BrowserRunningMessage(std::wstring_view browser) {
    return L"Ferme complètement " + std::wstring(browser) + L" avant de restaurer ses favoris.";
}

} // namespace orvane::personal
