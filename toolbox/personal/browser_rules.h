// The browsers whose favourites are saved, and the plain decisions of the browser worker:
// which browsers a selection names, which profile folders are saved, which process counts as
// the browser running, and the texts of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "destination/catalogue.h"

namespace orvane::personal {

// One browser: its catalogue key (the selection key, also the name of its backup folder), its
// user data folder below %LOCALAPPDATA%, and the name of its process (without ".exe").
struct BrowserInfo {
    std::wstring_view name;
    std::wstring_view userDataFolder;
    std::wstring_view processName;
};

// The browser items of the catalogue (Chrome, Edge and Brave), in its order.
const std::vector<BrowserInfo>& KnownBrowsers();

// A browser with the full path of its user data folder.
struct BrowserSpec {
    std::wstring name;
    std::wstring userData;
    std::wstring processName;
};

// Get-OrvaneBrowserSpec: every known browser, its user data folder below `localAppData`.
std::vector<BrowserSpec> GetOrvaneBrowserSpec(const std::wstring& localAppData);

// The browsers a selection names: split at commas, names compared without regard to case (and
// blanks around them), unknown names left out, in the given order, without repeats. Throws
// core::Error(kNoBrowserMessage) when none is left.
std::vector<BrowserSpec> ChosenBrowsers(std::wstring_view selection, const std::vector<BrowserSpec>& known);

// A profile folder that a backup takes: "Default", or "Profile" + one blank + one or more digits,
// letter case ignored.
bool IsSavedProfileName(std::wstring_view name) noexcept;

// True when a process's file name ("msedge.exe") is the browser's process name ("msedge"),
// letter case ignored.
bool ProcessNameMatches(std::wstring_view exeFile, std::wstring_view processName) noexcept;

// "{count} profil(s) de favoris traité(s)." followed, when there are warnings, by
// " Avertissements : " and the warnings joined with "; ".
std::wstring BrowserSummary(int count, const std::vector<std::wstring>& warnings);

// The names the run writes.
using destination::kBrowsersFolder;
inline constexpr wchar_t kBookmarksFile[] = L"Bookmarks";
inline constexpr wchar_t kPartialSuffix[] = L".partial";
inline constexpr wchar_t kSafetyCopyInfix[] = L".avant-orvane-";

// The category of a browser's receipt as the catalogue gives it ("Navigateur-{browser}"), and
// its notice.
std::wstring BrowserReceiptCategory(std::wstring_view browser);
std::wstring BrowserReceiptNotice(int profiles);

// The worker's messages.
inline constexpr wchar_t kNoTargetMessage[] = L"Destination absente.";
inline constexpr wchar_t kNoBrowserMessage[] = L"Aucun navigateur choisi.";
std::wstring BrowserAbsentWarning(std::wstring_view browser);
std::wstring NoBookmarksWarning(std::wstring_view browser);
std::wstring NoBackupWarning(std::wstring_view browser);
std::wstring VerificationFailedMessage(std::wstring_view browser);
std::wstring BrowserRunningMessage(std::wstring_view browser);

} // namespace orvane::personal
