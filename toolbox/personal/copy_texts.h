// The French texts of the files copy worker, in one place for review. {name} marks a value
// that Fill inserts at run time.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace orvane::personal::copy_text {

// Failures that end the run.
inline constexpr wchar_t kMissingParameter[] = L"Paramètre de copie manquant.";
inline constexpr wchar_t kDriveUnavailable[] = L"Lecteur de sauvegarde indisponible.";
inline constexpr wchar_t kBackupNotFound[] = L"La sauvegarde choisie est introuvable.";
inline constexpr wchar_t kTargetNotAllowed[] =
    L"Le dossier PC doit se trouver dans un répertoire Orvane autorisé.";
inline constexpr wchar_t kNothingSelected[] = L"Aucun dossier sélectionné.";
inline constexpr wchar_t kFolderNotAccessible[] = L"Le dossier {key} n'est pas accessible : {source}";
inline constexpr wchar_t kRestorePathMissing[] = L"Chemin de restauration manquant : {key}";
inline constexpr wchar_t kNestedFolders[] =
    L"Dossiers imbriqués pour {key} : copie refusée pour éviter une boucle.";

// Failure texts ("avertissements") that let the run go on, and the log's error lines.
inline constexpr wchar_t kListingFailed[] = L"Analyse inaccessible : {folder} ({message})";
inline constexpr wchar_t kUnreadableEntry[] = L"Fichier illisible : {path}";
inline constexpr wchar_t kCopyFailed[] = L"{source} : {message}";
inline constexpr wchar_t kCopyFailedLog[] = L"ERREUR : {source} => {destination} : {message}";
inline constexpr wchar_t kDigestsDiffer[] = L"Empreintes SHA256 différentes.";
inline constexpr wchar_t kVerificationFailed[] = L"Vérification : {source} : {message}";
inline constexpr wchar_t kPrintersFailed[] = L"Imprimantes : {message}";
inline constexpr wchar_t kLogError[] = L"ERREUR : {message}";

// Log header and end.
inline constexpr wchar_t kLogTitle[] = L"ORVANE V16 - {kind}";
inline constexpr wchar_t kKindBackup[] = L"BACKUP";
inline constexpr wchar_t kKindRestore[] = L"RESTAURATION";
inline constexpr wchar_t kLogStart[] = L"Début : {date}";
inline constexpr wchar_t kLogComputer[] = L"Source PC : {computer}";
inline constexpr wchar_t kLogTarget[] = L"Sauvegarde : {target}";
inline constexpr wchar_t kLogOverwrite[] = L"Remplacer les fichiers existants : {flag}";
inline constexpr wchar_t kLogNoDeletion[] = L"Copie sans suppression des dossiers ni des fichiers originaux.";
inline constexpr wchar_t kLogEnd[] = L"Fin : {date} - {message}";

// Progress notes (the phases' words are the progress record's, core/progress_record.h).
inline constexpr wchar_t kAnalysisStart[] = L"Analyse des dossiers...";
inline constexpr wchar_t kAnalysisCount[] = L"Analyse : {n} fichiers...";
inline constexpr wchar_t kCopyStart[] = L"Préparation de la copie...";
inline constexpr wchar_t kPrintersStart[] = L"Configuration des imprimantes...";
inline constexpr wchar_t kCopyDone[] = L"Copie terminée";

// Receipt notices.
inline constexpr wchar_t kNoticeVerified[] = L"Tous les fichiers examinés avec SHA256.";
inline constexpr wchar_t kNoticeUnverified[] = L"Copie terminée sans vérification SHA256.";
inline constexpr wchar_t kNoticePartial[] = L"Copie partielle : consulte le journal.";

// Summary message.
inline constexpr wchar_t kSummary[] =
    L"{copied} fichier(s) copiés ({gigabytes} Go), {skipped} déjà présents, {errors} erreur(s).";
inline constexpr wchar_t kSummaryPrintersOk[] = L" Imprimantes : OK (archive vérifiée).";
inline constexpr wchar_t kSummaryPrintersFailed[] = L" Imprimantes : ÉCHEC (voir journal).";
inline constexpr wchar_t kSummaryWarnings[] = L" Consulte le journal : {n} avertissement(s).";

// The pattern with each {name} replaced by its value; names not given stay as they are.
std::wstring Fill(std::wstring_view pattern,
                  std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> values);

} // namespace orvane::personal::copy_text
