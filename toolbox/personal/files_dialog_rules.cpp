/*
 * Holds the choices and questions of the files dialogs apart from their windows. Ticks are matched
 * to kFolderBoxes by index, and the disk is consulted only through the callbacks passed in. A
 * backup choice passes its tests in a fixed order, name, then ticks, then existing folder, and the
 * first that fails decides the answer.
 */
#include "personal/files_dialog_rules.h"

#include "core/files.h"
#include "core/text.h"
#include "destination/folder_name.h"
#include "maintenance/print_brm.h"

namespace orvane::personal {

std::wstring SelectionOf(const FolderTicks& ticked) {
    std::wstring selection;
    for (size_t i = 0; i < kFolderBoxCount; ++i) {
        if (!ticked[i]) continue;
        if (!selection.empty()) selection += L',';
        // Keys follow the order of kFolderBoxes, not of ticking: ticks 0 and 2 give the first and
        // third keys with one comma between them. No tick gives an empty string.
        selection += kFolderBoxes[i].key();
    }
    return selection;
}

std::wstring RestoreItemOf(const FolderBox& box) {
    const std::wstring folder(box.item->folder);
    // The printers item is restored from an archive file inside its folder, so its path goes one
    // level deeper than the others.
    return RestoreItemIsFile(box) ? core::JoinPath(folder, maintenance::kArchiveName) : folder;
}

bool RestoreItemIsFile(const FolderBox& box) noexcept {
    return box.item->kind == destination::ItemKind::Printers;
}

bool AnyTicked(const FolderTicks& ticked) noexcept {
    for (const bool tick : ticked)
        if (tick) return true;
    return false;
}

std::wstring BackupDestinationText(std::wstring_view backupRoot) {
    return L"Destination : " + std::wstring(backupRoot) + L"\\<Nom PC>";
}

std::wstring UpdateQuestion(std::wstring_view pcFolder) {
    return L"Mettre à jour la sauvegarde existante :\r\n" + std::wstring(pcFolder) +
           L" ?\r\n\r\nLes fichiers supplémentaires déjà sauvegardés ne seront pas supprimés.";
}

std::wstring RootFailureText(std::wstring_view drive, std::wstring_view message) {
    return std::wstring(drive) + L" inaccessible : " + std::wstring(message);
}

BackupChoice CheckBackupChoice(std::wstring_view typed, const FolderTicks& ticked,
                               std::wstring_view backupRoot,
                               const std::function<bool(const std::wstring& path)>& exists) {
    // Starts as InvalidName with an empty pcFolder, which is what a refused name returns. Once the
    // name passes, pcFolder is set, even when no folder is ticked.
    BackupChoice choice{BackupCheck::InvalidName, core::TrimUnicodeSpace(typed), L""};
    if (!destination::TestOrvaneFolderName(choice.name)) return choice;
    choice.pcFolder = core::JoinPath(backupRoot, choice.name);
    if (!AnyTicked(ticked)) {
        choice.check = BackupCheck::NoFolderTicked;
        return choice;
    }
    // Asked last, so the callback never sees a path built from a refused name.
    choice.check = exists(choice.pcFolder) ? BackupCheck::AskUpdate : BackupCheck::Accept;
    return choice;
}

std::wstring ExistingFilesQuestion(std::wstring_view pcFolder) {
    return L"Restaurer les dossiers sélectionnés de :\r\n" + std::wstring(pcFolder) +
           L"\r\n\r\nOUI = remplacer les fichiers portant le même nom.\r\n"
           L"NON = conserver les fichiers déjà présents (recommandé).\r\n"
           L"ANNULER = ne rien restaurer.";
}

FolderTicks RestoreAvailability(std::wstring_view pcFolder,
                                const std::function<bool(const std::wstring& path)>& isFolder,
                                const std::function<bool(const std::wstring& path)>& isFile) {
    FolderTicks available{};
    for (size_t i = 0; i < kFolderBoxCount; ++i) {
        const FolderBox& box = kFolderBoxes[i];
        const std::wstring path = core::JoinPath(pcFolder, RestoreItemOf(box));
        // A folder standing where the printers archive should be does not make that box available,
        // nor does a file in place of a folder, provided the callbacks tell them apart.
        available[i] = RestoreItemIsFile(box) ? isFile(path) : isFolder(path);
    }
    return available;
}

std::optional<bool> OverwriteFromAnswer(ThreeWayAnswer answer) noexcept {
    switch (answer) {
    case ThreeWayAnswer::Yes:
        return true;
    case ThreeWayAnswer::No:
        return false;
    default:
        // Empty means no decision, which differs from false: an optional holding false still tests
        // as true, so has_value() must be checked before the value.
        return std::nullopt;
    }
}

} // namespace orvane::personal
