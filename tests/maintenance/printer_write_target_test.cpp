// The printer worker's backup writes into the PC folder only where the system confirms the
// folders are: a fake answer redirects one of them (Wine makes no junction).
#include <gtest/gtest.h>

#include "core/exchange.h"
#include "core/files.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/text.h"
#include "core/write_target.h"
#include "maintenance/printer_worker.h"
#include "scratch.h"

namespace {

using namespace orvane;
using orvane::test::ScratchFolder;

class PrinterWorkerTarget : public testing::Test {
protected:
    // Must stay the first member: members are initialised in the order they are declared, and the
    // paths below are built from this folder.
    ScratchFolder scratch{L"print-worker-target"};
    const std::wstring pc = scratch / L"Sauvegarde Tools Orvane\\PC";
    const std::vector<std::wstring> roots = {scratch / L"Sauvegarde Tools Orvane"};
    bool toolAsked = false;
    // Rights are granted and the tool does not exist, so a run always fails. Whether toolAsked is
    // set tells a stop at the folder check from a stop at the missing tool.
    const maintenance::PrintBrmSystem system{[] { return true; },
                                             [this] {
                                                 toolAsked = true;
                                                 return scratch / L"absent\\PrintBrm.exe";
                                             }};
    core::WorkerRequest p;

    void SetUp() override {
        core::CreateDirectories(pc);
        p.action = core::Mode::PrintBackup;
        p.target = pc;
        p.logPath = scratch / L"Orvane_Print.log";
        p.resultPath = scratch / L"Orvane_Result.json";
    }

    // Reads the record of the latest run, so it has to be called before another run replaces it.
    std::wstring Message() {
        return core::Utf8ToWide(core::ReadRecord(p.resultPath)["Message"].get<std::string>());
    }
};

TEST_F(PrinterWorkerTarget, ABackupIntoARedirectedFolderStopsBeforeTheTool) {
    const std::wstring elsewhere = L"\\\\?\\C:\\Windows\\System32\\spool";
    for (const std::wstring& redirected :
         {pc, core::JoinPath(pc, L"Imprimantes"), core::JoinPath(pc, core::kReceiptFolder)}) {
        SCOPED_TRACE(redirected);
        // Reset for each folder, because the restore that ends the previous pass may have asked
        // for the tool.
        toolAsked = false;
        core::CreateDirectories(redirected);
        const core::FinalPathQuery fake = [&](const std::wstring& path) {
            return core::SameFinalPath(path, redirected) ? elsewhere : L"\\\\?\\" + path;
        };
        EXPECT_EQ(maintenance::RunPrinterWorker(p, system, roots, fake), 1);
        EXPECT_EQ(Message(), core::RedirectedFolderMessage(redirected, elsewhere));
        EXPECT_FALSE(toolAsked);
        EXPECT_FALSE(
            core::PathExists(core::JoinPath(pc, L"Imprimantes\\Configuration-Imprimantes.printerExport")));

        // A restore writes nothing into the tree: the same answer does not stop it.
        p.action = core::Mode::PrintRestore;
        // The exit code is left unchecked, since this run can still fail for want of the tool.
        // What matters is that its message is not the one about the redirection.
        maintenance::RunPrinterWorker(p, system, roots, fake);
        EXPECT_NE(Message(), core::RedirectedFolderMessage(redirected, elsewhere));
        p.action = core::Mode::PrintBackup;
        // The two subfolders are removed so that each pass has only its own one. The PC folder
        // stays, being the parent of those still to come.
        if (redirected != pc) core::RemoveTree(redirected);
    }
}

TEST_F(PrinterWorkerTarget, OrdinaryFoldersReachTheStep) {
    // Without a fourth argument the worker uses its own query on the real folders. The result is
    // still 1, because of the missing tool, so toolAsked is what proves that the folder check
    // passed.
    EXPECT_EQ(maintenance::RunPrinterWorker(p, system, roots), 1);
    EXPECT_TRUE(toolAsked) << "the system's answer on ordinary folders let the step start";
    EXPECT_EQ(Message(), L"PrintBRM absent de cette édition de Windows.");
}

} // namespace
