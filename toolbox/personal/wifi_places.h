// The places the Wi-Fi dialog offers: the desktop, drive C:, the destination's PC folder and
// the folders of the backup roots. Each item keeps its own folder, also when two read the same.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::personal {

struct WifiPlace {
    std::wstring text;
    std::wstring folder; // the PC folder given to the worker; the archive lies in its WiFi folder
};

struct WifiPlaces {
    std::vector<WifiPlace> items;
    size_t selected = 0;
};

inline constexpr wchar_t kWifiPlaceFolder[] = L"Sauvegarde Wi-Fi Orvane";

// The list, in order: desktop, C:, the destination item when a destination is set and no
// folder of the roots bears its text, then for each root its folders sorted by name. Selected:
// the first item bearing the destination's text when one is set, else the desktop.
// `foldersUnder` gives the non-hidden folders directly in a root (none when unreadable).
WifiPlaces BuildWifiPlaces(const std::wstring& desktop, bool destinationSet, const std::wstring& backupRoot,
                           const std::wstring& pcName, const std::vector<std::wstring>& roots,
                           const std::function<std::vector<std::wstring>(const std::wstring&)>& foldersUnder);

} // namespace orvane::personal
