/*
 * Checks the worker that exports and restores drivers, from the bytes of its text files to whole
 * runs inside the test process. A run takes a request, which names the action, the target, the log
 * and the result file, and an environment that replaces the allowed roots, the work folder and the
 * answers about folders. The worker reports through its exit code, the result record and the log,
 * and the fixture reads the three together. Most runs are meant to be refused, so the tests also
 * look at the disk to see that nothing was made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/scratch.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "core/write_target.h"
#include "destination/driver_worker.h"

namespace {

using namespace orvane;
using namespace orvane::destination;
using test::ScratchFolder;

TEST(DriverInfoFile, SevenLinesWithByteOrderMark) {
    // 2026-03-05 14:07:09 UTC, one hour ahead locally.
    const orvane::core::Instant instant{134171932290000000ULL, 60};
    EXPECT_EQ(DriverInfoFileBytes(L"PC-ATELIER", L"HP ProBook 450", L"Microsoft Windows 11 Professionnel",
                                  instant, 42),
              "\xEF\xBB\xBF"
              "ORVANE - Sauvegarde des pilotes tiers\r\n"
              "Nom du PC : PC-ATELIER\r\n"
              "Modele : HP ProBook 450\r\n"
              "Systeme : Microsoft Windows 11 Professionnel\r\n"
              "Date : 2026-03-05 15:07:09\r\n"
              "Fichiers INF : 42\r\n"
              "Attention : ne comprend pas tous les pilotes Windows natifs, logiciels et BIOS.\r\n");
}

// The log always starts with the UTF-8 mark, even for empty output. A last line without an end
// receives one, and an end already present is not doubled. Output that begins with the UTF-16 mark
// is converted; that case gives its length of 6 explicitly, because its zero bytes would otherwise
// end the string after the first letter.
TEST(DriverLog, ToolOutputAsUtf8WithByteOrderMark) {
    struct Case {
        std::string output;
        std::string log;
    };
    const Case cases[] = {
        {"", "\xEF\xBB\xBF"},
        {"Exportation\r\n", "\xEF\xBB\xBF"
                            "Exportation\r\n"},
        {"Termin\xC3\xA9", "\xEF\xBB\xBF"
                           "Termin\xC3\xA9\r\n"},
        {std::string("\xFF\xFE"
                     "o\0k\0",
                     6),
         "\xEF\xBB\xBF"
         "ok\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolLogBytes(c.output), c.log) << c.output;
}

// Whole runs of the worker in this process, refused before pnputil.exe runs: the record's
// Code stays -1 and nothing is written into the backup tree.
class DriverWorker : public testing::Test {
protected:
    // Declared first because root and pc are built from it, and members are initialised in the
    // order of their declaration.
    ScratchFolder scratch{L"driver-worker"};
    const std::wstring root = scratch / L"Sauvegarde Tools Orvane";
    const std::wstring pc = root + L"\\PC de Zoé";
    core::WorkerRequest p;

    // The PC folder exists but its Drivers folder does not, so a test can tell from the presence
    // of Drivers whether the worker went too far.
    void SetUp() override {
        core::CreateDirectories(pc);
        p.action = core::Mode::Backup;
        p.target = pc + L"\\Drivers";
        p.logPath = scratch / L"Orvane_Backup_test.log";
        p.resultPath = scratch / L"Orvane_Result_test.json";
    }

    // Reads back the file that the worker wrote, so a run that leaves no result record cannot
    // pass. The exit code is added to the record to let one value carry the whole outcome.
    core::Record Run(const DriverWorkerEnvironment& environment) {
        const int code = RunDriverWorker(p, environment);
        core::Record record = core::ReadRecord(p.resultPath);
        record["ExitCode"] = code;
        return record;
    }

    // A refusal has to be told the same way in three places: exit code 1, the record and the log.
    // The first 3 bytes of the log are the UTF-8 mark. The rest is compared whole, so the log must
    // hold this one line and nothing from an earlier run.
    void ExpectRefused(const core::Record& record, const std::wstring& message) {
        EXPECT_EQ(record["ExitCode"], 1);
        EXPECT_EQ(record["Success"], false);
        EXPECT_EQ(core::Utf8ToWide(record["Message"].get<std::string>()), message);
        EXPECT_EQ(record["Code"], -1) << "pnputil.exe was run";
        EXPECT_EQ(core::Utf8ToWide(core::ReadWholeFile(p.logPath).substr(3)),
                  L"ERREUR : " + message + L"\r\n");
    }
};

// The target must be named Drivers and its parent must be a PC folder directly inside a root.
// Root\Drivers fails because its parent is the root itself, and HP 1\Drivers\Drivers because its
// parent is one level too deep. Parent steps are resolved first: HP 1\..\..\HP 1\Drivers becomes
// E:\HP 1\Drivers, outside the roots.
TEST(DriverBackupTarget, TheDriversFolderOfAPcFolderOfTheRoots) {
    const std::vector<std::wstring> roots = {L"E:\\Sauvegarde Tools Orvane", L"D:\\Sauvegardes_Pilotes"};
    const struct {
        const wchar_t* target;
        bool allowed;
    } cases[] = {
        {L"E:\\Sauvegarde Tools Orvane\\HP 1\\Drivers", true},
        {L"e:\\sauvegarde tools orvane\\HP 1\\drivers\\", true},
        {L"D:\\Sauvegardes_Pilotes\\Ancien\\Drivers", true},
        {L"E:\\Sauvegarde Tools Orvane\\Drivers", false},
        {L"E:\\Sauvegarde Tools Orvane\\HP 1\\Pilotes", false},
        {L"E:\\Sauvegarde Tools Orvane\\HP 1\\sous\\Drivers", false},
        {L"E:\\Sauvegarde Tools Orvane\\HP 1\\Drivers\\Drivers", false},
        {L"E:\\Sauvegarde Tools Orvane2\\HP 1\\Drivers", false},
        {L"E:\\Sauvegarde Tools Orvane\\HP 1\\..\\..\\HP 1\\Drivers", false},
        {L"C:\\ProgramData\\X\\PC\\Drivers", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDriverBackupTarget(c.target, roots), c.allowed) << core::WideToUtf8(c.target);
}

// A backup into anything but the Drivers folder of a PC folder of the roots is refused before
// pnputil.exe runs and before anything is made; a restore takes any folder (here one without
// an INF file, or a missing one: the refusals of the restore itself, not of its place).
TEST_F(DriverWorker, ABackupOutsideItsPlaceIsRefusedARestoreIsNot) {
    const std::wstring outside = scratch / L"Dell";
    core::CreateDirectories(outside);
    const struct {
        core::Mode mode;
        std::wstring target;
        bool scratchRoot; // the allowed roots: the scratch tree's root, else the real ones (D: to H:)
        std::wstring message;
    } cases[] = {
        {core::Mode::Backup, pc + L"\\Drivers", false, kDriverTargetNotAllowed},
        {core::Mode::Backup, L"C:\\Sauvegarde Tools Orvane\\PC\\Drivers", false, kDriverTargetNotAllowed},
        {core::Mode::Backup, root + L"\\Drivers", true, kDriverTargetNotAllowed},
        {core::Mode::Backup, pc + L"\\Autres", true, kDriverTargetNotAllowed},
        {core::Mode::Backup, pc + L"\\sous\\Drivers", true, kDriverTargetNotAllowed},
        {core::Mode::Backup, outside + L"\\Drivers", true, kDriverTargetNotAllowed},
        {core::Mode::Restore, outside, false, L"Aucun fichier INF dans la sauvegarde choisie."},
        {core::Mode::Restore, outside + L"\\absent", false, L"Le dossier de sauvegarde est introuvable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        p.action = c.mode;
        p.target = c.target;
        // The fixture's log path is the same for all cases, and the log is compared whole, so the
        // one from the case before has to go.
        core::RemoveTree(p.logPath);
        DriverWorkerEnvironment environment;
        // Left alone, the environment keeps its default roots on the real drives. The first case
        // thus refuses the same target that the scratch root would allow.
        if (c.scratchRoot) environment.allowedRoots = {root};
        environment.workBase = scratch.path();
        const core::Record record = Run(environment);
        ExpectRefused(record, c.message);
        EXPECT_EQ(record["Action"], c.mode == core::Mode::Backup ? "Backup" : "Restore");
        // Only for a backup, because the folder of the first restore case exists from the start.
        if (c.mode == core::Mode::Backup) {
            EXPECT_FALSE(core::PathExists(c.target)) << "the target was created";
        }
    }
    // Looks at the parent as well: the loop above would not notice a worker that made sous and
    // then stopped before Drivers.
    EXPECT_FALSE(core::PathExists(pc + L"\\sous"));
    EXPECT_FALSE(core::PathExists(pc + L"\\.Orvane-Controles"));
}

TEST_F(DriverWorker, ABackupIntoARedirectedFolderWritesNothing) {
    const std::wstring elsewhere = L"\\\\?\\C:\\Windows\\System32\\DriverStore";
    // Made beforehand because an absent folder is judged by its nearest existing parent; without
    // it the second case would never ask about this folder.
    core::CreateDirectories(pc + L"\\.Orvane-Controles");
    // The PC folder, or the receipts' folder beside the Drivers folder, leads elsewhere.
    for (const std::wstring& redirected : {pc, pc + L"\\.Orvane-Controles"}) {
        SCOPED_TRACE(redirected);
        core::RemoveTree(p.logPath);
        DriverWorkerEnvironment environment;
        environment.allowedRoots = {root};
        // Refers to variables of this loop, which is sound because the environment is used up
        // within the same pass.
        environment.finalPath = [&](const std::wstring& path) {
            return core::SameFinalPath(path, redirected) ? elsewhere : L"\\\\?\\" + path;
        };
        const core::Record record = Run(environment);
        // The message names the folder that leads elsewhere. In the second pass the Drivers target
        // itself is in its place, yet the receipts' folder alone must stop the backup before
        // Drivers is made.
        ExpectRefused(record, core::RedirectedFolderMessage(redirected, elsewhere));
        EXPECT_FALSE(core::PathExists(p.target)) << "the Drivers folder was created";
    }
}

TEST_F(DriverWorker, ExportFoldersThatKilledWorkersLeftGoAndOthersStay) {
    const ScratchFolder temp{L"driver-worker-temp"};
    // The user's TEMP receives nothing: the export folders are made in the work base.
    const ScratchFolder userTemp{L"driver-worker-user-temp"};
    // Both variables are set because Windows looks at TMP first and at TEMP after it; with only
    // one changed, a folder made in the other place would go unseen. The earlier values have to
    // come back at the end, since the whole test process shares them.
    const test::ScopedVariable tmp(L"TMP", userTemp.path()), tempVariable(L"TEMP", userTemp.path());
    // This folder and the next have the same form, the worker's prefix and 32 hexadecimal digits,
    // so only the test for privacy can tell them apart. The third has the prefix but not the
    // digits. A folder has to meet both conditions to be removed.
    const std::wstring left = temp / L"Orvane_Pilotes_0123456789abcdef0123456789abcdef";
    const std::wstring users = temp / L"Orvane_Pilotes_fedcba9876543210fedcba9876543210";
    const std::wstring other = temp / L"Orvane_Pilotes_notes";
    // Each one receives a file, so the removal has to work on a folder that is not empty, and a
    // folder that stays can be seen to keep its content.
    for (const std::wstring& folder : {left, users, other}) {
        core::CreateDirectories(core::JoinPath(folder, L"Export"));
        core::WriteWholeFile(core::JoinPath(folder, L"Export\\oem1.inf"), "[Version]\r\n");
    }
    DriverWorkerEnvironment environment;
    environment.allowedRoots = {root};
    environment.workBase = temp.path();
    // Wine keeps no access list: the folder a killed worker left is told by its place; the
    // user's own folder of the same form is not private.
    environment.isPrivate = [&](HANDLE folder) {
        return core::SameFinalPath(core::FinalPathOf(folder, L""), left);
    };
    // What this prefix's pnputil.exe does with the export does not matter here.
    Run(environment);
    EXPECT_FALSE(core::PathExists(left));
    EXPECT_TRUE(core::PathExists(core::JoinPath(users, L"Export\\oem1.inf")));
    EXPECT_TRUE(core::PathExists(core::JoinPath(other, L"Export\\oem1.inf")));
    size_t entries = 0;
    // The comma counts the entry and then returns true, which lets the listing go on to the next
    // one.
    core::ForEachEntry(temp.path(), [&](const core::FolderEntry&) { return ++entries, true; });
    // The two are the user's folder and the notes. A third would be the folder that this run made
    // for its own export, which must be gone whatever the tool did.
    EXPECT_EQ(entries, 2u) << "the run's own export folder was left";
    entries = 0;
    core::ForEachEntry(userTemp.path(), [&](const core::FolderEntry&) { return ++entries, true; });
    EXPECT_EQ(entries, 0u) << "something was made in the user's TEMP";
}

// An export folder that does not read back as private is refused before pnputil.exe runs.
TEST_F(DriverWorker, AnExportFolderThatIsNotPrivateIsRefusedBeforeTheTool) {
    const ScratchFolder work{L"driver-worker-not-private"};
    DriverWorkerEnvironment environment;
    environment.allowedRoots = {root};
    environment.workBase = work.path();
    // Stands for the check made on the new export folder itself, unlike isPrivate above, which
    // judges folders left by earlier runs.
    environment.madePrivate = [](HANDLE) { return false; };
    const core::Record record = Run(environment);
    EXPECT_EQ(record["Code"], -1) << "pnputil.exe was run";
    const std::wstring message = core::Utf8ToWide(record["Message"].get<std::string>());
    // Only the beginning is compared, up to the prefix of the folder's name, because the test
    // cannot know the rest of that name.
    const std::wstring start = L"Le dossier de travail " + work.path() + L"\\" + kDriverExportFolderPrefix;
    EXPECT_EQ(message.substr(0, start.size()), start) << core::WideToUtf8(message);
    size_t entries = 0;
    core::ForEachEntry(work.path(), [&](const core::FolderEntry&) { return ++entries, true; });
    // The refused folder must be removed too, or each failed run would leave one more behind.
    EXPECT_EQ(entries, 0u);
}

} // namespace
