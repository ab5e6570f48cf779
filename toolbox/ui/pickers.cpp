/*
 * Wraps the common file dialogs and the shell's folder browser so that each gives back a plain
 * path string. Both file pickers share one function and differ in the dialog called and one flag;
 * a cancelled or failed dialog ends as an empty string.
 */
#include "ui/pickers.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <type_traits>

#include "core/com.h"

namespace orvane::ui {

namespace {

constexpr size_t kLongestPath = 32768;

std::wstring PickFile(HWND owner, const FilePick& pick, bool save) {
    std::wstring file = pick.name;
    // The buffer goes both ways: it carries the offered name in and the chosen path out. The
    // maximum keeps at least one terminating null even after a very long name.
    file.resize(std::max(file.size() + 1, kLongestPath), L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = pick.filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = pick.title;
    dialog.lpstrDefExt = pick.defaultExtension;
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    return chosen ? std::wstring(file.c_str()) : std::wstring();
}

int CALLBACK BrowseStart(HWND browser, UINT message, LPARAM, LPARAM start) {
    // The start folder can be selected only once the browser exists; TRUE says that `start` is a
    // path string, not an item list.
    if (message == BFFM_INITIALIZED && start) ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

} // namespace

std::wstring PickFileToOpen(HWND owner, const FilePick& pick) {
    return PickFile(owner, pick, false);
}

std::wstring PickFileToSave(HWND owner, const FilePick& pick) {
    return PickFile(owner, pick, true);
}

std::wstring PickFolder(HWND owner, const std::wstring& description, const std::wstring& start) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = description.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    info.lpfn = BrowseStart;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    const core::UniqueCoTaskMem<std::remove_pointer_t<PIDLIST_ABSOLUTE>> chosen(::SHBrowseForFolderW(&info));
    if (!chosen) return {};
    std::wstring path(kLongestPath, L'\0');
    if (!::SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
        return {};
    // Cuts the null padding, so that the length is the path's own.
    path.resize(path.find(L'\0'));
    return path;
}

} // namespace orvane::ui
