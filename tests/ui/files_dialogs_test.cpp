// The files backup and restore dialogs' decisions (cards 09 and 10): the six boxes, the
// selection text, the checks of a backup choice in their order, the boxes a backup offers on
// restore, the three-way answer and the texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "personal/files_dialog_rules.h"

namespace {

using namespace orvane::personal;

// Tests the decisions of the files dialogs through plain function calls, with no window. Ticks go
// in as a FolderTicks indexed like kFolderBoxes, and the keys, checks, paths and texts that come
// back are compared with literals. The box table fixes that index order, and the later tests name
// boxes by number alone, from 0 for Bureau to 5 for Imprimantes. Path lookups go through callables
// that the tests hand in, which lets them choose what exists and record what was asked. Each test
// builds its own data, so the tests can run in any order.
FolderTicks Ticks(std::initializer_list<size_t> on) {
    // The empty braces set every box to false, so Ticks({}) means nothing ticked. Callers keep the
    // indexes below kFolderBoxCount, as nothing here checks them.
    FolderTicks ticked{};
    for (const size_t i : on)
        ticked[i] = true;
    return ticked;
}

// A change of order here also changes what each Ticks call below means.
TEST(FolderBoxes, SixBoxesInTwoColumnsWithTheirKeysAndRestoreItems) {
    const struct {
        const wchar_t *key, *text;
        int x, y;
        const wchar_t* item;
        bool file;
    } expected[] = {
        {L"Bureau", L"Mon Bureau", 24, 149, L"Bureau", false},
        {L"Documents", L"Mes documents", 257, 149, L"Mes documents", false},
        {L"Images", L"Mes images", 24, 185, L"Mes images", false},
        {L"Musique", L"Ma musique", 257, 185, L"Ma musique", false},
        {L"Telechargements", L"Téléchargements", 24, 221, L"Téléchargements", false},
        {L"Imprimantes", L"Mes imprimantes", 257, 221,
         L"Imprimantes\\Configuration-Imprimantes.printerExport", true},
    };
    // ASSERT and not EXPECT: the loop below would read past the expected table if it had fewer
    // rows than there are boxes.
    ASSERT_EQ(kFolderBoxes.size(), std::size(expected));
    for (size_t i = 0; i < kFolderBoxCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kFolderBoxes[i].key(), expected[i].key);
        EXPECT_EQ(kFolderBoxes[i].text(), expected[i].text);
        EXPECT_EQ(kFolderBoxes[i].x, expected[i].x);
        EXPECT_EQ(kFolderBoxes[i].y, expected[i].y);
        // The key and the item on disk can differ: the key Documents is restored from "Mes
        // documents", and Imprimantes from a file inside a folder.
        EXPECT_EQ(RestoreItemOf(kFolderBoxes[i]), expected[i].item);
        EXPECT_EQ(RestoreItemIsFile(kFolderBoxes[i]), expected[i].file);
    }
    // These sizes fit the positions above: a box at 24 ends at 244, before the second column at
    // 257, and a row at 149 ends at 178, before the next one at 185.
    EXPECT_EQ(kFolderBoxWidth, 220);
    EXPECT_EQ(kFolderBoxHeight, 29);
}

// The boxes are the catalogue's items that the files job saves, in its order.
TEST(FolderBoxes, TheFilesJobsItemsOfTheCatalogue) {
    std::vector<const orvane::destination::CatalogueItem*> saved;
    // By reference, since the address kept must be that of the catalogue's entry and not of a loop
    // copy. The boxes are then compared by identity, not by equal contents.
    for (const auto& item : orvane::destination::kCatalogue)
        if (orvane::destination::SavingJob(item.kind) == orvane::core::Mode::FilesBackup)
            saved.push_back(&item);
    ASSERT_EQ(saved.size(), kFolderBoxCount);
    for (size_t i = 0; i < kFolderBoxCount; ++i)
        EXPECT_EQ(kFolderBoxes[i].item, saved[i]) << i;
}

// The result holds keys in box order, not the texts shown on the boxes: box 1 gives "Documents",
// not "Mes documents".
TEST(SelectionOf, TickedKeysJoinedWithCommas) {
    const struct {
        FolderTicks ticked;
        const wchar_t* selection;
    } cases[] = {
        {Ticks({}), L""},
        {Ticks({1}), L"Documents"},
        {Ticks({5}), L"Imprimantes"},
        {Ticks({1, 5}), L"Documents,Imprimantes"},
        {Ticks({0, 2, 4}), L"Bureau,Images,Telechargements"},
        {Ticks({0, 1, 2, 3, 4, 5}), L"Bureau,Documents,Images,Musique,Telechargements,Imprimantes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectionOf(c.ticked), c.selection);
        // An empty expected selection stands for nothing ticked, so its first character also says
        // what AnyTicked must return.
        EXPECT_EQ(AnyTicked(c.ticked), *c.selection != L'\0');
    }
}

// What `exists` was asked, so that a refused choice is seen to touch no path.
struct ExistsProbe {
    std::set<std::wstring> present;
    // Mutable because the call operator is const and still has to record each path.
    mutable std::vector<std::wstring> asked;
    bool operator()(const std::wstring& path) const {
        asked.push_back(path);
        return present.count(path) != 0;
    }
};

// Has no trailing backslash: the expected folders show that one is added between the root and the
// name.
constexpr wchar_t kRoot[] = L"E:\\Sauvegarde Tools Orvane";

// Each check hides the later ones: "PC." with no box ticked is InvalidName, and an existing
// "Ancien PC" with no box ticked is NoFolderTicked, not AskUpdate. The trimmed name comes back in
// every case, the folder only once the name is accepted.
TEST(CheckBackupChoice, NameThenBoxesThenExistingFolder) {
    // These lengths lie on both sides of the limit. The 90-character name is also typed with a
    // space at each end, 92 in all, and passes because the length is taken after trimming.
    const std::wstring name90(90, L'n'), name91(91, L'n');
    const struct {
        std::wstring typed;
        FolderTicks ticked;
        bool exists;
        BackupCheck check;
        std::wstring name, pcFolder;
    } cases[] = {
        {L"  Nouveau PC  ", Ticks({1}), false, BackupCheck::Accept, L"Nouveau PC",
         L"E:\\Sauvegarde Tools Orvane\\Nouveau PC"},
        {L"Ancien PC", Ticks({1}), true, BackupCheck::AskUpdate, L"Ancien PC",
         L"E:\\Sauvegarde Tools Orvane\\Ancien PC"},
        {L"Ancien PC", Ticks({}), true, BackupCheck::NoFolderTicked, L"Ancien PC",
         L"E:\\Sauvegarde Tools Orvane\\Ancien PC"},
        // Ticking only the printers is a valid choice.
        {L"PC", Ticks({5}), false, BackupCheck::Accept, L"PC", L"E:\\Sauvegarde Tools Orvane\\PC"},
        // The name is tested first, before the boxes.
        {L"PC.", Ticks({}), false, BackupCheck::InvalidName, L"PC.", L""},
        {L"CON", Ticks({1}), false, BackupCheck::InvalidName, L"CON", L""},
        {L"lpt9.txt", Ticks({1}), false, BackupCheck::InvalidName, L"lpt9.txt", L""},
        {L"a/b", Ticks({1}), false, BackupCheck::InvalidName, L"a/b", L""},
        {L"   ", Ticks({1}), false, BackupCheck::InvalidName, L"", L""},
        {name91, Ticks({1}), false, BackupCheck::InvalidName, name91, L""},
        {L" " + name90 + L" ", Ticks({1}), false, BackupCheck::Accept, name90,
         std::wstring(kRoot) + L"\\" + name90},
        // Spaces are trimmed before the test: a trailing space does not make the name bad.
        {L"COM10 ", Ticks({0}), false, BackupCheck::Accept, L"COM10", L"E:\\Sauvegarde Tools Orvane\\COM10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ExistsProbe probe;
        if (c.exists) probe.present.insert(c.pcFolder);
        // std::cref makes the paths land in this probe even if the callable is taken by value; a
        // copy would keep the list to itself.
        const BackupChoice choice = CheckBackupChoice(c.typed, c.ticked, kRoot, std::cref(probe));
        EXPECT_EQ(choice.check, c.check);
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.pcFolder, c.pcFolder);
        // Existence is the last check, so only these two outcomes reach it. They must ask once,
        // for the PC folder alone.
        const bool existenceAsked = c.check == BackupCheck::Accept || c.check == BackupCheck::AskUpdate;
        EXPECT_EQ(probe.asked,
                  existenceAsked ? std::vector<std::wstring>{c.pcFolder} : std::vector<std::wstring>{});
    }
}

TEST(RestoreAvailability, FoldersAsFoldersAndThePrintersExportAsAFile) {
    const std::wstring pc = L"F:\\Sauvegarde Tools Orvane\\PC Beta";
    const std::set<std::wstring> folders = {pc + L"\\Mes images", pc + L"\\Ma musique",
                                            pc + L"\\Imprimantes"};
    // "Bureau.txt" only begins with an item's name: a match by prefix would wrongly offer box 0.
    const std::set<std::wstring> files = {pc + L"\\Téléchargements", pc + L"\\Bureau.txt"};
    std::vector<std::wstring> askedFolders, askedFiles;
    const FolderTicks available = RestoreAvailability(
        pc,
        [&](const std::wstring& path) {
            askedFolders.push_back(path);
            return folders.count(path) != 0;
        },
        [&](const std::wstring& path) {
            askedFiles.push_back(path);
            return files.count(path) != 0;
        });
    // "Téléchargements" is a file there, and the printers folder holds no export.
    EXPECT_EQ(available, Ticks({2, 3}));
    // Order and count matter too: five questions in box order, with "Imprimantes" not among them
    // although this callable would answer yes to it.
    EXPECT_EQ(askedFolders,
              (std::vector<std::wstring>{pc + L"\\Bureau", pc + L"\\Mes documents", pc + L"\\Mes images",
                                         pc + L"\\Ma musique", pc + L"\\Téléchargements"}));
    EXPECT_EQ(askedFiles,
              (std::vector<std::wstring>{pc + L"\\Imprimantes\\Configuration-Imprimantes.printerExport"}));
}

TEST(RestoreAvailability, EverythingPresent) {
    const auto yes = [](const std::wstring&) { return true; };
    EXPECT_EQ(RestoreAvailability(L"D:\\Sauvegardes Orvane\\Vieux PC", yes, yes), Ticks({0, 1, 2, 3, 4, 5}));
    const auto no = [](const std::wstring&) { return false; };
    EXPECT_EQ(RestoreAvailability(L"D:\\Sauvegardes Orvane\\Vieux PC", no, no), Ticks({}));
}

// "No" and "Cancel" must stay distinct: an optional holding false still has a value, so a caller
// tests for the value first and then reads it.
TEST(OverwriteFromAnswer, OuiReplacesNonKeepsAnnulerStays) {
    EXPECT_EQ(OverwriteFromAnswer(ThreeWayAnswer::Yes), std::optional<bool>(true));
    EXPECT_EQ(OverwriteFromAnswer(ThreeWayAnswer::No), std::optional<bool>(false));
    EXPECT_EQ(OverwriteFromAnswer(ThreeWayAnswer::Cancel), std::nullopt);
}

TEST(FilesDialogTexts, ExactWording) {
    // "<Nom PC>" is literal text here: the function receives the root alone.
    EXPECT_EQ(BackupDestinationText(L"E:\\Sauvegarde Tools Orvane"),
              L"Destination : E:\\Sauvegarde Tools Orvane\\<Nom PC>");
    EXPECT_EQ(UpdateQuestion(L"E:\\Sauvegarde Tools Orvane\\PC 1"),
              L"Mettre à jour la sauvegarde existante :\r\nE:\\Sauvegarde Tools Orvane\\PC 1 ?\r\n\r\n"
              L"Les fichiers supplémentaires déjà sauvegardés ne seront pas supprimés.");
    EXPECT_EQ(RootFailureText(L"E:", L"Accès refusé."), L"E: inaccessible : Accès refusé.");
    EXPECT_EQ(ExistingFilesQuestion(L"F:\\Sauvegarde Tools Orvane\\PC Alpha"),
              L"Restaurer les dossiers sélectionnés de :\r\nF:\\Sauvegarde Tools Orvane\\PC Alpha\r\n\r\n"
              L"OUI = remplacer les fichiers portant le même nom.\r\n"
              L"NON = conserver les fichiers déjà présents (recommandé).\r\n"
              L"ANNULER = ne rien restaurer.");
    EXPECT_EQ(kBackupTitle, L"Orvane - BACKUP");
    EXPECT_EQ(kRestoreTitle, L"Orvane - RESTAURER MES FICHIERS");
    EXPECT_EQ(kNoBackupFoundText, L"Aucune sauvegarde trouvée dans les dossiers Orvane sur D:.");
}

} // namespace
