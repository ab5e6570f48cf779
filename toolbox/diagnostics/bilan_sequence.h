// The check-and-backups sequence, without windows: which rows COMPLÉTER ticks, which jobs a
// choice of items makes, the texts of its questions and closing messages, and the automatic
// report written into the PC folder's Rapports folder when a sequence ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/modes.h"
#include "core/timestamps.h"
#include "destination/catalogue.h"
#include "diagnostics/bilan_items.h"

namespace orvane::diagnostics {

// One job of the queue.
struct SequenceTask {
    core::Mode kind = core::Mode::Backup;
    std::wstring folder;
    std::wstring selections; // comma-separated keys for FilesBackup and BrowserBackup
    bool verify = false;     // FilesBackup only

    bool operator==(const SequenceTask&) const = default;
};

// COMPLÉTER ticks exactly the items whose state is "Manquant" or begins with "Incomplet".
bool CompleteTicks(std::wstring_view state);

// The jobs for the chosen keys (in list order): one per job of the catalogue's items chosen,
// in the fixed order drivers, files, browsers, Wi-Fi. `driversFolderExists`: the PC folder
// already has a Drivers folder, so no driver job is made (`driversSkipped` then says so). The
// Wi-Fi job is included when WiFi is chosen; the caller asks for its password first.
struct SequencePlan {
    std::vector<SequenceTask> tasks;
    bool driversSkipped = false;
    bool wifiChosen = false;
};
SequencePlan PlanSequence(const std::vector<std::wstring>& chosen, const std::wstring& pcFolder,
                          bool driversFolderExists, bool verify);

// The drivers' folder of a PC folder, which the drivers job saves into.
std::wstring DriversFolder(const std::wstring& pcFolder);

// ---- texts -----------------------------------------------------------------------------

inline constexpr wchar_t kBilanTitle[] = L"Bilan";
inline constexpr wchar_t kNothingTicked[] = L"Aucune case cochée.";
inline constexpr wchar_t kJobAlreadyRunning[] = L"Une opération est déjà en cours.";
inline constexpr wchar_t kDriversExistTitle[] = L"Pilotes";
inline constexpr wchar_t kDriversExist[] =
    L"Le dossier Drivers existe : on ne remplacera pas automatiquement les anciens pilotes.";
inline constexpr wchar_t kNothingToSave[] =
    L"Rien à sauvegarder : les éléments sélectionnés sont déjà présents.";
inline constexpr wchar_t kConfirmTitle[] = L"Confirmer les sauvegardes";
inline constexpr wchar_t kClosingTitle[] = L"BILAN & SAUVEGARDES";
inline constexpr wchar_t kSequenceInterrupted[] =
    L"Séquence de sauvegarde interrompue. Consulte le journal et relance le bilan.";
inline constexpr wchar_t kStartInterrupted[] =
    L"Lancement de la séquence interrompu (autorisation ou erreur).";

// End states of a sequence, as the report names them.
inline constexpr wchar_t kEndDone[] = L"Terminé";
inline constexpr wchar_t kEndDoneWithErrors[] = L"Terminé avec erreurs";
inline constexpr wchar_t kEndCancelled[] = L"Annulé par utilisateur";
inline constexpr wchar_t kEndNotStarted[] = L"Interrompu avant lancement d'une opération";

std::wstring ConfirmSequenceText(size_t count, const std::wstring& pcFolder);

// The closing message of a sequence whose queue ran out; an empty report path: none written.
std::wstring SequenceClosingText(int failures, const std::vector<std::wstring>& details,
                                 const std::wstring& report);

// "{kind} : refusé ou impossible à démarrer".
std::wstring RefusedStartDetail(core::Mode kind);

// The message of a sequence ended by a stop request, with "\r\nRapport : {path}" when a
// report was written.
std::wstring SequenceInterruptedText(const std::wstring& report);

// The refused-start message, with "\r\nRapport : {path}" when a report was written.
std::wstring StartInterruptedText(const std::wstring& report);

// ---- automatic report ------------------------------------------------------------------

// What the report says about an ended sequence.
struct SequenceSummary {
    std::wstring targetFolder;
    std::vector<std::wstring> requested;
    int failures = 0;
    std::vector<std::wstring> details;
};

// "Bilan_Orvane_{yyyyMMdd_HHmmss_fff}.pdf", local time.
std::wstring AutoBilanFileName(const core::Instant& now);

// The report's rows: destination, end state, requested keys, failures, details, the items
// judged now, the closing warning.
std::vector<std::wstring> AutoBilanRows(const SequenceSummary& summary, const std::wstring& endState,
                                        const std::vector<BilanItem>& items);

// The rows of a report exported from the dialog: destination, one row per item as shown,
// an empty row, the security notes.
std::vector<std::wstring> DialogBilanRows(const std::wstring& pcFolder, const std::vector<BilanItem>& shown,
                                          const std::vector<std::wstring>& notes);

// Save-OrvaneAutoBilan: writes the report into {target}\Rapports and returns its path; on any
// failure appends a line to `failureLog` (not creating its folder) and returns "". Nothing is
// written when the target folder is empty.
std::wstring SaveOrvaneAutoBilan(const SequenceSummary& summary, const std::wstring& endState,
                                 const std::wstring& failureLog);

// %LOCALAPPDATA%\Orvane\Logs\Rapports-V16.log.
std::wstring ReportFailureLog();

} // namespace orvane::diagnostics
