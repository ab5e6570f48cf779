/*
 * Turns a job's kind, its selections and its parsed records into the request, texts and flags that
 * JobRunner acts on. JobWorkerFor serves the start of a job, DecideProgressTexts the timer ticks
 * while a progress dialog is up, and DecideJobOutcome the end, whether the process exited or a
 * tick failed. Nothing is kept between calls, so whatever a decision depends on, such as a running
 * sequence, comes in as an argument. Traits fixed by the kind alone are mostly looked up through
 * core::InfoOf.
 */
#include "ui/job_decisions.h"

#include <algorithm>

#include "core/progress_record.h"
#include "core/result_record.h"

namespace orvane::ui {

namespace {

using core::Mode;

// Brings its own blank line, so the box text needs no other change when it is left out.
constexpr std::wstring_view kRestoreExtra = L"\r\n\r\nUn redémarrage de Windows peut être nécessaire.";
constexpr std::wstring_view kNoResult = L"Pas de résultat";

// Mode names are ASCII.
std::wstring KindCapitals(Mode kind) {
    std::wstring text(core::ModeName(kind));
    for (auto& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

} // namespace

std::wstring JobStatusText(Mode kind) {
    return std::wstring(core::InfoOf(kind).statusText);
}

JobWorker JobWorkerFor(Mode kind, const std::wstring& target, const core::JobFiles& files,
                       const JobSelections& s) {
    core::WorkerRequest request;
    request.action = kind;
    request.target = target;
    request.logPath = files.log;
    request.resultPath = files.result;
    request.progressPath = files.progress;
    request.stopPath = files.stop;
    switch (kind) {
    case Mode::FilesBackup:
        request.selections = s.backupSelections;
        request.verifyCopy = s.verifyBackup;
        break;
    case Mode::FilesRestore:
        request.selections = s.restoreSelections;
        request.overwriteExisting = s.restoreOverwrite;
        break;
    case Mode::BrowserBackup:
    case Mode::BrowserRestore:
        request.selections = s.browserSelections;
        break;
    // Other kinds keep an empty selection list, even if the caller filled one in.
    default:
        break;
    }
    // Worked out after the switch, because it depends on the list just chosen, and before the
    // request is moved from.
    const bool elevated = core::NeedsElevation(kind, request.selections);
    return {std::move(request), elevated};
}

std::wstring StartFailureText(const std::wstring& error) {
    return L"Opération annulée ou impossible : " + error;
}

JobOutcome DecideJobOutcome(Mode kind, const std::optional<core::Record>& record, const std::wstring& logPath,
                            bool sequenceActive, bool successView) {
    // Value-initialised: flags start false, texts empty and the icon Information, so a branch sets
    // only what it needs.
    JobOutcome outcome{};
    outcome.lastStatusLog = logPath;
    const std::wstring kindName(core::ModeName(kind));
    const std::wstring capitals = KindCapitals(kind);

    const std::optional<core::WorkerOutcome> result =
        record ? core::ReadWorkerOutcome(*record) : std::nullopt;
    // A missing record and one of another shape both end here. JobRunner::FailTick also takes this
    // path on purpose, by passing no record, then clears showBox and shows a box of its own.
    if (!result) {
        outcome.kind = OutcomeKind::NoRecord;
        outcome.statusText = L"RÉSULTAT INCONNU • clic : journal";
        // During a sequence no box is shown; the result goes into sequenceDetail instead.
        outcome.showBox = !sequenceActive;
        if (outcome.showBox) {
            outcome.boxText =
                L"Le processus s'est terminé sans résultat exploitable.\r\nJournal : " + logPath;
            outcome.boxTitle = L"Résultat inconnu";
            outcome.icon = JobOutcome::Icon::Warning;
        }
        if (sequenceActive) {
            outcome.sequenceDetail = kindName + L" : ÉCHEC - " + std::wstring(kNoResult);
            outcome.sequenceFailure = true;
        }
        return outcome;
    }

    const bool success = result->success;
    outcome.message = result->message;
    outcome.lastStatusMessage = outcome.message;
    if (sequenceActive) {
        outcome.sequenceDetail = kindName + (success ? L" : OK - " : L" : ÉCHEC - ") + outcome.message;
        outcome.sequenceFailure = !success;
    }

    if (success) {
        outcome.kind = OutcomeKind::Succeeded;
        outcome.statusText = L"TERMINÉ • " + capitals + L" (clic : détails)";
        outcome.showSuccessView = successView;
        // The box is for a job with neither a sequence nor a view of its own. With both, the view
        // is still shown and the box is not.
        outcome.showBox = !sequenceActive && !successView;
        if (outcome.showBox) {
            const std::wstring_view extra = kind == Mode::Restore ? kRestoreExtra : std::wstring_view{};
            outcome.boxText = L"Opération terminée !\r\n\r\n" + outcome.message + std::wstring(extra) +
                              L"\r\n\r\nJournal : " + logPath;
            outcome.boxTitle = L"Orvane - Terminé";
            outcome.icon = JobOutcome::Icon::Information;
        }
        return outcome;
    }

    // successView plays no part here: a failed job started with a view still gets the usual box
    // outside a sequence.
    outcome.kind = OutcomeKind::Failed;
    outcome.statusText = L"ÉCHEC • " + capitals + L" (clic : journal)";
    outcome.showBox = !sequenceActive;
    if (outcome.showBox) {
        outcome.boxText = L"Impossible de terminer l'opération.\r\n\r\n" + outcome.message +
                          L"\r\n\r\nJournal : " + logPath;
        outcome.boxTitle = L"Orvane - Erreur";
        outcome.icon = JobOutcome::Icon::Error;
    }
    return outcome;
}

std::wstring ResultReadFailureText(const std::wstring& error) {
    return L"Impossible de lire le résultat : " + error;
}

bool ReadsPasswordFile(Mode kind) noexcept {
    return core::InfoOf(kind).readsPasswordFile;
}

// The heading doubles as the switch: a kind with an empty one gets no dialog, and the runner then
// skips reading its progress file.
bool HasProgressDialog(Mode kind) noexcept {
    return !core::InfoOf(kind).progressHeading.empty();
}

std::wstring ProgressHeading(Mode kind) {
    return std::wstring(core::InfoOf(kind).progressHeading);
}

ProgressTexts DecideProgressTexts(Mode kind, const core::Record& progress) {
    ProgressTexts texts{};
    // Throws on a record of another shape. JobRunner::RefreshProgress swallows that and tries
    // again at the next tick, so one bad read leaves the dialog as it was.
    const core::ProgressReading reading = core::ReadProgress(progress);
    const core::Progress& state = reading.progress;
    // Set before the phase is tested, so the file line is filled in during the analysis too.
    texts.fileText = ProgressFileText(state.file);
    if (state.phase == core::ProgressPhase::Analysis) {
        texts.analysing = true;
        texts.phase = L"Analyse des dossiers et calcul du volume total...";
        texts.percentText = L"Analyse en cours...";
        return texts;
    }

    // Clamped while still 64 bits wide, so the narrowing to int cannot wrap: 104 gives 100 and -3
    // gives 0.
    texts.percent = static_cast<int>(std::clamp<int64_t>(reading.percent, 0, 100));
    const std::wstring done = FormatGigabytes(state.done);
    const std::wstring total = FormatGigabytes(state.total);
    const std::wstring percent = std::to_wstring(texts.percent) + L"%";
    texts.phase = L"Fichier " + std::to_wstring(state.count) + L" / " + std::to_wstring(state.fileCount);
    texts.percentText = percent + L"    •    " + done + L" Go / " + total + L" Go";
    texts.statusText = KindCapitals(kind) + L"  •  " + percent + L"  •  " + done + L" / " + total + L" Go";
    return texts;
}

std::wstring ProgressFileText(std::wstring_view file) {
    constexpr size_t kLongest = 90;
    if (file.size() <= kLongest) return std::wstring(file);
    // Keeps the end of the path, where the file name is. For 100 code units the cut falls at 11,
    // leaving 89 after the ellipsis.
    size_t start = file.size() - (kLongest - 1);
    const auto isLow = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    const auto isHigh = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    // Steps back one unit when the cut would separate a pair, giving 90 units after the ellipsis.
    // The text has at least 91 units here, so start is 2 or more and start - 1 is a valid index.
    if (isLow(file[start]) && isHigh(file[start - 1])) --start;
    return L"\u2026" + std::wstring(file.substr(start));
}

std::wstring ForcedStopQuestion() {
    return L"Forcer l'arrêt du sous-processus et de ses éventuels enfants ? Les travaux Windows, "
           L"notamment DISM/SFC, peuvent être interrompus sans terminer la réparation.";
}

std::wstring ForcedStopError(bool ended, unsigned long exitCode) {
    // Tested first, because the exit code means nothing while the process is still running. The
    // wait of 20000 ms reads as 20 seconds.
    if (!ended)
        return L"taskkill.exe ne s'est pas terminé dans les " + std::to_wstring(kForcedStopWaitMs / 1000) +
               L" secondes.";
    if (exitCode != 0) return L"taskkill.exe a retourné le code " + std::to_wstring(exitCode) + L".";
    // An empty text tells JobRunner::WatchForcedStop to show no box. It also passes 0 when the
    // exit code could not be read, so that case ends here as well.
    return {};
}

std::wstring ForcedStopFailureText(const std::wstring& error) {
    return L"Arrêt forcé impossible : " + error;
}

} // namespace orvane::ui
