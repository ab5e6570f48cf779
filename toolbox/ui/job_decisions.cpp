#include "ui/job_decisions.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/error.h"
#include "core/text.h"

namespace orvane::ui {

namespace {

using core::Mode;

struct StatusRow {
    Mode kind;
    std::wstring_view text;
};

constexpr std::array kStatusTexts{
    StatusRow{Mode::Backup, L"SAUVEGARDE EN COURS   •   Tu peux patienter dans cette fenêtre."},
    StatusRow{Mode::Restore, L"RESTAURATION EN COURS   •   Installation des pilotes compatibles."},
    StatusRow{Mode::Cleanup, L"NETTOYAGE EN COURS   •   Fichiers temporaires anciens uniquement."},
    StatusRow{Mode::FilesBackup, L"BACKUP EN COURS   •   Analyse des fichiers..."},
    StatusRow{Mode::FilesRestore, L"RESTAURATION EN COURS   •   Analyse des fichiers..."},
    StatusRow{Mode::RestorePoint, L"POINT DE RESTAURATION EN COURS..."},
    StatusRow{Mode::Repair, L"RÉPARATION EN COURS • DISM puis SFC."},
    StatusRow{Mode::Analyze, L"ANALYSE WINDOWS EN COURS • DISM puis SFC."},
    StatusRow{Mode::BitLockerStatus, L"BITLOCKER • Lecture du statut (administrateur)."},
    StatusRow{Mode::WiFiBackup, L"SAUVEGARDE de TOUS les réseaux Wi-Fi..."},
    StatusRow{Mode::WiFiRestore, L"RESTAURATION de TOUS les réseaux Wi-Fi..."},
    StatusRow{Mode::NetworkTest, L"TEST RÉSEAU en cours..."},
};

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

[[noreturn]] void ThrowWrongType(std::string_view key) {
    throw core::Error(L"Valeur de type inattendu pour la clé " + core::Utf8ToWide(key) +
                      L" de l'enregistrement");
}

std::wstring RequireText(const core::Record& record, std::string_view key) {
    const auto& value = core::RequireKey(record, key);
    if (!value.is_string()) ThrowWrongType(key);
    return core::Utf8ToWide(value.get_ref<const std::string&>());
}

bool RequireBool(const core::Record& record, std::string_view key) {
    const auto& value = core::RequireKey(record, key);
    if (!value.is_boolean()) ThrowWrongType(key);
    return value.get<bool>();
}

int64_t RequireInteger(const core::Record& record, std::string_view key) {
    const auto& value = core::RequireKey(record, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) ThrowWrongType(key);
        return static_cast<int64_t>(number);
    }
    if (!value.is_number_integer()) ThrowWrongType(key);
    return value.get<int64_t>();
}

// A record the outcome can be read from: an object with a boolean Success and a text Message.
bool HasOutcomeShape(const core::Record& record) {
    if (!record.is_object()) return false;
    const auto success = record.find("Success"), message = record.find("Message");
    return success != record.end() && success->is_boolean() && message != record.end() &&
           message->is_string();
}

} // namespace

std::wstring JobStatusText(Mode kind) {
    for (const auto& row : kStatusTexts) {
        if (row.kind == kind) return std::wstring(row.text);
    }
    return {};
}

WorkerArguments JobArguments(Mode kind, const JobSelections& s) {
    WorkerArguments arguments{};
    switch (kind) {
    case Mode::FilesBackup:
        arguments.selections = s.backupSelections;
        arguments.verifyCopy = s.verifyBackup;
        break;
    case Mode::FilesRestore:
        arguments.selections = s.restoreSelections;
        arguments.overwriteExisting = s.restoreOverwrite;
        break;
    case Mode::BrowserBackup:
    case Mode::BrowserRestore:
        arguments.selections = s.browserSelections;
        break;
    default:
        break;
    }
    arguments.elevated = core::NeedsElevation(kind, arguments.selections);
    return arguments;
}

std::wstring StartFailureText(const std::wstring& error) {
    return L"Opération annulée ou impossible : " + error;
}

JobOutcome DecideJobOutcome(Mode kind, const std::optional<core::Record>& record, const std::wstring& logPath,
                            bool sequenceActive) {
    JobOutcome outcome{};
    outcome.lastStatusLog = logPath;
    const std::wstring kindName(core::ModeName(kind));
    const std::wstring capitals = KindCapitals(kind);

    if (!record || !HasOutcomeShape(*record)) {
        outcome.kind = OutcomeKind::NoRecord;
        outcome.statusText = L"RÉSULTAT INCONNU • clic : journal";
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

    const bool success = RequireBool(*record, "Success");
    outcome.message = RequireText(*record, "Message");
    outcome.lastStatusMessage = outcome.message;
    if (sequenceActive) {
        outcome.sequenceDetail = kindName + (success ? L" : OK - " : L" : ÉCHEC - ") + outcome.message;
        outcome.sequenceFailure = !success;
    }

    if (success) {
        outcome.kind = OutcomeKind::Succeeded;
        outcome.statusText = L"TERMINÉ • " + capitals + L" (clic : détails)";
        outcome.showBitLockerDialog = kind == Mode::BitLockerStatus;
        outcome.showBox = !sequenceActive && !outcome.showBitLockerDialog;
        if (outcome.showBox) {
            const std::wstring_view extra = kind == Mode::Restore ? kRestoreExtra : std::wstring_view{};
            outcome.boxText = L"Opération terminée !\r\n\r\n" + outcome.message + std::wstring(extra) +
                              L"\r\n\r\nJournal : " + logPath;
            outcome.boxTitle = L"Orvane - Terminé";
            outcome.icon = JobOutcome::Icon::Information;
        }
        return outcome;
    }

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

std::wstring BitLockerDialogFailureText(const std::wstring& error) {
    return L"Affichage BitLocker : " + error;
}

bool ReadsPasswordFile(Mode kind) noexcept {
    return kind == Mode::WiFiBackup || kind == Mode::WiFiRestore;
}

std::wstring ProgressHeading(Mode kind) {
    return kind == Mode::FilesBackup ? L"SAUVEGARDE DE MES FICHIERS" : L"RESTAURATION DE MES FICHIERS";
}

ProgressTexts DecideProgressTexts(Mode kind, const core::Record& progress) {
    ProgressTexts texts{};
    const std::wstring phase = RequireText(progress, "Phase");
    texts.fileText = ProgressFileText(RequireText(progress, "File"));
    if (phase == L"Analyse") {
        texts.analysing = true;
        texts.phase = L"Analyse des dossiers et calcul du volume total...";
        texts.percentText = L"Analyse en cours...";
        return texts;
    }

    texts.percent = static_cast<int>(std::clamp<int64_t>(RequireInteger(progress, "Percent"), 0, 100));
    const std::wstring done = FormatGigabytes(RequireInteger(progress, "Done"));
    const std::wstring total = FormatGigabytes(RequireInteger(progress, "Total"));
    const std::wstring percent = std::to_wstring(texts.percent) + L"%";
    texts.phase = L"Fichier " + std::to_wstring(RequireInteger(progress, "Count")) + L" / " +
                  std::to_wstring(RequireInteger(progress, "FileCount"));
    texts.percentText = percent + L"    •    " + done + L" Go / " + total + L" Go";
    texts.statusText = KindCapitals(kind) + L"  •  " + percent + L"  •  " + done + L" / " + total + L" Go";
    return texts;
}

std::wstring ProgressFileText(std::wstring_view file) {
    constexpr size_t kLongest = 90;
    if (file.size() <= kLongest) return std::wstring(file);
    size_t start = file.size() - (kLongest - 1);
    const auto isLow = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    const auto isHigh = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    if (isLow(file[start]) && isHigh(file[start - 1])) --start;
    return L"\u2026" + std::wstring(file.substr(start));
}

std::wstring ForcedStopQuestion() {
    return L"Forcer l'arrêt du sous-processus et de ses éventuels enfants ? Les travaux Windows, "
           L"notamment DISM/SFC, peuvent être interrompus sans terminer la réparation.";
}

std::wstring ForcedStopFailureText(const std::wstring& error) {
    return L"Arrêt forcé impossible : " + error;
}

} // namespace orvane::ui
