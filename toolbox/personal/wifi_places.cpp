/*
 * Builds the list of folders offered for the Wi-Fi archive, recognises whether a path is one of
 * them, and prepares the one that must be private. The list and the recognition work on values
 * passed in by the caller. The preparation touches the disk: it creates the folder with its access
 * list or, when the name is taken, opens the entry, has it judged and then protects it through the
 * same handle. A refused entry is reported as an error before its access list is changed.
 */
#include "personal/wifi_places.h"

#include <algorithm>

#include "core/access_list.h"
#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"
#include "core/write_target.h"
#include "core/text.h"
#include "destination/folder_name.h"

namespace orvane::personal {

namespace {

std::wstring LastComponent(std::wstring path) {
    // Trailing separators would leave an empty last component: "E:\Orvane\" gives "Orvane". One
    // character is kept in any case.
    while (path.size() > 1 && core::IsPathSeparator(path.back()))
        path.pop_back();
    return std::wstring(core::LastPathComponent(path));
}

std::wstring ItemText(const std::wstring& name, const std::wstring& root) {
    return name + L" [" + LastComponent(root) + L"]";
}

} // namespace

// The order is fixed: desktop, drive C:, the destination's PC folder if it was not found on disk,
// then the found folders, sorted by name within each root.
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
    // The only place flagged to be made private before a job.
    places.items.push_back({L"DISQUE C: \u2014 Sauvegarde Wi-Fi Orvane", kWifiDrivePlace, true});
    const std::wstring destinationText = ItemText(pcName, backupRoot);
    // The displayed text serves as the key. A PC folder that does not exist yet is missing from
    // `found`, so it is added here and can still be chosen for a first backup.
    if (destinationSet && std::none_of(found.begin(), found.end(),
                                       [&](const WifiPlace& p) { return p.text == destinationText; }))
        places.items.push_back({destinationText, core::JoinPath(backupRoot, pcName)});
    places.items.insert(places.items.end(), found.begin(), found.end());
    // Searched after the insertions, when the indexes are final: an added destination is item 2,
    // behind the two fixed places.
    if (destinationSet)
        for (size_t i = 0; i < places.items.size(); ++i)
            if (places.items[i].text == destinationText) {
                places.selected = i;
                break;
            }
    return places;
}

bool IsWifiPlace(std::wstring_view target, const std::vector<std::wstring>& roots,
                 std::wstring_view desktop) {
    if (core::IsBlank(target)) return false;
    const std::wstring folder = destination::AbsoluteFolder(target);
    if (core::EqualsIgnoringCase(folder, kWifiDrivePlace)) return true;
    // Skipped for a blank desktop path, because joining would then leave just the folder name,
    // which names no desktop folder.
    if (!core::IsBlank(desktop) &&
        core::EqualsIgnoringCase(folder,
                                 destination::AbsoluteFolder(core::JoinPath(desktop, kWifiPlaceFolder))))
        return true;
    return destination::IsPcFolderOfRoots(folder, roots);
}

std::wstring WifiPlaceAccessList(std::wstring_view userSid) {
    // P blocks inherited entries, OICI passes the two full-access entries (the user and BA, the
    // Administrators group) on to files and subfolders.
    return L"D:P(A;OICI;FA;;;" + std::wstring(userSid) + L")(A;OICI;FA;;;BA)";
}

WifiPlaceVerdict JudgeWifiPlace(DWORD attributes, bool leadsElsewhere, std::wstring_view ownerSid,
                                std::wstring_view userSid) {
    // Links are tested first because a junction also carries the directory attribute and would
    // pass the next test.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || leadsElsewhere) return WifiPlaceVerdict::Link;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return WifiPlaceVerdict::NotAFolder;
    constexpr std::wstring_view administrators = L"S-1-5-32-544";
    if (!core::EqualsIgnoringCase(ownerSid, userSid) && !core::EqualsIgnoringCase(ownerSid, administrators))
        return WifiPlaceVerdict::ForeignOwner;
    return WifiPlaceVerdict::Use;
}

std::wstring WifiPlaceRefusal(WifiPlaceVerdict verdict, std::wstring_view folder) {
    const std::wstring name(folder);
    switch (verdict) {
    case WifiPlaceVerdict::Link:
        return L"Le dossier " + name +
               L" est un lien (jonction ou lien symbolique) : choisis un autre emplacement.";
    case WifiPlaceVerdict::NotAFolder:
        return name + L" n'est pas un dossier : choisis un autre emplacement.";
    case WifiPlaceVerdict::ForeignOwner:
        return L"Le dossier " + name + L" appartient à un autre compte : choisis un autre emplacement.";
    case WifiPlaceVerdict::Use:
        break;
    }
    return {};
}

void PrepareWifiPrivatePlace(const std::wstring& folder) {
    const std::wstring userSid = core::CurrentUserSid();
    const std::wstring sddl = WifiPlaceAccessList(userSid);
    {
        // The access list is applied at creation, so a new folder never exists with a wider one.
        // Only an already existing name continues to the checks below.
        core::NewObjectSecurity security(sddl);
        if (::CreateDirectoryW(core::ExtendedLengthPath(folder).c_str(), security.get())) return;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS) core::ThrowFileError(L"créer", folder, error);
    }
    // Without delete sharing: the entry judged is the entry kept until the list is set.
    const auto open = [&](DWORD access) {
        // Backup semantics are required to open a directory. The reparse flag opens a link itself
        // and not its target, so its attribute can be seen.
        return core::UniqueHandle(::CreateFileW(
            core::ExtendedLengthPath(folder).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    constexpr DWORD kRead = FILE_READ_ATTRIBUTES | READ_CONTROL;
    // The right to change the list is tried first. If that is refused, reading is enough to judge
    // the folder, and `mayProtect` prevents the later change.
    core::UniqueHandle entry = open(kRead | WRITE_DAC);
    const bool mayProtect = static_cast<bool>(entry);
    if (!entry) entry = open(kRead);
    if (!entry) core::ThrowFileError(L"ouvrir", folder, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(entry.get(), &information))
        core::ThrowFileError(L"ouvrir", folder, ::GetLastError());
    // Where the entry really is: a link that the open followed leads elsewhere than its own path.
    const std::wstring full = core::FullPath(folder);
    // The parent is resolved but the last name is not. If D:\a leads to E:\b, then D:\a\x is
    // expected at E:\b\x, so a link higher up is accepted and only one at the entry itself counts.
    const std::wstring own = core::JoinPath(core::SystemFinalPath(std::wstring(core::ParentPath(full))),
                                            core::LastPathComponent(full));
    const bool leadsElsewhere = !core::SameFinalPath(own, core::FinalPathOf(entry.get(), folder));
    const std::wstring owner = core::OwnerSid(entry.get());
    const WifiPlaceVerdict verdict =
        JudgeWifiPlace(information.dwFileAttributes, leadsElsewhere, owner, userSid);
    if (verdict != WifiPlaceVerdict::Use) throw core::Error(WifiPlaceRefusal(verdict, folder));
    // Administrators' folder (made by an elevated run) keeps the list they gave it.
    if (mayProtect && core::EqualsIgnoringCase(owner, userSid))
        core::SetProtectedAccessList(entry.get(), sddl, folder);
}

} // namespace orvane::personal
