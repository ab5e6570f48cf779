// Workers: the error discipline, and the start of a worker process. For the latter this
// test program starts itself as the worker; in that role (see core_tests_main.cpp) it
// writes what it parsed from its command line into its result record.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/worker.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::ScratchFolder;

TEST(RunWorker, SuccessFailureAndNoRecordWithoutAPath) {
    ScratchFolder folder(L"run-worker");
    Parameters parameters;
    parameters.resultPath = folder / L"result.json";

    Record start;
    start["Action"] = "Cleanup";
    int code = RunWorker(parameters, start, [](const Parameters&, Record& record) {
        record["Message"] = "Fait.";
        record["Count"] = 2;
    });
    EXPECT_EQ(code, 0);
    Record written = ReadRecord(parameters.resultPath);
    EXPECT_EQ(written["Success"], true);
    EXPECT_EQ(written["Action"], "Cleanup");
    EXPECT_EQ(written["Count"], 2);

    code = RunWorker(parameters, start, [](const Parameters&, Record&) { throw Error(L"Le disque est plein."); });
    EXPECT_EQ(code, 1);
    written = ReadRecord(parameters.resultPath);
    EXPECT_EQ(written["Success"], false);
    EXPECT_EQ(written["Message"], "Le disque est plein.");
    EXPECT_EQ(written["Action"], "Cleanup");

    code = RunWorker(parameters, start, [](const Parameters&, Record&) { throw std::runtime_error("boom"); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadRecord(parameters.resultPath)["Message"], "boom");

    // A receipt that cannot be written leaves the work's result untouched.
    WriteWholeFile(folder / L".Orvane-Controles", "a file, not a folder");
    code = RunWorker(parameters, start, [&](const Parameters&, Record& record) {
        SaveOrvaneReceipt(folder.path(), L"Documents", true, true, L"x");
        record["Message"] = "Copie terminée.";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadRecord(parameters.resultPath)["Message"], "Copie terminée.");

    DeleteFileW(parameters.resultPath.c_str());
    parameters.resultPath.clear();
    EXPECT_EQ(RunWorker(parameters, start, [](const Parameters&, Record&) {}), 0);
    EXPECT_EQ(RunWorker(parameters, start, [](const Parameters&, Record&) { throw Error(L"x"); }), 1);
    EXPECT_FALSE(PathExists(folder / L"result.json"));
}

TEST(WorkerArguments, EveryTextParameterEvenWhenEmpty) {
    WorkerRequest request;
    request.kind = Mode::FilesBackup;
    request.target = L"E:\\Sauvegarde Tools Orvane\\PC";
    EXPECT_EQ(WorkerArguments(request), L"-Action FilesBackup -Target \"E:\\Sauvegarde Tools Orvane\\PC\" -LogPath \"\" "
                                        L"-ResultPath \"\" -Selections \"\" -ProgressPath \"\" -StopPath \"\" "
                                        L"-PasswordFile \"\"");
    request.overwriteExisting = true;
    request.verifyCopy = true;
    EXPECT_TRUE(WorkerArguments(request).ends_with(L" -OverwriteExisting -VerifyCopy"));
}

TEST(TestOrvaneAdmin, AnswersWithoutFailing) {
    // The test platform runs elevated; on a real PC this depends on the account.
    EXPECT_TRUE(TestOrvaneAdmin());
}

struct Sent {
    std::wstring target, log, selections, progress, stop, password;
    bool overwrite, verify;
};

class StartOrvaneWorkerEcho : public testing::TestWithParam<bool> {};

TEST_P(StartOrvaneWorkerEcho, TheWorkerReceivesExactlyTheValuesSent) {
    ScratchFolder folder(L"worker-start");
    std::wstring longPath = L"C:\\";
    while (longPath.size() < 300) longPath += L"dossier profond\\";
    const Sent corpus[] = {
        {L"E:\\Sauvegarde Tools Orvane\\l'atelier", L"C:\\Logs\\Orvane_x.log", L"Documents,Imprimantes", L"", L"", L"",
         false, true},
        {L"E:\\Sauvegarde Tools Orvane\\PC de Zoé — été\\", L"C:\\a b\\c d\\", L"", L"\"entre guillemets\"",
         L"C:\\T\\Orvane_Stop_x.flag", L"C:\\T\\Orvane_WiFiKey_y.dat", true, false},
        {longPath, longPath + L"journal.log", L"Bureau", L"tab\there", L"trailing\\\\", L"  espaces  ", true, true},
    };
    for (const Sent& sent : corpus) {
        WorkerRequest request;
        request.kind = Mode::FilesRestore;
        request.target = sent.target;
        request.logPath = sent.log;
        request.resultPath = folder / L"echo.json";
        request.elevated = GetParam();
        request.selections = sent.selections;
        request.progressPath = sent.progress;
        request.overwriteExisting = sent.overwrite;
        request.stopPath = sent.stop;
        request.passwordFile = sent.password;
        request.verifyCopy = sent.verify;
        DeleteFileW(request.resultPath.c_str());

        UniqueHandle process = StartOrvaneWorker(request);
        ASSERT_TRUE(process);
        ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
        DWORD code = 99;
        ::GetExitCodeProcess(process.get(), &code);
        EXPECT_EQ(code, 0u);

        const Record echo = ReadRecord(request.resultPath);
        EXPECT_EQ(echo["Action"], "FilesRestore");
        EXPECT_EQ(Utf8ToWide(echo["Target"].get<std::string>()), sent.target);
        EXPECT_EQ(Utf8ToWide(echo["LogPath"].get<std::string>()), sent.log);
        EXPECT_EQ(Utf8ToWide(echo["ResultPath"].get<std::string>()), request.resultPath);
        EXPECT_EQ(Utf8ToWide(echo["Selections"].get<std::string>()), sent.selections);
        EXPECT_EQ(Utf8ToWide(echo["ProgressPath"].get<std::string>()), sent.progress);
        EXPECT_EQ(Utf8ToWide(echo["StopPath"].get<std::string>()), sent.stop);
        EXPECT_EQ(Utf8ToWide(echo["PasswordFile"].get<std::string>()), sent.password);
        EXPECT_EQ(echo["ReadyPath"], "") << "the worker starter never passes -ReadyPath";
        EXPECT_EQ(echo["OverwriteExisting"], sent.overwrite);
        EXPECT_EQ(echo["VerifyCopy"], sent.verify);
    }
}

INSTANTIATE_TEST_SUITE_P(ElevatedOrNot, StartOrvaneWorkerEcho, testing::Bool());

TEST(StartOrvaneWorker, ResultWithoutResultPathLeavesNoRecord) {
    ScratchFolder folder(L"worker-noresult");
    WorkerRequest request;
    request.kind = Mode::FilesBackup;
    request.target = folder.path();
    UniqueHandle process = StartOrvaneWorker(request);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    WIN32_FIND_DATAW entry;
    UniqueFind find(::FindFirstFileW((folder / L"*.json").c_str(), &entry));
    EXPECT_FALSE(find) << "a record was written";
}

} // namespace
