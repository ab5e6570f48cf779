// The places the Wi-Fi dialog offers: the desktop, drive C:, the destination's PC folder and
// the folders of the backup roots. Each item keeps its own folder, also when two read the same.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::personal {

struct WifiPlace {
    std::wstring text;
    std::wstring folder; // the PC folder given to the worker; the archive lies in its WiFi folder
    // A folder in a place every user of the PC may write to (the root of C:): it is made
    // private (PrepareWifiPrivatePlace) before a job uses it.
    bool makePrivate = false;
};

struct WifiPlaces {
    std::vector<WifiPlace> items;
    size_t selected = 0;
};

inline constexpr wchar_t kWifiPlaceFolder[] = L"Sauvegarde Wi-Fi Orvane";
inline constexpr wchar_t kWifiDrivePlace[] = L"C:\\Sauvegarde Wi-Fi Orvane";

// True when a Wi-Fi worker may take `target` as its PC folder, being one of the places the
// dialog offers: C:\Sauvegarde Wi-Fi Orvane, the folder of that name on the user's desktop
// (`desktop`; blank: unknown), or a PC folder of the backup roots (directly inside one). Paths
// are compared in their absolute form, letter case ignored.
bool IsWifiPlace(std::wstring_view target, const std::vector<std::wstring>& roots, std::wstring_view desktop);

// The list, in order: desktop, C:, the destination item when a destination is set and no
// folder of the roots bears its text, then for each root its folders sorted by name. Selected:
// the first item bearing the destination's text when one is set, else the desktop.
// `foldersUnder` gives the non-hidden folders directly in a root (none when unreadable).
WifiPlaces BuildWifiPlaces(const std::wstring& desktop, bool destinationSet, const std::wstring& backupRoot,
                           const std::wstring& pcName, const std::vector<std::wstring>& roots,
                           const std::function<std::vector<std::wstring>(const std::wstring&)>& foldersUnder);

// ---- the private place --------------------------------------------------------------------------

// The access list of a private place: full control for the user and for Administrators, inherited
// by everything inside, nothing inherited from the drive's root.
std::wstring WifiPlaceAccessList(std::wstring_view userSid);

enum class WifiPlaceVerdict { Use, Link, NotAFolder, ForeignOwner };

// What an existing entry at a private place's path is good for: a folder that is no link (no
// reparse point, and whose final path is its own path: `leadsElsewhere` false), owned by the
// user or by Administrators.
WifiPlaceVerdict JudgeWifiPlace(DWORD attributes, bool leadsElsewhere, std::wstring_view ownerSid,
                                std::wstring_view userSid);

// The message that refuses `folder` for `verdict` (empty for Use).
std::wstring WifiPlaceRefusal(WifiPlaceVerdict verdict, std::wstring_view folder);

// Makes `folder` ready for a job: created with WifiPlaceAccessList when absent; an existing one
// is judged through a handle that keeps it from being renamed meanwhile, refused with the
// message of WifiPlaceRefusal, and given the list again when the user owns it. Throws
// core::Error.
void PrepareWifiPrivatePlace(const std::wstring& folder);

} // namespace orvane::personal
