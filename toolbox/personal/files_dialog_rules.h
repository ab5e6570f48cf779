// The decisions of the files backup and restore dialogs (cards 09 and 10), as plain functions
// of plain data: the six folder boxes, the selection text, the checks of the backup choice,
// which boxes a backup offers on restore and the answer to the question on existing files;
// and the dialogs' French texts, kept together here. No window and no file access:
// backup_dialog.cpp and restore_dialog.cpp do the system calls.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "destination/catalogue.h"

namespace orvane::personal {

// ---- The six folder boxes, shared by both dialogs ----

// A box over one item of the catalogue: its key is the selection key the copy worker reads,
// its text the item's label.
struct FolderBox {
    const destination::CatalogueItem* item;
    int x, y;

    constexpr std::wstring_view key() const noexcept { return item->key; }
    constexpr std::wstring_view text() const noexcept { return item->label; }
};

inline constexpr int kFolderBoxWidth = 220;
inline constexpr int kFolderBoxHeight = 29;
inline constexpr size_t kFolderBoxCount = 6;

inline constexpr std::array<FolderBox, kFolderBoxCount> kFolderBoxes{{
    {&destination::CatalogueEntry(L"Bureau"), 24, 149},
    {&destination::CatalogueEntry(L"Documents"), 257, 149},
    {&destination::CatalogueEntry(L"Images"), 24, 185},
    {&destination::CatalogueEntry(L"Musique"), 257, 185},
    {&destination::CatalogueEntry(L"Telechargements"), 24, 221},
    {&destination::CatalogueEntry(L"Imprimantes"), 257, 221},
}};

// What the chosen PC folder must hold for the box on restore, below the PC folder: the item's
// folder, or for the printers the export file inside theirs.
std::wstring RestoreItemOf(const FolderBox& box);
bool RestoreItemIsFile(const FolderBox& box) noexcept;

// One flag per box, in the table's order.
using FolderTicks = std::array<bool, kFolderBoxCount>;

// The ticked keys joined with commas, in the table's order ("Documents,Imprimantes").
std::wstring SelectionOf(const FolderTicks& ticked);

bool AnyTicked(const FolderTicks& ticked) noexcept;

// ---- Files backup dialog ----

inline constexpr std::wstring_view kBackupTitle = L"Orvane - BACKUP";
inline constexpr std::wstring_view kBackupHeading = L"SAUVEGARDER MES FICHIERS";
inline constexpr std::wstring_view kBackupIntro =
    L"Choisis un dossier PC existant, ou saisis un nouveau nom.";
inline constexpr std::wstring_view kBackupFoldersHeading = L"COCHE LES DOSSIERS À COPIER";
inline constexpr std::wstring_view kVerifyBoxText = L"Vérifier les fichiers après sauvegarde (SHA256)";
inline constexpr std::wstring_view kBackupButton = L"LANCER LA SAUVEGARDE";
inline constexpr std::wstring_view kCancelButton = L"ANNULER";

// "Destination : {root}\<Nom PC>": the root, then fixed text.
std::wstring BackupDestinationText(std::wstring_view backupRoot);

inline constexpr std::wstring_view kBackupMessageTitle = L"Backup";
inline constexpr std::wstring_view kInvalidNameText = L"Nom de dossier incorrect.";
inline constexpr std::wstring_view kNoBackupFolderText = L"Coche au moins un dossier à sauvegarder.";
inline constexpr std::wstring_view kUpdateTitle = L"Backup existant";
// Asked when something already exists at the PC folder's path.
std::wstring UpdateQuestion(std::wstring_view pcFolder);
// "{drive} inaccessible : {message}", error icon, when the root folder cannot be created.
std::wstring RootFailureText(std::wstring_view drive, std::wstring_view message);

enum class BackupCheck {
    InvalidName,    // "Nom de dossier incorrect.", stay
    NoFolderTicked, // "Coche au moins un dossier à sauvegarder.", stay
    AskUpdate,      // the PC folder exists: the update question decides
    Accept,
};

struct BackupChoice {
    BackupCheck check;
    std::wstring name;     // the trimmed PC folder name
    std::wstring pcFolder; // the root joined with the name (empty when the name was refused)
};

// LANCER LA SAUVEGARDE: the name first, then the boxes, then whether anything exists at the
// PC folder's path (`exists` is asked only when the first two checks passed).
BackupChoice CheckBackupChoice(std::wstring_view typed, const FolderTicks& ticked,
                               std::wstring_view backupRoot,
                               const std::function<bool(const std::wstring& path)>& exists);

// ---- Files restore dialog ----

inline constexpr std::wstring_view kRestoreTitle = L"Orvane - RESTAURER MES FICHIERS";
inline constexpr std::wstring_view kRestoreHeading = L"RESTAURER MES FICHIERS";
inline constexpr std::wstring_view kRestoreIntro = L"Choisis la sauvegarde et les dossiers à récupérer.";
inline constexpr std::wstring_view kRestoreFoldersHeading = L"DOSSIERS À RESTAURER";
inline constexpr std::wstring_view kRestoreNote =
    L"Les fichiers déjà présents peuvent être conservés. Aucun fichier n'est supprimé.";
inline constexpr std::wstring_view kRestoreButton = L"LANCER LA RESTAURATION";

inline constexpr std::wstring_view kRestoreMessageTitle = L"Restauration";
inline constexpr std::wstring_view kNoBackupFoundText =
    L"Aucune sauvegarde trouvée dans les dossiers Orvane sur D:.";
inline constexpr std::wstring_view kNoRestoreFolderText = L"Choisis au moins un dossier à restaurer.";
inline constexpr std::wstring_view kExistingFilesTitle = L"Gestion des fichiers existants";
// The three-way question (Oui, Non, Annuler; Non by default).
std::wstring ExistingFilesQuestion(std::wstring_view pcFolder);

// Which boxes the chosen PC folder offers: a box is available when its folder exists there as
// a folder, the printers box when the export exists there as a file. Each box is then enabled
// and ticked exactly when it is available.
FolderTicks RestoreAvailability(std::wstring_view pcFolder,
                                const std::function<bool(const std::wstring& path)>& isFolder,
                                const std::function<bool(const std::wstring& path)>& isFile);

enum class ThreeWayAnswer { Yes, No, Cancel };
// The overwrite flag the answer gives: Oui replaces, Non keeps; Annuler gives nothing (stay).
std::optional<bool> OverwriteFromAnswer(ThreeWayAnswer answer) noexcept;

} // namespace orvane::personal
