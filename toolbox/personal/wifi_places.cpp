#include "personal/wifi_places.h"

#include <algorithm>

#include "core/files.h"
#include "core/text.h"

namespace orvane::personal {

namespace {

std::wstring LastComponent(std::wstring path) {
    while (path.size() > 1 && core::IsPathSeparator(path.back()))
        path.pop_back();
    return std::wstring(core::LastPathComponent(path));
}

std::wstring ItemText(const std::wstring& name, const std::wstring& root) {
    return name + L" [" + LastComponent(root) + L"]";
}

} // namespace

WifiPlaces
BuildWifiPlaces(const std::wstring& desktop, bool destinationSet, const std::wstring& backupRoot,
                const std::wstring& pcName, const std::vector<std::wstring>& roots,
                const std::function<std::vector<std::wstring>(const std::wstring&)>& foldersUnder) {
    std::vector<WifiPlace> found;
    for (const auto& root : roots) {
        std::vector<std::wstring> names = foldersUnder(root);
        std::sort(names.begin(), names.end(),
                  [](const std::wstring& a, const std::wstring& b) { return core::LessIgnoringCase(a, b); });
        for (const auto& name : names)
            found.push_back({ItemText(name, root), core::JoinPath(root, name)});
    }
    WifiPlaces places;
    places.items.push_back(
        {L"BUREAU WINDOWS \u2014 Sauvegarde Wi-Fi Orvane", core::JoinPath(desktop, kWifiPlaceFolder)});
    places.items.push_back(
        {L"DISQUE C: \u2014 Sauvegarde Wi-Fi Orvane", std::wstring(L"C:\\") + kWifiPlaceFolder});
    const std::wstring destinationText = ItemText(pcName, backupRoot);
    if (destinationSet && std::none_of(found.begin(), found.end(),
                                       [&](const WifiPlace& p) { return p.text == destinationText; }))
        places.items.push_back({destinationText, core::JoinPath(backupRoot, pcName)});
    places.items.insert(places.items.end(), found.begin(), found.end());
    if (destinationSet)
        for (size_t i = 0; i < places.items.size(); ++i)
            if (places.items[i].text == destinationText) {
                places.selected = i;
                break;
            }
    return places;
}

} // namespace orvane::personal
