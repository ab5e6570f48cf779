/*
 * Checks how existing backups are found and what a folder picked by the user stands for. The
 * fixture builds small trees of folders and files under the temporary folder, and the tests run
 * the listing, the count of INF files and the choice of the restore source on them. The labels of
 * the listing serve as its result, since they show the order, the name and the root of an entry at
 * once. The last test needs no tree: it works on the text of paths alone.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "core/files.h"
#include "destination/backups.h"

namespace {

using namespace orvane::destination;
using orvane::core::JoinPath;

// The process number in the folder's name keeps two test programs that run at the same time apart.
// Tests of one process share the same path, so they have to run one after the other, each with a
// fresh tree.
class Tree : public testing::Test {
protected:
    // The tree is removed before the test as well as after it: a run that was killed never reached
    // TearDown, and Windows may give its process number to a later run.
    void SetUp() override {
        root_ = JoinPath(orvane::core::TempFolder(),
                         L"orvane-backups-" + std::to_wstring(::GetCurrentProcessId()));
        orvane::core::RemoveTree(root_);
    }
    void TearDown() override { orvane::core::RemoveTree(root_); }

    // Makes the missing parents too and returns the full path, ready to be passed to the code
    // under test.
    std::wstring Folder(const std::wstring& relative) {
        const std::wstring path = JoinPath(root_, relative);
        orvane::core::CreateDirectories(path);
        return path;
    }
    // The content is a single letter because the functions tested here go by the names of the
    // files. The tests make the folder first.
    void File(const std::wstring& relative) { orvane::core::WriteWholeFile(JoinPath(root_, relative), "x"); }

    std::wstring root_;
};

std::vector<std::wstring> Labels(const std::vector<BackupEntry>& entries) {
    std::vector<std::wstring> labels;
    for (const auto& entry : entries)
        labels.push_back(entry.label);
    return labels;
}

// Sorting ignores case and stays within one root: Alpha, beta, zeta, then Ancien PC, which comes
// last because its root was given second.
TEST_F(Tree, RootsInOrderFoldersSortedHiddenLeftOut) {
    const std::wstring current = Folder(L"E\\Sauvegarde Tools Orvane");
    const std::wstring older = Folder(L"D\\Sauvegardes Orvane");
    Folder(L"E\\Sauvegarde Tools Orvane\\zeta");
    Folder(L"E\\Sauvegarde Tools Orvane\\Alpha");
    Folder(L"E\\Sauvegarde Tools Orvane\\beta");
    // A leading dot does not hide a folder on Windows, so the attribute is set as well.
    const std::wstring hidden = Folder(L"E\\Sauvegarde Tools Orvane\\.cachée");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // A plain file directly in the root is not a backup and must not appear in the list.
    File(L"E\\Sauvegarde Tools Orvane\\fichier.txt");
    Folder(L"D\\Sauvegardes Orvane\\Ancien PC");

    const auto entries = ListBackups({current, older}, false);
    EXPECT_EQ(Labels(entries), (std::vector<std::wstring>{
                                   L"Alpha  [Sauvegarde Tools Orvane]", L"beta  [Sauvegarde Tools Orvane]",
                                   L"zeta  [Sauvegarde Tools Orvane]", L"Ancien PC  [Sauvegardes Orvane]"}));
    EXPECT_EQ(entries[0].path, JoinPath(current, L"Alpha"));
    EXPECT_EQ(entries[3].name, L"Ancien PC");
    EXPECT_TRUE(ListBackups({JoinPath(root_, L"absent")}, false).empty())
        << "an unreadable root adds nothing";
}

// A PC folder is kept when an INF file lies anywhere below it, in Drivers or, as in the older
// form, directly inside. Case does not matter (OEM1.INF), and inf.txt does not count because only
// its extension decides.
TEST_F(Tree, OnlyDriversNeedsAnInfFileBelow) {
    const std::wstring root = Folder(L"Sauvegarde Tools Orvane");
    Folder(L"Sauvegarde Tools Orvane\\Avec Drivers\\Drivers\\oem1.inf_amd64");
    File(L"Sauvegarde Tools Orvane\\Avec Drivers\\Drivers\\oem1.inf_amd64\\OEM1.INF");
    Folder(L"Sauvegarde Tools Orvane\\Ancienne forme");
    File(L"Sauvegarde Tools Orvane\\Ancienne forme\\net.inf");
    Folder(L"Sauvegarde Tools Orvane\\Sans pilote\\Mes documents");
    File(L"Sauvegarde Tools Orvane\\Sans pilote\\Mes documents\\inf.txt");
    EXPECT_EQ(Labels(ListBackups({root}, true)),
              (std::vector<std::wstring>{L"Ancienne forme  [Sauvegarde Tools Orvane]",
                                         L"Avec Drivers  [Sauvegarde Tools Orvane]"}));
    // Without the filter the folder that has no driver comes back, which shows that the filter
    // alone had left it out.
    EXPECT_EQ(ListBackups({root}, false).size(), 3u);
}

TEST_F(Tree, InfFilesCountedAtEveryDepthAndRestoreSourceChosen) {
    Folder(L"PC\\Drivers\\a\\b");
    File(L"PC\\ancien.inf");
    File(L"PC\\Drivers\\a\\OEM2.INF");
    File(L"PC\\Drivers\\a\\b\\oem3.inf");
    File(L"PC\\Drivers\\a\\b\\notes.info");
    const std::wstring pc = JoinPath(root_, L"PC");
    // The three are ancien.inf, OEM2.INF and oem3.inf. The file notes.info must not be counted,
    // although a *.inf wildcard can match such a name through its short form on Windows.
    EXPECT_EQ(CountInfFiles(pc), 3);
    EXPECT_EQ(CountInfFiles(pc, 1), 1);
    EXPECT_EQ(CountInfFiles(JoinPath(root_, L"absent")), 0);
    // INF files in both places: only Drivers is restored.
    EXPECT_EQ(DriverRestoreSource(pc), JoinPath(pc, L"Drivers"));

    // The existence of a Drivers folder is not enough to choose it. It holds only a text file
    // here, so the restore falls back to the PC folder, where net.inf lies.
    Folder(L"Ancien\\Drivers");
    File(L"Ancien\\net.inf");
    File(L"Ancien\\Drivers\\lisezmoi.txt");
    const std::wstring older = JoinPath(root_, L"Ancien");
    EXPECT_EQ(DriverRestoreSource(older), older) << "a Drivers folder without INF file";
}

TEST(ChosenFolder, DestinationItStandsFor) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* drive; // null: none
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"F:\\Dell", L"F:", L"Dell"},
        {L"e:\\Sauvegarde Tools Orvane\\HP 1", L"e:", L"HP 1"},
        {L"H:\\Ailleurs\\Portable\\", L"H:", L"Portable"},
        {L"C:\\Pilotes", nullptr, nullptr},
        {L"\\\\serveur\\partage\\Dell", nullptr, nullptr},
        {L"E:\\", nullptr, nullptr},
        {L"E:\\Sauvegarde Tools Orvane\\CON", nullptr, nullptr},
        {L"E:\\Sauvegarde Tools Orvane\\fini.", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto found = DestinationOfChosenFolder(c.folder);
        if (!c.drive) {
            EXPECT_FALSE(found) << c.folder;
            continue;
        }
        // Stops the test when there is no result, because the next lines read through it.
        ASSERT_TRUE(found) << c.folder;
        EXPECT_EQ(found->drive, c.drive) << c.folder;
        EXPECT_EQ(found->name, c.name) << c.folder;
    }
}

} // namespace
