// The worker modes PrintBackup and PrintRestore through the system seam: their own
// administrator refusal (which Wine cannot produce) and the failure path of the step.
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/text.h"
#include "maintenance/printer_worker.h"
#include "scratch.h"

namespace {

using namespace orvane;
using orvane::test::ScratchFolder;

// Builds a request whose paths all lie in the scratch folder. The target is only named here, never
// created, so a test can check afterwards that a refused run left it unmade. Its space and
// apostrophe must come back unchanged in the record's Target.
core::WorkerRequest WorkerParameters(core::Mode mode, const ScratchFolder& folder) {
    core::WorkerRequest parameters;
    parameters.action = mode;
    parameters.target = folder / L"PC l'atelier";
    parameters.logPath = folder / L"Orvane_Print.log";
    parameters.resultPath = folder / L"Orvane_Result.json";
    return parameters;
}

TEST(PrinterWorker, RefusedWithoutAdministratorRights) {
    ScratchFolder folder(L"print-worker-admin");
    bool toolAsked = false;
    // The first callable answers whether the process has administrator rights, the second gives
    // the path of the tool. Setting a flag in the second shows whether the worker got as far as
    // asking.
    const maintenance::PrintBrmSystem system{[] { return false; },
                                             [&] {
                                                 toolAsked = true;
                                                 return std::wstring();
                                             }};
    for (const auto mode : {core::Mode::PrintBackup, core::Mode::PrintRestore}) {
        const core::WorkerRequest parameters = WorkerParameters(mode, folder);
        // Both modes write to the same log path, and the log is compared as a whole below.
        // Removing it first keeps the text of the backup pass out of the restore pass.
        core::RemoveTree(parameters.logPath);
        // The scratch folder is the only root and the target is its direct child, so the place of
        // the target is acceptable and the missing rights alone cause the refusal.
        EXPECT_EQ(maintenance::RunPrinterWorker(parameters, system, {folder.path()}), 1);
        const core::Record record = core::ReadRecord(parameters.resultPath);
        EXPECT_EQ(record["Success"], false);
        EXPECT_EQ(record["Action"], mode == core::Mode::PrintBackup ? "PrintBackup" : "PrintRestore");
        EXPECT_EQ(record["Message"], "Droits administrateur requis pour les imprimantes.");
        EXPECT_EQ(record["Target"], core::WideToUtf8(parameters.target));
        EXPECT_EQ(record["Log"], core::WideToUtf8(parameters.logPath));
        // The five fields are those checked above: Success, Action, Message, Target and Log. The
        // size check makes a field added to the record fail here, and the dump then shows which
        // one.
        EXPECT_EQ(record.size(), 5u) << record.dump();
        // The whole log is one line: the UTF-8 byte order mark (EF BB BF), the result word with
        // its É as C3 89, the same message as the record, and CRLF.
        EXPECT_EQ(core::ReadWholeFile(parameters.logPath),
                  "\xEF\xBB\xBFR\xC3\x89SULTAT : Droits administrateur requis pour les imprimantes.\r\n");
    }
    EXPECT_FALSE(toolAsked);
    EXPECT_FALSE(core::PathExists(folder / L"PC l'atelier"));
}

TEST(PrinterWorker, TheStepsFailureIsTheMessage) {
    ScratchFolder folder(L"print-worker-fail");
    // Rights are granted and the target is in place, but the tool's path leads to a file that does
    // not exist, so the failure comes from the step itself.
    const maintenance::PrintBrmSystem system{[] { return true; }, [&] { return folder / L"absent.exe"; }};
    core::WorkerRequest parameters = WorkerParameters(core::Mode::PrintRestore, folder);
    EXPECT_EQ(maintenance::RunPrinterWorker(parameters, system, {folder.path()}), 1);
    EXPECT_EQ(core::ReadRecord(parameters.resultPath)["Message"],
              "PrintBRM absent de cette édition de Windows.");
    // The literal is cut after \xA9 because the next letter, d, is a hexadecimal digit: written
    // together, the compiler would read it as part of the escape.
    EXPECT_EQ(core::ReadWholeFile(parameters.logPath),
              "\xEF\xBB\xBFR\xC3\x89SULTAT : PrintBRM absent de cette \xC3\xA9"
              "dition de Windows.\r\n");

    // A log that cannot be written does not change the outcome; no result path, no record.
    parameters.logPath = folder / L"absent\\x.log";
    parameters.resultPath.clear();
    EXPECT_EQ(maintenance::RunPrinterWorker(parameters, system, {folder.path()}), 1);
    // The worker does not create the missing parent folder of the log either.
    EXPECT_FALSE(core::PathExists(folder / L"absent"));
}

// A target that is not a PC folder of the backup roots is refused before the tool is looked
// for and before anything is made; a PC folder of a root (a legacy one too) reaches the step.
TEST(PrinterWorker, ATargetThatIsNoPcFolderOfTheRootsIsRefusedBeforeAnythingIsMade) {
    ScratchFolder folder(L"print-worker-place");
    const std::wstring root = folder / L"Sauvegarde Tools Orvane", legacy = folder / L"Sauvegardes_Pilotes";
    // Both roots exist, so a refusal below cannot be put down to a missing root.
    core::CreateDirectories(root);
    core::CreateDirectories(legacy);
    // A counter rather than a flag: it runs on over all the cases, and each case looks only at its
    // own increase.
    int toolAsked = 0;
    const maintenance::PrintBrmSystem system{[] { return true; },
                                             [&] {
                                                 ++toolAsked;
                                                 return folder / L"absent.exe";
                                             }};
    const std::string refused = "Le dossier PC doit se trouver dans un répertoire Orvane autorisé.";
    const std::string noTool = "PrintBRM absent de cette édition de Windows.";
    // Only a direct child of a root passes. The refused rows are a folder beside the roots, the
    // root itself, a folder one level too deep, a path that starts with the root but leaves it
    // through "..", and a path elsewhere on the disk. The last two rows are direct children, one
    // for each root.
    const struct {
        std::wstring target;
        std::string message;
    } cases[] = {
        {folder / L"ailleurs\\PC", refused},
        {root, refused},
        {root + L"\\PC\\Imprimantes", refused},
        {root + L"\\..\\ailleurs", refused},
        {L"C:\\ProgramData\\Orvane-essai\\PC", refused},
        {root + L"\\PC", noTool},
        {legacy + L"\\Ancien", noTool},
    };
    for (const auto mode : {core::Mode::PrintBackup, core::Mode::PrintRestore}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(core::WideToUtf8(c.target));
            core::WorkerRequest parameters = WorkerParameters(mode, folder);
            parameters.target = c.target;
            core::RemoveTree(parameters.logPath);
            const int asked = toolAsked;
            EXPECT_EQ(maintenance::RunPrinterWorker(parameters, system, {root, legacy}), 1);
            const core::Record record = core::ReadRecord(parameters.resultPath);
            EXPECT_EQ(record["Message"], c.message);
            EXPECT_EQ(record["Target"], core::WideToUtf8(c.target));
            // The exit code is 1 for every row, so the message and this difference tell the two
            // outcomes apart: 0 for a refusal, 1 when the step went looking for its tool.
            EXPECT_EQ(toolAsked - asked, c.message == refused ? 0 : 1);
            // The root was made by the test itself and so exists. Every other target must still be
            // absent, even the accepted ones, since the missing tool ends the step first.
            if (c.target != root) {
                EXPECT_FALSE(core::PathExists(c.target)) << "the target was made";
            }
        }
    }
    // The loop checks the PC folder itself; this checks that its parent was not made on the way.
    EXPECT_FALSE(core::PathExists(L"C:\\ProgramData\\Orvane-essai"));
}

} // namespace
