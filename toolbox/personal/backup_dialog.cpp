// Show-BackupDialog (card 09).
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/files.h"
#include "core/modes.h"
#include "core/text.h"
#include "destination/backups.h"
#include "personal/dialog_parts.h"
#include "personal/files_dialog_rules.h"
#include "personal/files_dialogs.h"
#include "ui/action_button.h"

namespace orvane::personal {

namespace {

using namespace orvane::ui;

// The folder boxes get a range of their own from 410, apart from the ids 401 to 404 of the other
// controls.
enum ControlId { kComboId = 401, kVerifyId, kLaunchId, kCancelId, kFolderBaseId = 410 };

// Creates the root folder with its parents; a path taken by something other than a folder
// counts as a failure too, since nothing could be written below it.
void CreateBackupRoot(const std::wstring& root) {
    core::CreateDirectories(root);
    if (!core::IsDirectory(root)) core::ThrowFileError(L"créer", root, ERROR_ALREADY_EXISTS);
}

} // namespace

// Both backupRoot and pcName must be set before this call: the controls are filled from them here,
// with the existing folder names as choices and pcName as the starting text.
bool BackupDialog::Show(Host& host) {
    CreateHeaded(host, std::wstring(kBackupTitle), 520, 464, {kBackupHeading, 20, 15, 373, 29, 16});
    NewText(hwnd(), kBackupIntro, 21, 49, 483, 22, 9, false, COL_MUTED);
    combo_ = NewComboBox(hwnd(), 21, 77, 474, 27, 10, true, kComboId);
    std::vector<std::wstring> names = destination::FolderNamesUnder(backupRoot);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return core::LessIgnoringCase(a, b); });
    for (const std::wstring& name : names)
        ::SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SetWindowTextW(combo_, pcName.c_str());
    NewText(hwnd(), kBackupFoldersHeading, 21, 116, 470, 22, 10, true, C(109, 185, 250));
    boxes_ = AddFolderBoxes(hwnd(), kFolderBaseId);
    verify_ = NewCheckBox(hwnd(), kVerifyBoxText, 24, 266, 480, 29, 10, C(102, 221, 167), kVerifyId, true);
    NewText(hwnd(), BackupDestinationText(backupRoot), 23, 312, 482, 32, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), kBackupButton, 21, 399, 305, 43, C(32, 134, 115), C(41, 161, 135), kLaunchId);
    NewActionButton(hwnd(), kCancelButton, 338, 399, 157, 43, C(70, 78, 94), C(91, 103, 124), kCancelId);
    SetInitialFocus(combo_);
    // IDOK alone is not enough, since the caller dereferences the request; Launch fills it just
    // before closing with IDOK.
    return ShowModal() == IDOK && request;
}

LRESULT BackupDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only clicks are handled here. Other notifications, such as a changed selection in the combo
    // box, go on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kLaunchId:
            Launch();
            return 0;
        case kCancelId:
            EndModal(IDCANCEL);
            return 0;
        default:
            break;
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

// LANCER LA SAUVEGARDE: a refused choice keeps the dialog open as the user left it.
void BackupDialog::Launch() {
    // The ticks are read once, so the choice that is checked and the selection that is stored
    // cannot differ.
    const FolderTicks ticked = TickedBoxes(boxes_);
    const BackupChoice choice =
        CheckBackupChoice(WindowText(combo_), ticked, backupRoot,
                          [](const std::wstring& path) { return core::PathExists(path); });
    switch (choice.check) {
    case BackupCheck::InvalidName:
        ShowOrvaneMessage(kInvalidNameText, kBackupMessageTitle, MessageIcon::Warning);
        return;
    case BackupCheck::NoFolderTicked:
        ShowOrvaneMessage(kNoBackupFolderText, kBackupMessageTitle, MessageIcon::Warning);
        return;
    case BackupCheck::AskUpdate:
        // A No returns to the open dialog with no request set; a Yes goes on exactly as an
        // accepted choice does.
        if (!AskYesNo(UpdateQuestion(choice.pcFolder), kUpdateTitle)) return;
        break;
    case BackupCheck::Accept:
        break;
    }
    // The name and folder come from the checked choice, not from the combo box again, so the job
    // gets what the rules accepted. The request must be filled before EndModal, because Show tests
    // it.
    request = Request{choice.name, choice.pcFolder, SelectionOf(ticked),
                      ::SendMessageW(verify_, BM_GETCHECK, 0, 0) == BST_CHECKED};
    EndModal(IDOK);
}

// Runs the card from start to end: a destination, the dialog, the root folder, the destination's
// new name, then the job. Each early return leaves without starting a job, and a cancelled dialog
// leaves the root folder and the name as they were.
void ShowBackupDialog(Host& host, destination::BackupDestination& destination) {
    if (!destination.EnsureOrvaneDestination(host)) return;

    BackupDialog::Request request;
    {
        BackupDialog dialog;
        dialog.backupRoot = destination.State().backupRoot;
        dialog.pcName = destination.State().pcName;
        if (!dialog.Show(host)) return;
        // The request is moved out while the dialog still exists. The dereference is valid because
        // Show returns true only when the request is set.
        request = std::move(*dialog.request);
    } // the dialog is gone before anything else happens

    // A copy, as the same drive is needed for the failure text and then for the call that changes
    // the destination.
    const std::wstring drive = destination.State().backupDrive;
    try {
        // The root is created before the new name is set, so a full or missing drive leaves the
        // destination's name unchanged.
        CreateBackupRoot(destination.State().backupRoot);
    } catch (const core::Error& error) {
        ShowOrvaneMessage(RootFailureText(drive, error.message()), kBackupMessageTitle, MessageIcon::Error);
        return;
    }
    // The drive stays the same; only the name comes from the dialog.
    destination.SetOrvaneDestination(drive, request.name);
    JobStart start;
    start.selections.backupSelections = request.selection;
    start.selections.verifyBackup = request.verify;
    // The folder passed on is the one the check returned and any update question named, not one
    // worked out again from the destination.
    host.BeginOrvaneJob(core::Mode::FilesBackup, request.pcFolder, start);
}

} // namespace orvane::personal
