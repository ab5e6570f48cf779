// Show-OrvaneBilan (card 03), the preparation of the sequence and Start-NextOrvaneBatch.
#include "diagnostics/bilan_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/secret.h"
#include "core/worker.h"
#include "diagnostics/bilan_pdf.h"
#include "personal/wifi_dialogs.h"
#include "ui/action_button.h"
#include "ui/pickers.h"

namespace orvane::diagnostics {

namespace {

using namespace orvane::ui;

enum ControlId {
    kListId = 601,
    kToggleId,
    kVerifyId,
    kControlsId,
    kPdfId,
    kRefreshId,
    kLaunchId,
    kCompleteId,
};

constexpr int kClientWidth = 648, kClientHeight = 676;
constexpr int kMinimumWidth = 615, kMinimumHeight = 570;

constexpr Rgb kVerifiedColour = C(103, 232, 162);
constexpr Rgb kUnverifiedColour = C(255, 190, 103);

constexpr wchar_t kPdfFilter[] = L"Documents PDF (*.pdf)\0*.pdf\0";

std::wstring ListText(HWND list, int row, int column) {
    std::wstring text(512, L'\0');
    ListView_GetItemText(list, row, column, text.data(), static_cast<int>(text.size()));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

void DeleteBatchPassword(BatchState& state) noexcept {
    core::DeleteIfPresent(state.wifiPasswordFile);
    state.wifiPasswordFile.clear();
}

SequenceSummary SummaryOf(const BatchState& state, const JobSequence& sequence) {
    return SequenceSummary{state.targetFolder, state.requested, sequence.batchFailures,
                           sequence.batchDetails};
}

void StartNext(Host& host, BatchState& state) {
    JobSequence& sequence = host.Sequence();
    if (!sequence.batchActive) return;
    if (state.queue.empty()) {
        sequence.batchActive = false;
        DeleteBatchPassword(state);
        const int failures = sequence.batchFailures;
        const std::wstring report = SaveOrvaneAutoBilan(
            SummaryOf(state, sequence), failures > 0 ? kEndDoneWithErrors : kEndDone, ReportFailureLog());
        ShowOrvaneMessage(BatchClosingText(failures, sequence.batchDetails, report), kClosingTitle,
                          failures > 0 ? MessageIcon::Warning : MessageIcon::Information);
        host.UpdateOrvaneDestinationLabel();
        return;
    }
    const BatchTask task = state.queue.front();
    state.queue.erase(state.queue.begin());
    if (!sequence.batchQueue.empty()) sequence.batchQueue.erase(sequence.batchQueue.begin());

    JobStart start;
    start.selections.backupSelections = task.selections;
    start.selections.browserSelections = task.selections;
    start.selections.verifyBackup = task.verify;
    // Every job of the sequence carries the password file, so that a start that fails
    // removes it; the runner keeps it between jobs until the Wi-Fi job has ended.
    start.wifiPasswordFile = state.wifiPasswordFile;
    host.BeginOrvaneJob(task.kind, task.folder, start);
    if (host.JobActive()) return;

    sequence.batchDetails.push_back(RefusedStartDetail(task.kind));
    ++sequence.batchFailures;
    sequence.batchActive = false;
    state.queue.clear();
    sequence.batchQueue.clear();
    DeleteBatchPassword(state);
    const std::wstring report =
        SaveOrvaneAutoBilan(SummaryOf(state, sequence), kEndNotStarted, ReportFailureLog());
    ShowOrvaneMessage(StartInterruptedText(report), kBilanTitle, MessageIcon::Warning);
}

// Sets up the host's sequence state and its hooks for a confirmed sequence.
void ArmSequence(Host& host, std::shared_ptr<BatchState> state) {
    JobSequence& sequence = host.Sequence();
    sequence.batchQueue.clear();
    for (const BatchTask& task : state->queue)
        sequence.batchQueue.emplace_back(core::ModeName(task.kind));
    sequence.batchDetails.clear();
    sequence.batchFailures = 0;
    sequence.startNextBatch = [&host, state] { StartNext(host, *state); };
    sequence.saveAutoBilan = [&host, state](const std::wstring& endState) {
        return SaveOrvaneAutoBilan(SummaryOf(*state, host.Sequence()), endState, ReportFailureLog());
    };
    sequence.batchActive = true;
}

} // namespace

void BilanDialog::Show(Host& host) {
    host_ = &host;
    CreateModal(host.DialogOwner(), kBilanDialogTitle, kClientWidth, kClientHeight, true);
    NewText(hwnd(), L"BILAN & SAUVEGARDES", 18, 12, 430, 34, 16, true, COL_WHITE);
    NewText(hwnd(), L"Destination : " + pcFolder, 20, 52, 610, 29, 9, false, C(85, 215, 172), kTextEllipsis);
    NewText(hwnd(), L"Coche ce que tu souhaites sauvegarder :", 20, 83, 450, 30, 9, false, COL_MUTED);
    toggle_ = NewActionButton(hwnd(), kUncheckAllText, 474, 82, 151, 30, C(69, 80, 101), C(91, 108, 134),
                              kToggleId);

    list_ = NewCheckedReportList(hwnd(), 19, 116, 604, 319, 10, 0, kListId,
                                 {{L"Élément", 268}, {L"Statut de la sauvegarde", 318}});

    verify_ = NewCheckBox(hwnd(), L"Vérifier les copies de fichiers après sauvegarde (SHA256)", 23, 449, 593,
                          23, 10, COL_WHITE, kVerifyId, true);
    security_ = NewText(hwnd(), kSecurityHint, 20, 478, 608, 44, 9, false, COL_MUTED, kTextWrap);
    NewActionButton(hwnd(), L"CONTRÔLES", 18, 526, 197, 39, C(35, 93, 154), C(56, 121, 180), kControlsId);
    NewActionButton(hwnd(), L"ENREGISTRER PDF", 225, 526, 196, 39, C(92, 60, 192), C(112, 76, 222), kPdfId);
    NewActionButton(hwnd(), L"ACTUALISER", 431, 526, 193, 39, C(70, 78, 94), C(91, 103, 124), kRefreshId);
    NewActionButton(hwnd(), L"SAUVEGARDER LES CASES COCHÉES", 18, 581, 388, 55, C(20, 135, 107),
                    C(24, 163, 125), kLaunchId);
    NewActionButton(hwnd(), L"COMPLÉTER", 415, 581, 209, 55, C(211, 108, 8), C(232, 130, 18), kCompleteId);

    // Automatic scrolling: the bars exist from the start and show once the client area is
    // smaller than the content.
    scrolled_.Attach(hwnd(), kClientWidth, kClientHeight);
    Fill();
    SetInitialFocus(list_);
    ShowModal();
}

void BilanDialog::Fill() {
    items_ = GetOrvaneBilanItems(pcFolder);
    ListView_DeleteAllItems(list_);
    for (size_t row = 0; row < items_.size(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(items_[row].label.c_str());
        item.lParam = static_cast<LPARAM>(row);
        const int index = ListView_InsertItem(list_, &item);
        ListView_SetItemText(list_, index, 1, const_cast<wchar_t*>(items_[row].state.c_str()));
        ListView_SetCheckState(list_, index, !items_[row].present);
    }
}

void BilanDialog::Toggle() {
    const bool checkAll = WindowText(toggle_) == kCheckAllText;
    for (int row = 0; row < ListView_GetItemCount(list_); ++row)
        ListView_SetCheckState(list_, row, checkAll);
    ::SetWindowTextW(toggle_, checkAll ? kUncheckAllText : kCheckAllText);
    ::InvalidateRect(toggle_, nullptr, TRUE);
}

void BilanDialog::ReadControls() {
    ::SetWindowTextW(security_, kSecurityReading);
    ::UpdateWindow(security_);
    const std::vector<std::wstring> notes = GetOrvaneSecurityNotes(*readings);
    std::wstring text;
    for (size_t i = 0; i < notes.size(); ++i)
        text += (i ? L"\r\n" : L"") + notes[i];
    ShowOrvaneMessage(text, kSecurityTitle, MessageIcon::Information);
    ::SetWindowTextW(security_, (L"Contrôles terminés : " + notes.front()).c_str());
}

void BilanDialog::ExportPdf() {
    try {
        const std::wstring path = PickFileToSave(
            hwnd(), FilePick{nullptr, kPdfFilter, L"Bilan_Orvane_" + pcName + L".pdf", L"pdf"});
        if (path.empty()) return;
        // The rows as the list shows them now.
        std::vector<BilanItem> shown;
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            shown.push_back(BilanItem{L"", ListText(list_, row, 0), ListText(list_, row, 1), false, false});
        SaveOrvaneBilanPDF(path, DialogBilanRows(pcFolder, shown, GetOrvaneSecurityNotes(*readings)));
        ShowOrvaneMessage(L"Rapport enregistré : " + path, L"Bilan PDF", MessageIcon::Information);
    } catch (...) {
        ShowOrvaneMessage(L"PDF : " + core::CurrentExceptionMessage(), L"Erreur", MessageIcon::Error);
    }
}

void BilanDialog::Prepare(bool complete) {
    if (complete)
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            ListView_SetCheckState(list_, row, CompleteTicks(items_[row].state));

    std::vector<std::wstring> chosen;
    for (int row = 0; row < ListView_GetItemCount(list_); ++row)
        if (ListView_GetCheckState(list_, row)) chosen.push_back(items_[row].key);
    if (chosen.empty()) {
        ShowOrvaneMessage(kNothingTicked, kBilanTitle, MessageIcon::Warning);
        return;
    }
    if (host_->JobActive()) {
        ShowOrvaneMessage(kJobAlreadyRunning, kBilanTitle, MessageIcon::Warning);
        return;
    }

    const bool verify = ::SendMessageW(verify_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const BatchPlan plan =
        PlanBatch(chosen, pcFolder, core::IsDirectory(core::JoinPath(pcFolder, L"Drivers")), verify);
    if (plan.driversSkipped) ShowOrvaneMessage(kDriversExist, kDriversExistTitle, MessageIcon::Information);

    auto state = std::make_shared<BatchState>();
    if (plan.wifiChosen) {
        core::SecretText password = personal::NewOrvaneWifiPasswordDialog(*host_);
        if (password.empty()) return;
        state->wifiPasswordFile = core::TempExchangePath(L"Orvane_Key", L".dat");
        try {
            core::WriteOrvaneSecret(state->wifiPasswordFile, password.view());
        } catch (...) {
            DeleteBatchPassword(*state);
            throw;
        }
    }
    if (plan.tasks.empty()) {
        ShowOrvaneMessage(kNothingToSave, kBilanTitle, MessageIcon::Information);
        return;
    }
    if (!AskYesNo(ConfirmBatchText(plan.tasks.size(), pcFolder), kConfirmTitle)) {
        DeleteBatchPassword(*state);
        return;
    }
    try {
        core::CreateDirectories(pcFolder);
    } catch (...) {
        DeleteBatchPassword(*state);
        throw;
    }
    state->queue = plan.tasks;
    state->targetFolder = pcFolder;
    state->requested = chosen;
    ArmSequence(*host_, std::move(state));
    sequenceReady = true;
    EndModal(IDOK);
}

LRESULT BilanDialog::PaintRow(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const size_t row = static_cast<size_t>(draw.nmcd.lItemlParam);
        if (row < items_.size()) {
            const BilanItem& item = items_[row];
            draw.clrText = (item.verified  ? kVerifiedColour
                            : item.present ? kUnverifiedColour
                                           : COL_WHITE)
                               .ref();
        }
        draw.clrTextBk = COL_PANEL.ref();
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

LRESULT BilanDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (scrolled_.OnMessage(hwnd(), message, wParam)) return 0;
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{kMinimumWidth, kMinimumHeight};
        return 0;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom == list_ && header->code == NM_CUSTOMDRAW)
            return PaintRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        break;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) break;
        switch (LOWORD(wParam)) {
        case kToggleId:
            Toggle();
            return 0;
        case kRefreshId:
            Fill();
            ::SetWindowTextW(toggle_, kUncheckAllText);
            ::InvalidateRect(toggle_, nullptr, TRUE);
            return 0;
        case kControlsId:
            ReadControls();
            return 0;
        case kPdfId:
            ExportPdf();
            return 0;
        case kLaunchId:
            Prepare(false);
            return 0;
        case kCompleteId:
            Prepare(true);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return Dialog::OnMessage(message, wParam, lParam);
}

void ShowOrvaneBilan(Host& host) {
    if (!host.EnsureOrvaneDestination()) return;
    const std::unique_ptr<SecurityReadings> readings = NativeSecurityReadings();
    bool start = false;
    {
        BilanDialog dialog;
        dialog.pcFolder = host.Destination().PcFolder();
        dialog.pcName = host.Destination().pcName;
        dialog.readings = readings.get();
        dialog.Show(host);
        start = dialog.sequenceReady;
    } // the dialog is gone before the first job starts
    if (start) StartNextOrvaneBatch(host);
}

void StartNextOrvaneBatch(Host& host) {
    if (host.Sequence().startNextBatch) host.Sequence().startNextBatch();
}

} // namespace orvane::diagnostics
