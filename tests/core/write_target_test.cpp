// Elevated writes land where they were meant to: the comparison of final paths as a table, the
// check with a fake answer (Wine makes no junction), and the system's own answer on ordinary
// folders and on a folder that Wine lists as a reparse point (a Unix symbolic link).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "core/write_target.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::MakeUnixFolderLink;
using orvane::test::ScratchFolder;

// The rules behind the table: an extended-length prefix goes when a drive letter or a share
// follows it, and the UNC marker, in any case, becomes two backslashes. A volume name has no such
// short form, so it keeps its prefix. Forward slashes turn into backslashes and every closing
// separator is dropped, which also shortens a drive root to its letter and colon. An empty path
// stays empty.
TEST(WriteTarget, ComparablePaths) {
    const struct {
        const wchar_t* path;
        const wchar_t* comparable;
    } cases[] = {
        {L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC", L"E:\\Sauvegarde Tools Orvane\\PC"},
        {L"\\\\?\\UNC\\nas\\partage\\PC", L"\\\\nas\\partage\\PC"},
        {L"\\\\?\\unc\\nas\\partage\\", L"\\\\nas\\partage"},
        {L"\\\\nas\\partage\\PC\\", L"\\\\nas\\partage\\PC"},
        {L"\\\\?\\E:\\", L"E:"},
        {L"\\\\?\\Volume{5e1f}\\PC", L"\\\\?\\Volume{5e1f}\\PC"},
        {L"E:\\PC\\\\", L"E:\\PC"},
        {L"E:/Sauvegarde Tools Orvane/PC", L"E:\\Sauvegarde Tools Orvane\\PC"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComparablePath(c.path), c.comparable) << c.path;
}

// Both paths are brought to their comparable form and must then match as a whole, ignoring case
// even for accented letters (zoé and ZOÉ). A shared beginning is not enough: the parent folder,
// the sibling PC2 and the subfolder PC\Drivers all count as other places.
TEST(WriteTarget, SameFinalPathTable) {
    const struct {
        const wchar_t* expected;
        const wchar_t* reported;
        bool same;
    } cases[] = {
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC", true},
        {L"e:\\sauvegarde tools orvane\\pc de zoé", L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC de ZOÉ", true},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\", L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC", true},
        {L"\\\\nas\\partage\\PC", L"\\\\?\\UNC\\nas\\partage\\PC", true},
        {L"E:", L"\\\\?\\E:\\", true},
        // Redirected: by a junction to the system, to another disk, one level up, or a sibling.
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"\\\\?\\C:\\Windows\\System32", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"\\\\?\\F:\\Sauvegarde Tools Orvane\\PC", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"\\\\?\\E:\\Sauvegarde Tools Orvane", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC2", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC\\Drivers", false},
        {L"\\\\nas\\partage\\PC", L"\\\\?\\UNC\\autre\\partage\\PC", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameFinalPath(c.expected, c.reported), c.same) << c.expected << L" / " << c.reported;
}

TEST(WriteTarget, ExpectedFinalPathFollowsWhatTheDriveRootReports) {
    const struct {
        const wchar_t* folder;
        const wchar_t* root;
        const wchar_t* rootFinal;
        const wchar_t* expected;
        const char* what;
    } cases[] = {
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"E:\\", L"\\\\?\\E:\\", L"E:\\Sauvegarde Tools Orvane\\PC",
         "an ordinary drive"},
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"E:\\", L"\\\\?\\UNC\\nas\\partage\\",
         L"\\\\nas\\partage\\Sauvegarde Tools Orvane\\PC", "a network drive"},
        {L"E:\\Sauvegarde Tools Orvane\\PC", L"E:\\", L"\\\\?\\C:\\Disques\\E\\",
         L"C:\\Disques\\E\\Sauvegarde Tools Orvane\\PC", "a substituted drive"},
        {L"\\\\?\\E:\\Sauvegarde Tools Orvane\\PC\\", L"E:\\", L"\\\\?\\E:\\",
         L"E:\\Sauvegarde Tools Orvane\\PC", "an extended-length folder"},
        {L"\\\\nas\\partage\\PC", L"\\\\nas\\partage\\", L"\\\\?\\UNC\\nas\\partage\\",
         L"\\\\nas\\partage\\PC", "a share"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpectedFinalPath(c.folder, c.root, c.rootFinal), c.expected) << c.what;
}

// The check on real folders with a fake answer: each existing folder reports its own path
// unless the test redirects it; the folders asked about are noted.
class WriteTargetCheck : public testing::Test {
protected:
    // Must stay declared before pc: members are initialised in the order of their declaration, and
    // pc is built from this folder's path.
    ScratchFolder scratch{L"write-target"};
    const std::wstring pc = scratch / L"Sauvegarde Tools Orvane\\PC de Zoé";
    std::wstring redirected; // the folder that reports another place
    // Written with the extended-length prefix, as the system reports final paths; the refusal
    // message shows it without the prefix.
    std::wstring elsewhere = L"\\\\?\\C:\\Windows\\System32";
    // In the order of the questions, and never cleared by the fixture itself: a test that makes a
    // second check clears it first if it looks at the order or the count.
    std::vector<std::wstring> asked;

    void SetUp() override { CreateDirectories(pc); }

    // The returned function holds this fixture's address, so it reads redirected and elsewhere at
    // the time of each question, and a test may change them between two checks. A path is noted
    // before its existence is tested, so a question that ends in an error is recorded too.
    FinalPathQuery Fake() {
        return [this](const std::wstring& path) {
            asked.push_back(path);
            if (!PathExists(path)) throw Error(L"absent : " + path);
            // Only the exact folder is redirected, not what lies below it. A test that wants a
            // subfolder to answer from under the redirection has to name that subfolder itself.
            if (!redirected.empty() && SameFinalPath(path, redirected)) return elsewhere;
            return L"\\\\?\\" + path;
        };
    }

    // Turns both outcomes into one string that a test can compare: the text of the refusal, or a
    // fixed text when the check passes. Only the program's own Error is caught; another exception
    // makes the test fail.
    std::wstring Failure(const std::wstring& folder) {
        try {
            CheckWriteTarget(folder, Fake());
        } catch (const Error& error) {
            return error.message();
        }
        return L"(no failure)";
    }
};

// An accepted folder costs two questions. The root's answer is needed to work out where the folder
// should be, and the folder's own answer is then compared with it.
TEST_F(WriteTargetCheck, AFolderWhereItsPathSaysPasses) {
    EXPECT_EQ(Failure(pc), L"(no failure)");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], PathRoot(pc)) << "the drive root first";
    EXPECT_EQ(asked[1], pc);

    asked.clear();
    // Neither Drivers nor Nouveau exists, so the check has to climb two levels before it reaches a
    // folder that can answer.
    EXPECT_EQ(Failure(pc + L"\\Drivers\\Nouveau"), L"(no failure)");
    EXPECT_EQ(asked.back(), pc) << "a folder not made yet is judged by the nearest parent that exists";
    EXPECT_FALSE(PathExists(pc + L"\\Drivers")) << "the check creates nothing";
}

// The message names the existing folder that leads elsewhere, not the folder that was asked for,
// so the target pc and the target pc\Drivers give the same text.
TEST_F(WriteTargetCheck, ARedirectedFolderOrParentIsRefused) {
    redirected = pc;
    const std::wstring message =
        L"Le dossier " + pc +
        L" renvoie vers C:\\Windows\\System32 (jonction ou lien symbolique) : écriture refusée.";
    EXPECT_EQ(Failure(pc), message);
    EXPECT_EQ(Failure(pc + L"\\Drivers"), message) << "a folder to be made inside it";

    // A folder that exists inside a redirected parent reports a place under the redirection.
    CreateDirectories(pc + L"\\Mes documents");
    // The fake does not carry a redirection down to subfolders, so this folder is given the answer
    // it would have if its parent were the link: the parent's other place with its own name added.
    redirected = pc + L"\\Mes documents";
    elsewhere = L"\\\\?\\C:\\Windows\\System32\\Mes documents";
    EXPECT_NE(Failure(pc + L"\\Mes documents\\Été"), L"(no failure)");
}

TEST_F(WriteTargetCheck, ASubstitutedOrNetworkDriveIsNotARedirection) {
    // The drive root itself reports another place: everything below it moves with it.
    const std::wstring root = PathRoot(pc);
    const std::wstring place = L"\\\\?\\UNC\\nas\\partage";
    // Replaces the root by the share and keeps the rest of the path. For the root itself the rest
    // is empty, so the answer is the share with a closing separator.
    const FinalPathQuery mapped = [&](const std::wstring& path) {
        return place + L"\\" + path.substr(root.size());
    };
    EXPECT_NO_THROW(CheckWriteTarget(pc, mapped));
    // The root still answers with the share, so the check expects the PC folder at its usual place
    // below it. The folder answers with Ailleurs instead, and that difference must be refused even
    // on a mapped drive.
    const FinalPathQuery mappedButRedirected = [&](const std::wstring& path) {
        return SameFinalPath(path, pc) ? place + L"\\Ailleurs" : place + L"\\" + path.substr(root.size());
    };
    EXPECT_THROW(CheckWriteTarget(pc, mappedButRedirected), Error);
}

TEST_F(WriteTargetCheck, APathOnNoDriveIsRefused) {
    EXPECT_EQ(Failure(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\PC"),
              L"Chemin de sauvegarde non valide : \\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\PC");
    // The refusal comes from the form of the path alone, before the first question is put to the
    // system: without a drive or share root there is nothing to compare an answer with.
    EXPECT_TRUE(asked.empty());
}

// ---- the system's answer ---------------------------------------------------------------------

TEST(WriteTargetOnThisSystem, OrdinaryFoldersPass) {
    ScratchFolder scratch(L"write-target-system");
    const std::wstring pc = scratch / L"Sauvegarde Tools Orvane\\PC de l'été";
    CreateDirectories(pc);
    EXPECT_TRUE(SameFinalPath(pc, SystemFinalPath(pc))) << SystemFinalPath(pc);
    // The root has to compare equal to its own final path here, because the check builds the
    // expected place of the folder from the root's answer.
    EXPECT_TRUE(SameFinalPath(PathRoot(pc), SystemFinalPath(PathRoot(pc))));
    EXPECT_NO_THROW(CheckWriteTarget(pc));
    EXPECT_NO_THROW(CheckWriteTarget(pc + L"\\Drivers\\Pas encore créé"));
    // The caller may pass the extended-length form; its prefix must not be mistaken for a
    // difference of place.
    EXPECT_NO_THROW(CheckWriteTarget(ExtendedLengthPath(pc)));
    try {
        // An absent folder is an error and not an empty answer, and the message carries the path
        // so that the user can tell which folder was meant.
        SystemFinalPath(scratch / L"absent");
        FAIL() << "a missing folder has no final path";
    } catch (const Error& error) {
        EXPECT_NE(error.message().find(scratch / L"absent"), std::wstring::npos) << error.message();
    }
}

TEST(WriteTargetOnThisSystem, AFolderLinkedElsewhereIsRefused) {
    ScratchFolder scratch(L"write-target-link");
    const std::wstring real = scratch / L"Système";
    const std::wstring pc = scratch / L"Sauvegarde Tools Orvane\\PC";
    // Only the parent of pc is made: the link itself must take the name PC, which therefore has to
    // be free.
    CreateDirectories(real);
    CreateDirectories(scratch / L"Sauvegarde Tools Orvane");
    if (!MakeUnixFolderLink(real, pc)) GTEST_SKIP() << "no folder link can be made on this platform";

    // Shows first that the system follows the link and reports the real folder. Without this, the
    // refusals below could have another cause.
    EXPECT_TRUE(SameFinalPath(real, SystemFinalPath(pc))) << SystemFinalPath(pc);
    // The link itself, then a folder that does not exist yet below it. Both are judged by the
    // link, so both messages name pc.
    for (const std::wstring& folder : {pc, pc + L"\\Drivers"}) {
        try {
            CheckWriteTarget(folder);
            ADD_FAILURE() << "a write through the link was allowed: " << folder;
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), RedirectedFolderMessage(pc, SystemFinalPath(pc)));
        }
    }
    EXPECT_NO_THROW(CheckWriteTarget(real + L"\\Drivers")) << "the place itself is fine";
    // Also proves that the refused checks made nothing through the link, since pc\Drivers and this
    // path are the same place.
    EXPECT_FALSE(PathExists(real + L"\\Drivers"));
}

} // namespace
