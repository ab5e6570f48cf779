#include "destination/destination_dialog.h"

#include <windows.h>
#include <uxtheme.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "destination/backups.h"
#include "destination/folder_name.h"
#include "ui/action_button.h"
#include "ui/widgets.h"

namespace orvane::destination {

namespace {

using namespace orvane::ui;

enum ControlId { kComboId = 301, kValidateId, kCancelId, kRadioBaseId = 310 };

class DestinationDialog : public Dialog {
public:
    DestinationDialog(HWND owner, DestinationState& state, const Drives& drives, Gdiplus::Bitmap* logo,
                      std::function<void()> onSet)
        : state_(state), drives_(drives), onSet_(std::move(onSet)) {
        CreateModal(owner, L"Orvane - Destination", 520, 288, false);
        if (logo) AddPicture(397, 12, 110, 43, logo, COL_BG);
        NewText(hwnd(), L"DESTINATION DES SAUVEGARDES", 22, 16, 387, 37, 15, true, COL_WHITE);
        radios_ = AddOrvaneDriveRadios(hwnd(), 56, state.valid ? state.backupDrive : L"D:", drives, kRadioBaseId);
        NewText(hwnd(), L"Nom du dossier PC :", 23, 127, 470, 25, 10, false, COL_MUTED);
        combo_ = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN |
                                                            CBS_AUTOHSCROLL,
                                   22, 154, 470, 200, hwnd(), reinterpret_cast<HMENU>(kComboId),
                                   ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(combo_, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 10, false)), FALSE);
        SetControlBackground(combo_, COL_PANEL);
        const std::wstring start = state.valid ? state.pcName : core::EnvironmentVariable(L"COMPUTERNAME");
        ::SetWindowTextW(combo_, start.c_str());
        FillList(GetOrvaneRadioDrive(radios_));
        NewActionButton(hwnd(), L"VALIDER", 21, 221, 290, 43, C(32, 134, 115), C(41, 161, 135), kValidateId);
        NewActionButton(hwnd(), L"ANNULER", 323, 221, 169, 43, C(70, 78, 94), C(91, 103, 124), kCancelId);
        SetInitialFocus(combo_);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            const int id = LOWORD(wParam);
            if (id == kValidateId && HIWORD(wParam) == BN_CLICKED) {
                Validate();
                return 0;
            }
            if (id == kCancelId && HIWORD(wParam) == BN_CLICKED) {
                EndModal(IDCANCEL);
                return 0;
            }
            if (id >= kRadioBaseId && id < kRadioBaseId + 5 && HIWORD(wParam) == BN_CLICKED) {
                // The clicked radio is the chosen drive, whether or not its check mark is set yet.
                const std::wstring chosen(kBackupDrives[id - kRadioBaseId]);
                SelectDriveRadio(radios_, chosen);
                FillList(chosen);
                return 0;
            }
        }
        return Dialog::OnMessage(message, wParam, lParam);
    }

private:
    // The list follows the selected drive; the typed text stays as it is.
    void FillList(const std::wstring& drive) {
        const std::wstring typed = WindowText(combo_);
        ::SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
        for (const auto& name : FolderNamesUnder(GetOrvaneDriveRoot(drive)))
            ::SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        ::SetWindowTextW(combo_, typed.c_str());
    }

    void Validate() {
        std::wstring name = WindowText(combo_);
        const size_t first = name.find_first_not_of(L" \t");
        name = first == std::wstring::npos ? L"" : name.substr(first, name.find_last_not_of(L" \t") - first + 1);
        try {
            SetDestination(state_, GetOrvaneRadioDrive(radios_), name, drives_);
        } catch (const core::Error& error) {
            ShowOrvaneMessage(error.message(), L"Destination", MessageIcon::Warning);
            return;
        }
        SaveOrvaneDestination(state_, drives_);
        if (onSet_) onSet_();
        EndModal(IDOK);
    }

    DestinationState& state_;
    const Drives& drives_;
    std::function<void()> onSet_;
    std::map<std::wstring, HWND> radios_;
    HWND combo_ = nullptr;
};

} // namespace

std::map<std::wstring, HWND> AddOrvaneDriveRadios(HWND dialog, int y, const std::wstring& defaultDrive,
                                                  const Drives& drives, int firstId) {
    const HWND group = ::CreateWindowExW(0, L"BUTTON", L"Disque de sauvegarde (un seul choix)",
                                         WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, y, 475, 62, dialog, nullptr,
                                         ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(group, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 9, false)), FALSE);
    ::SetWindowTheme(group, L"", L""); // keeps the caption's colour
    SetTextColour(group, COL_MUTED);
    std::map<std::wstring, HWND> radios;
    int index = 0;
    for (const std::wstring_view drive : kBackupDrives) {
        const std::wstring letter(drive);
        const HWND radio = ::CreateWindowExW(
            0, L"BUTTON", letter.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (index ? 0 : WS_GROUP),
            20 + 24 + 94 * index, y + 26, 63, 23, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstId + index)),
            ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(radio, WM_SETFONT, reinterpret_cast<WPARAM>(ThemeFont(L"Segoe UI", 9, false)), FALSE);
        ::SetWindowTheme(radio, L"", L"");
        SetTextColour(radio, COL_WHITE);
        if (core::EqualsIgnoringCase(letter, defaultDrive))
            ::SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
        ::EnableWindow(radio, drives.rootExists(letter));
        radios[letter] = radio;
        ++index;
    }
    return radios;
}

void SelectDriveRadio(const std::map<std::wstring, HWND>& radios, const std::wstring& drive) {
    // One choice in the group, disabled buttons included (the system's own grouping skips
    // them, which would leave an absent default drive selected).
    for (const auto& [letter, radio] : radios)
        ::SendMessageW(radio, BM_SETCHECK, letter == drive ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::wstring GetOrvaneRadioDrive(const std::map<std::wstring, HWND>& radios) {
    for (const std::wstring_view drive : kBackupDrives) {
        const auto found = radios.find(std::wstring(drive));
        if (found != radios.end() && ::SendMessageW(found->second, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return std::wstring(drive);
    }
    return L"D:";
}

bool SelectOrvaneDestination(HWND owner, DestinationState& state, const Drives& drives, void* logo,
                             const std::function<void()>& onSet) {
    DestinationDialog dialog(owner, state, drives, static_cast<Gdiplus::Bitmap*>(logo), onSet);
    return dialog.ShowModal() == IDOK;
}

} // namespace orvane::destination
