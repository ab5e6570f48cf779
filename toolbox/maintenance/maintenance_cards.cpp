/*
 * Turns the maintenance cards into jobs handed to the host or, for the restore wizard, into a
 * program started through the shell. Cleanup, repair, restore point and wizard go ahead only after
 * a yes, while the analysis and the BitLocker status go straight to the host. The handlers share
 * no state: what a card needs travels as the job's mode, its argument or, for BitLocker, a
 * callback that displays the record.
 */
#include "maintenance/maintenance_cards.h"

#include <windows.h>

#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"
#include "core/tool.h"
#include "core/unique_handle.h"
#include "core/worker.h"
#include "maintenance/bitlocker_dialog.h"
#include "ui/action_button.h"

namespace orvane::maintenance {

using namespace orvane::ui;

namespace {

enum RepairControlId { kAnalyzeId = 601, kRepairId };

} // namespace

// ---- card 12's choice dialog ----------------------------------------------------------------------

RepairChoiceDialog::Choice RepairChoiceDialog::Show(Host& host) {
    // Reset first, so a dialog closed without a button reports None even when the same object is
    // shown a second time.
    choice = Choice::None;
    CreateSimple(host, L"VÉRIFIER / RÉPARER WINDOWS", 263);
    NewText(hwnd(), L"Choisis une opération. Le diagnostic ne modifie pas les fichiers système.", 20, 71, 495,
            40, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), L"ANALYSER (SANS RÉPARER)", 20, 130, 244, 52, C(24, 110, 197), C(32, 139, 227),
                    kAnalyzeId);
    NewActionButton(hwnd(), L"RÉPARER WINDOWS", 276, 130, 236, 52, C(174, 113, 30), C(215, 139, 37),
                    kRepairId);
    // Returns once the dialog has closed; by then OnMessage has stored the choice if one of the
    // two buttons was clicked.
    ShowModal();
    return choice;
}

LRESULT RepairChoiceDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == kAnalyzeId || id == kRepairId) {
            // Stored before EndModal, because Show reads the field as soon as the modal loop ends.
            choice = id == kAnalyzeId ? Choice::Analyze : Choice::Repair;
            EndModal(IDOK);
            return 0;
        }
    }
    return SimpleDialog::OnMessage(message, wParam, lParam);
}

// ---- shell starts -----------------------------------------------------------------------------

std::wstring RestoreWizardFailureText(std::wstring_view error) {
    return L"Assistant de restauration : " + std::wstring(error);
}

void StartSystemProgram(std::wstring_view program, const std::wstring& arguments) {
    core::ShellOpen(core::SystemToolPath(program), arguments);
}

// ---- card handlers ----------------------------------------------------------------------------

void CleanupCard(Host& host) {
    if (!AskYesNo(kCleanupQuestion, kCleanupTitle)) return;
    // TEMP is read in this process and travels as the job's argument.
    host.BeginOrvaneJob(core::Mode::Cleanup, core::EnvironmentVariable(L"TEMP"));
}

void RepairCard(Host& host) {
    RepairChoiceDialog::Choice choice;
    {
        RepairChoiceDialog dialog;
        choice = dialog.Show(host);
    } // the dialog is gone before the question or the job
    // None matches neither branch, so a closed dialog starts nothing. Only the repair asks a
    // second question.
    if (choice == RepairChoiceDialog::Choice::Analyze) {
        host.BeginOrvaneJob(core::Mode::Analyze, L"");
    } else if (choice == RepairChoiceDialog::Choice::Repair) {
        if (AskYesNo(kRepairQuestion, kRepairTitle)) host.BeginOrvaneJob(core::Mode::Repair, L"");
    }
}

void RestorePointCard(Host& host) {
    if (AskYesNo(kRestorePointQuestion, kRestorePointTitle))
        host.BeginOrvaneJob(core::Mode::RestorePoint, L"");
}

void RestoreWizardCard(Host&) {
    if (!AskYesNo(kRestoreWizardQuestion, kRestoreWizardTitle)) return;
    try {
        StartSystemProgram(L"rstrui.exe", L"");
    } catch (...) {
        ShowOrvaneMessage(RestoreWizardFailureText(core::CurrentExceptionMessage()),
                          kRestoreWizardFailureTitle, MessageIcon::Error);
    }
}

void BitLockerCard(Host& host) {
    // The callback keeps a reference to the host, which must therefore still exist when the job
    // ends. Its own catch turns a failure to show the volumes into a message box instead of
    // letting it escape into the code that runs the callback.
    JobStart start;
    // The volumes read, in place of the end-of-job box.
    start.successView = [&host](const core::Record& record) {
        try {
            ShowOrvaneBitLockerDialog(host, record);
        } catch (...) {
            ShowOrvaneMessage(BitLockerDialogFailureText(core::CurrentExceptionMessage()),
                              kBitLockerDialogFailureTitle, MessageIcon::Error);
        }
    };
    host.BeginOrvaneJob(core::Mode::BitLockerStatus, L"", start);
}

} // namespace orvane::maintenance
