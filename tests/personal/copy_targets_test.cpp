// The target's drive and path forms, and the folder choices of a selection (the allowed roots
// themselves are tested with the backup tree's rules).
#include <gtest/gtest.h>

#include <set>

#include "core/error.h"
#include "personal/folder_choices.h"
#include "personal/copy_targets.h"

namespace {

using namespace orvane::personal;

// The root keeps its trailing backslash in both forms: a drive gives "E:\", a network path gives
// server plus share, so "\\nas\partage\Sauvegarde" becomes "\\nas\partage\". An empty result means
// that the path has no drive to look for.
TEST(Paths, DriveRootAndSeparators) {
    EXPECT_EQ(TargetDriveRoot(L"E:\\Sauvegarde Tools Orvane\\PC"), L"E:\\");
    EXPECT_EQ(TargetDriveRoot(L"\\\\nas\\partage\\Sauvegarde"), L"\\\\nas\\partage\\");
    EXPECT_EQ(TargetDriveRoot(L"relatif\\dossier"), L"") << "a relative path names no drive";
    EXPECT_EQ(TargetDriveRoot(L""), L"");
    // All the trailing backslashes go, not just one, except where that would turn a drive root
    // into a bare "E:".
    EXPECT_EQ(WithoutTrailingSeparators(L"C:\\a\\b\\\\"), L"C:\\a\\b");
    EXPECT_EQ(WithoutTrailingSeparators(L"E:\\"), L"E:\\") << "a drive root keeps its backslash";
}

// Traces one list entry by entry: Musique is kept, documents matches the key Documents whatever
// its case, Imprimantes is no folder, Documents and the last Musique are repeats, Videos and the
// empty entry match nothing, Bureau is kept. Three remain, in the order of the list and not in
// that of a fixed table.
TEST(SelectedFolders, OrderRepeatsCaseAndUnknownKeys) {
    const auto selected = SelectedFolders(L"Musique,documents,Imprimantes,Documents,Videos,,Bureau,Musique");
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0].folder->key, L"Musique");
    EXPECT_EQ(selected[1].folder->key, L"Documents");
    EXPECT_EQ(selected[1].asWritten, L"documents") << "the first occurrence is kept, as written";
    EXPECT_EQ(selected[2].folder->key, L"Bureau");
    EXPECT_TRUE(SelectedFolders(L"").empty());
    EXPECT_TRUE(SelectedFolders(L"Imprimantes").empty());
    // The printers entry is matched whole and without regard to case: a longer word that only
    // begins or ends with it does not ask for the printers.
    EXPECT_TRUE(PrintersWanted(L"Documents,imprimantes"));
    EXPECT_FALSE(PrintersWanted(L"Documents,Imprimantes2"));
    EXPECT_FALSE(PrintersWanted(L"MesImprimantes"));
}

// Folder choices against a table of existing folders.
class FolderChoices : public testing::Test {
protected:
    // Two entries are odd on purpose: Documents ends with a backslash, which the choices must
    // strip, and Musique has an empty path, which stands for a folder that could not be found.
    UserFolders user = {
        {L"Bureau", L"C:\\Users\\Zoé\\Desktop"},
        {L"Documents", L"C:\\Users\\Zoé\\Documents\\"},
        {L"Images", L"C:\\Users\\Zoé\\Pictures"},
        {L"Musique", L""},
        {L"Telechargements", L"C:\\Users\\Zoé\\Downloads"},
    };
    // Lookups compare the exact string, so Documents is listed with its trailing backslash, the
    // form in which its existence is asked. Downloads and "Mes images" are left out to provoke
    // failures, while "Ma musique" is present so that a restore of Musique gets past its source.
    std::set<std::wstring> existing = {L"C:\\Users\\Zoé\\Desktop",
                                       L"C:\\Users\\Zoé\\Documents\\",
                                       L"C:\\Users\\Zoé\\Pictures",
                                       L"E:\\Sauvegarde Tools Orvane\\PC\\Bureau",
                                       L"E:\\Sauvegarde Tools Orvane\\PC\\Mes documents",
                                       L"E:\\Sauvegarde Tools Orvane\\PC\\Ma musique"};
    // Captures the fixture and not a copy of the set, so a path inserted later in a test counts as
    // existing at once.
    FolderExists exists = [this](const std::wstring& path) { return existing.count(path) > 0; };
    const std::wstring root = L"E:\\Sauvegarde Tools Orvane\\PC";

    // Returns the message of the refusal, or a fixed text when the choices are accepted, so that
    // refused and accepted cases fit in one table.
    std::wstring FailureOf(std::wstring_view selection, bool restore) {
        try {
            GetOrvaneFolderChoices(root, selection, restore, user, exists);
        } catch (const orvane::core::Error& error) {
            return error.message();
        }
        return L"(no failure)";
    }
};

TEST_F(FolderChoices, BackupAndRestoreDirections) {
    const auto backup = GetOrvaneFolderChoices(root, L"Documents,Bureau", false, user, exists);
    ASSERT_EQ(backup.size(), 2u);
    EXPECT_EQ(backup[0].key, L"Documents");
    EXPECT_EQ(backup[0].source, L"C:\\Users\\Zoé\\Documents") << "without the trailing backslash";
    EXPECT_EQ(backup[0].destination, L"E:\\Sauvegarde Tools Orvane\\PC\\Mes documents");
    EXPECT_EQ(backup[1].destination, L"E:\\Sauvegarde Tools Orvane\\PC\\Bureau");

    // The root is given with a trailing backslash here, and the joined path must still hold a
    // single separator. On restore, source and destination trade places.
    const auto restore = GetOrvaneFolderChoices(root + L"\\", L"Bureau", true, user, exists);
    ASSERT_EQ(restore.size(), 1u);
    EXPECT_EQ(restore[0].source, L"E:\\Sauvegarde Tools Orvane\\PC\\Bureau");
    EXPECT_EQ(restore[0].destination, L"C:\\Users\\Zoé\\Desktop");
    // Printers are no folder: alone in the selection they give an empty list and not a failure.
    EXPECT_TRUE(GetOrvaneFolderChoices(root, L"Imprimantes", false, user, exists).empty());
}

TEST_F(FolderChoices, TheThreeFailures) {
    // Documents passes first, so the failure names the second folder, the one that is missing.
    EXPECT_EQ(FailureOf(L"Documents,Telechargements", false),
              L"Le dossier Telechargements n'est pas accessible : C:\\Users\\Zoé\\Downloads");
    EXPECT_EQ(FailureOf(L"telechargements", false),
              L"Le dossier telechargements n'est pas accessible : C:\\Users\\Zoé\\Downloads")
        << "the key as the selection wrote it";
    // An empty user path fails as not accessible, and the message ends right after its colon.
    EXPECT_EQ(FailureOf(L"Musique", false), L"Le dossier Musique n'est pas accessible : ");
    // On restore the source is the saved folder, so the missing path named is the one under the
    // root.
    EXPECT_EQ(FailureOf(L"Images", true),
              L"Le dossier Images n'est pas accessible : E:\\Sauvegarde Tools Orvane\\PC\\Mes images");
    // The saved "Ma musique" exists, so what fails is the empty destination, which has a message
    // of its own.
    EXPECT_EQ(FailureOf(L"Musique", true), L"Chemin de restauration manquant : Musique");

    // Nested: a user folder inside its own category folder, or holding it, either way.
    const struct {
        const wchar_t* desktop;
        const wchar_t* selection;
        bool restore;
        const wchar_t* failure;
        const char* what;
    } nested[] = {
        {L"E:\\Sauvegarde Tools Orvane\\PC\\Bureau\\Sous-dossier", L"Documents,Bureau", false,
         L"Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.",
         "inside its category folder"},
        {L"e:\\sauvegarde tools orvane", L"Bureau", false,
         L"Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.",
         "holding it, letter case ignored"},
        {L"e:\\sauvegarde tools orvane", L"Bureau", true,
         L"Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.", "on restore too"},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\Bureau", L"Bureau", false,
         L"Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.", "the same folder"},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\Bureau2", L"Bureau", false, L"(no failure)",
         "a sibling whose name starts alike is not nested"},
    };
    // Each row moves the desktop and declares it existing, so that only the nesting test can
    // refuse it. The set keeps the earlier rows' paths, which does no harm because the desktop is
    // replaced each time.
    for (const auto& c : nested) {
        user[L"Bureau"] = c.desktop;
        existing.insert(c.desktop);
        EXPECT_EQ(FailureOf(c.selection, c.restore), c.failure) << c.what;
    }
}

} // namespace
