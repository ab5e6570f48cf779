// Show-FilesRestoreDialog (card 10).
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/modes.h"
#include "destination/backups.h"
#include "personal/dialog_parts.h"
#include "personal/files_dialog_rules.h"
#include "personal/files_dialogs.h"
#include "ui/action_button.h"

namespace orvane::personal {

namespace {

using namespace orvane::ui;

enum ControlId { kComboId = 501, kLaunchId, kCancelId, kFolderBaseId = 510 };

ThreeWayAnswer AnswerOf(int messageBoxResult) {
    switch (messageBoxResult) {
    case IDYES:
        return ThreeWayAnswer::Yes;
    case IDNO:
        return ThreeWayAnswer::No;
    default:
        return ThreeWayAnswer::Cancel;
    }
}

} // namespace

bool RestoreDialog::Show(Host& host) {
    CreateHeaded(host, std::wstring(kRestoreTitle), 520, 424, {kRestoreHeading, 20, 15, 373, 29, 16});
    NewText(hwnd(), kRestoreIntro, 21, 49, 483, 22, 9, false, COL_MUTED);
    combo_ = NewComboBox(hwnd(), 21, 77, 474, 27, 10, false, kComboId);
    // Each line keeps the index of its own entry: two entries may bear the same label.
    for (size_t i = 0; i < backups.size(); ++i) {
        const LRESULT item =
            ::SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(backups[i].label.c_str()));
        if (item >= 0)
            ::SendMessageW(combo_, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
    }
    ::SendMessageW(combo_, CB_SETCURSEL, 0, 0);
    NewText(hwnd(), kRestoreFoldersHeading, 21, 116, 470, 22, 10, true, C(100, 225, 155));
    boxes_ = AddFolderBoxes(hwnd(), kFolderBaseId);
    NewText(hwnd(), kRestoreNote, 21, 267, 477, 42, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), kRestoreButton, 21, 348, 305, 43, C(11, 149, 107), C(18, 171, 132), kLaunchId);
    NewActionButton(hwnd(), kCancelButton, 338, 348, 157, 43, C(70, 78, 94), C(91, 103, 124), kCancelId);
    ShowAvailability();
    SetInitialFocus(combo_);
    return ShowModal() == IDOK && request;
}

LRESULT RestoreDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == kComboId && code == CBN_SELCHANGE) {
            ShowAvailability();
            return 0;
        }
        if (id == kLaunchId && code == BN_CLICKED) {
            Launch();
            return 0;
        }
        if (id == kCancelId && code == BN_CLICKED) {
            EndModal(IDCANCEL);
            return 0;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

const destination::BackupEntry& RestoreDialog::Chosen() const {
    const LRESULT item = ::SendMessageW(combo_, CB_GETCURSEL, 0, 0);
    const LRESULT index =
        item >= 0 ? ::SendMessageW(combo_, CB_GETITEMDATA, static_cast<WPARAM>(item), 0) : 0;
    return backups.at(index >= 0 && static_cast<size_t>(index) < backups.size() ? static_cast<size_t>(index)
                                                                                : 0);
}

// Every box enabled and ticked exactly when the chosen backup holds its folder (or the
// printers export): an earlier choice of the user is replaced.
void RestoreDialog::ShowAvailability() {
    const FolderTicks available = RestoreAvailability(
        Chosen().path, [](const std::wstring& path) { return core::IsDirectory(path); },
        [](const std::wstring& path) { return core::IsRegularFile(path); });
    for (size_t i = 0; i < kFolderBoxCount; ++i) {
        ::SendMessageW(boxes_[i], BM_SETCHECK, available[i] ? BST_CHECKED : BST_UNCHECKED, 0);
        ::EnableWindow(boxes_[i], available[i]);
    }
}

// LANCER LA RESTAURATION.
void RestoreDialog::Launch() {
    const FolderTicks ticked = TickedBoxes(boxes_);
    if (!AnyTicked(ticked)) {
        ShowOrvaneMessage(kNoRestoreFolderText, kRestoreMessageTitle, MessageIcon::Warning);
        return;
    }
    const destination::BackupEntry& backup = Chosen();
    const std::wstring question = ExistingFilesQuestion(backup.path);
    const std::wstring title(kExistingFilesTitle);
    const int answer = ::MessageBoxW(hwnd(), question.c_str(), title.c_str(),
                                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    const std::optional<bool> overwrite = OverwriteFromAnswer(AnswerOf(answer));
    if (!overwrite) return;
    request = Request{backup, SelectionOf(ticked), *overwrite};
    EndModal(IDOK);
}

void ShowFilesRestoreDialog(Host& host, destination::BackupDestination& destination) {
    std::vector<destination::BackupEntry> backups =
        destination::GetOrvaneAvailableBackups(destination.State());
    if (backups.empty()) {
        ShowOrvaneMessage(kNoBackupFoundText, kRestoreMessageTitle, MessageIcon::Warning);
        return;
    }

    RestoreDialog::Request request;
    {
        RestoreDialog dialog;
        dialog.backups = std::move(backups);
        if (!dialog.Show(host)) return;
        request = std::move(*dialog.request);
    } // the dialog is gone before anything else happens

    // The restored backup's drive and name become the destination when the drive is one of
    // D: to H: (under a legacy root: the folder of that name under the drive's root folder).
    const destination::BackupEntry& backup = request.backup;
    if (const auto chosen = destination::DestinationOfChosenFolder(backup.path)) {
        try {
            destination.SetOrvaneDestination(chosen->drive, chosen->name);
        } catch (...) {
            // the restore goes on from the chosen folder all the same
        }
    }
    JobStart start;
    start.selections.restoreSelections = request.selection;
    start.selections.restoreOverwrite = request.overwrite;
    // The job's target is the chosen PC folder itself, also under a legacy root.
    host.BeginOrvaneJob(core::Mode::FilesRestore, backup.path, start);
}

} // namespace orvane::personal
