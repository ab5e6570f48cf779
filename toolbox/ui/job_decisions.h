// The job runner's decisions, as plain functions of plain data: what a job kind shows while
// it runs, what its worker receives, how a finished job is reported, which jobs read the
// password file, what the progress dialog reads; and the runner's French texts, kept together here.
// No window and no file access: job_runner.cpp does the system calls around them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/exchange.h"
#include "core/modes.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/sizes.h"

namespace orvane::ui {

// ---- Starting a job ----

// The status line while a job of this kind runs (core::ModeInfo::statusText); empty for the
// kinds that empty it (browser and printer kinds).
std::wstring JobStatusText(core::Mode kind);

// What the dialogs leave for the runner before they start a job.
struct JobSelections {
    std::wstring backupSelections, restoreSelections, browserSelections;
    bool restoreOverwrite = false;
    bool verifyBackup = false;
};

// The worker of a job: what it is asked, and whether it starts through the consent prompt.
struct JobWorker {
    core::WorkerRequest request;
    bool elevated;
};

// The request names the job's kind, target and exchange files (the password file is the
// runner's to add). The selection list goes to the files and browser kinds only (empty
// otherwise), and decides elevation for the files kinds; replace-existing only for
// FilesRestore, verify-copy only for FilesBackup.
JobWorker JobWorkerFor(core::Mode kind, const std::wstring& target, const core::JobFiles& files,
                       const JobSelections& s);

inline constexpr std::wstring_view kStartFailureTitle = L"Autorisation administrateur";
// "Opération annulée ou impossible : {error}", warning icon.
std::wstring StartFailureText(const std::wstring& error);

// ---- A finished job ----

enum class OutcomeKind { NoRecord, Succeeded, Failed };

struct JobOutcome {
    OutcomeKind kind;
    std::wstring message; // the record's Message; empty without a record
    std::wstring statusText;
    std::wstring lastStatusMessage; // what a click on the status line shows (empty: nothing)
    std::wstring lastStatusLog;     // the log a click on the status line opens
    bool showBox;                   // the end-of-job message box; box fields are empty without it
    std::wstring boxText;
    std::wstring boxTitle;
    enum class Icon { Information, Warning, Error } icon;
    bool showSuccessView; // the start's view of a succeeded job, in place of the box, also during a sequence
    std::wstring sequenceDetail; // the sequence's line for this job; empty without a sequence
    bool sequenceFailure;        // the job counts as a failure of the sequence
};

// The outcome of a job whose process has exited. `record` is its result record, or none when
// the file was missing or unreadable. A record that states no outcome (core::ReadWorkerOutcome:
// valid JSON of another shape) counts as no record: the job ends the same way. `successView`:
// the job was started with a view of its own for success (JobStart::successView), shown in place
// of the end-of-job box.
JobOutcome DecideJobOutcome(core::Mode kind, const std::optional<core::Record>& record,
                            const std::wstring& logPath, bool sequenceActive, bool successView = false);

inline constexpr std::wstring_view kResultReadFailureTitle = L"Orvane - Erreur";
// "Impossible de lire le résultat : {error}", error icon.
std::wstring ResultReadFailureText(const std::wstring& error);

// True for the kinds whose worker reads the password file (the Wi-Fi kinds): a sequence keeps
// its password file until such a job has ended.
bool ReadsPasswordFile(core::Mode kind) noexcept;

// ---- Progress dialog (files jobs) ----

inline constexpr std::wstring_view kProgressTitle = L"Orvane - Progression";
inline constexpr std::wstring_view kProgressInitialPhase = L"Analyse des fichiers en cours...";
inline constexpr std::wstring_view kProgressInitialPercent = L"Analyse...";
inline constexpr std::wstring_view kProgressHint =
    L"Le traitement continue tant que cette fenêtre reste ouverte.";

// True for the kinds that show the progress dialog while they run (the files kinds).
bool HasProgressDialog(core::Mode kind) noexcept;

// The progress dialog's heading (core::ModeInfo::progressHeading): "SAUVEGARDE DE MES FICHIERS"
// for FilesBackup, "RESTAURATION DE MES FICHIERS" for FilesRestore.
std::wstring ProgressHeading(core::Mode kind);

// What one refresh shows. While analysing, the bar stays a marquee, `percent` is 0 and
// `statusText` is empty (the status line is left as it is).
struct ProgressTexts {
    bool analysing;
    int percent; // clamped to 0-100
    std::wstring phase, percentText, fileText, statusText;
};

// From a parsed progress record (core::ReadProgress): a record of another shape throws
// core::Error.
ProgressTexts DecideProgressTexts(core::Mode kind, const core::Record& progress);

// Bytes as gigabytes, the way the whole system writes them (core/sizes.h).
using core::FormatGigabytes;

// The file line: the text itself up to 90 UTF-16 code units; a longer one becomes "…" and its
// last 89 code units, or 90 when the cut would split a surrogate pair.
std::wstring ProgressFileText(std::wstring_view file);

// ---- Two-stage stop ----

inline constexpr std::wstring_view kStopButtonText = L"ARRÊTER";
inline constexpr std::wstring_view kForceStopButtonText = L"FORCER ARRÊT";

// Asked at the first stop click of a Repair job only.
inline constexpr std::wstring_view kRepairStopQuestion =
    L"Interrompre DISM/SFC peut laisser une réparation incomplète. Demander un arrêt contrôlé "
    L"malgré ce risque ?";
inline constexpr std::wstring_view kRepairStopTitle = L"Réparation Windows";
inline constexpr std::wstring_view kCancelRequestedStatus =
    L"ANNULATION DEMANDÉE : fermeture en cours, journal conservé.";

// Asked at every later click.
std::wstring ForcedStopQuestion();
inline constexpr std::wstring_view kForcedStopTitle = L"Arrêt forcé";
inline constexpr std::wstring_view kForcedStopStatus = L"ARRÊT FORCÉ demandé. Vérifie le journal.";
// How long the runner watches taskkill.exe before it counts the forced stop as failed.
inline constexpr unsigned long kForcedStopWaitMs = 20000;
// What went wrong with a forced stop, empty when nothing did: taskkill.exe still running when
// its time is up, or ended with a code other than 0 (it ran but could not end the worker).
std::wstring ForcedStopError(bool ended, unsigned long exitCode);

inline constexpr std::wstring_view kForcedStopFailureTitle = L"Orvane";
// "Arrêt forcé impossible : {error}", warning icon.
std::wstring ForcedStopFailureText(const std::wstring& error);

} // namespace orvane::ui
