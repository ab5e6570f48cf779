// Workers: the error discipline, and the start of a worker process. For the latter this
// test program starts itself as the worker; in that role (see core_tests_main.cpp) it
// writes what it parsed from its command line into its result record. Every worker started
// here must end as a worker ends (EndedAsAWorker): a crash fails the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/command_line.h"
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
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

std::string ExitCodeText(DWORD code) {
    struct Known {
        DWORD code;
        const char* meaning;
    };
    constexpr Known kKnown[] = {
        {0xC0000005, "access violation"}, {0xC000001D, "illegal instruction"}, {0xC00000FD, "stack overflow"},
        {0xC0000374, "heap corruption"},  {0xC0000409, "fail-fast exception"}, {3, "abort()"},
    };
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    for (const Known& known : kKnown)
        if (known.code == code) return std::string(text) + " (" + known.meaning + ")";
    return text;
}

// Waits for a worker process (a minute at most) and judges how it ended. A worker ends with
// RunWorker's codes, 0 or 1, and, when it was given a result path, leaves a record whose Success
// is true exactly when it ended with 0. Anything else is a crash: an access violation
// (0xC0000005), abort() (3), an exit that skipped the record.
testing::AssertionResult EndedAsAWorker(HANDLE process, const std::wstring& resultPath) {
    // The exit code means something only after the end: a process still running reports
    // STILL_ACTIVE (259), which would be taken for a crash below.
    if (::WaitForSingleObject(process, 60000) != WAIT_OBJECT_0)
        return testing::AssertionFailure() << "the worker did not end within a minute";
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code))
        return testing::AssertionFailure() << "no exit code: error " << ::GetLastError();
    // Judged before the record, so a worker that wrote a good record and then crashed still fails.
    if (code != 0 && code != 1)
        return testing::AssertionFailure() << "the worker crashed: exit code " << ExitCodeText(code);
    // Without a result path the exit code is all there is to judge.
    if (resultPath.empty()) return testing::AssertionSuccess();
    if (!PathExists(resultPath))
        return testing::AssertionFailure()
               << "the worker ended with " << code << " without writing its record";
    // Declared outside the try because the checks below use it. A record that cannot be read
    // becomes a failed assertion with its reason, not an exception that leaves the test.
    Record record;
    try {
        record = ReadRecord(resultPath);
    } catch (const std::exception& error) {
        return testing::AssertionFailure() << "the worker's record cannot be read: " << error.what();
    }
    const auto success = record.find("Success");
    // The type is checked before get<bool>(), which throws on a value that is not a boolean.
    if (success == record.end() || !success->is_boolean())
        return testing::AssertionFailure() << "the worker's record has no Success: " << record.dump();
    // Both disagreements fail: code 0 with Success false, and code 1 with Success true.
    if (success->get<bool>() != (code == 0))
        return testing::AssertionFailure()
               << "the worker ended with " << code << " but its record says Success " << *success;
    return testing::AssertionSuccess();
}

// The check against a stand-in worker that ends each way on purpose: the toolbox has no way to
// crash on request, and gets none for the tests.
TEST(EndedAsAWorker, CrashesAndMissingRecordsFail) {
    struct Case {
        const wchar_t* behaviour;
        const char* verdict; // empty: ended as a worker ends
    };
    const Case cases[] = {
        {L"worker-success", ""},
        {L"worker-failure", ""},
        {L"worker-access-violation", "the worker crashed: exit code 0xC0000005 (access violation)"},
        {L"worker-abort", "the worker crashed: exit code 0x00000003 (abort())"},
        {L"worker-exit-without-record:0", "the worker ended with 0 without writing its record"},
        {L"worker-exit-without-record:1", "the worker ended with 1 without writing its record"},
        {L"worker-exit-without-record:2", "the worker crashed: exit code 0x00000002"},
        {L"worker-record-then-crash", "the worker crashed: exit code 0xC0000005 (access violation)"},
    };
    ScratchFolder folder(L"worker-end");
    const std::wstring result = folder / L"result.json";
    // The stand-in is built into the build tree's tests/fakes, beside this program's tests/core.
    const std::wstring standin = FullPath(JoinPath(ModuleDirectory(), L"..\\fakes\\standin-toolbox.exe"));
    ASSERT_TRUE(IsRegularFile(standin)) << WideToUtf8(standin);
    // The record is deleted at the start of each turn: one left by the row before would hide that
    // this worker wrote none.
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.behaviour));
        ::DeleteFileW(result.c_str());
        // Must be set before the process is created and last until then: the child inherits this
        // program's environment, as CreateProcessW is given none of its own.
        const ScopedVariable behaviour(L"ORVANE_STANDIN", c.behaviour);
        // Not const, because CreateProcessW may write into the command line it is given.
        std::wstring commandLine =
            QuoteArgument(standin) + L" -Action FilesBackup -ResultPath " + QuoteArgument(result);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(::CreateProcessW(standin.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &info));
        // CreateProcessW returns two handles, and both must be closed, even though only the
        // process is waited for.
        const UniqueHandle process(info.hProcess), thread(info.hThread);
        const testing::AssertionResult ended = EndedAsAWorker(process.get(), result);
        // A success is compared as an empty text, so one comparison covers both outcomes and a
        // failure must have exactly the expected wording.
        EXPECT_EQ(std::string(ended ? "" : ended.message()), c.verdict);
    }
}

TEST(RunWorker, SuccessFailureAndNoRecordWithoutAPath) {
    ScratchFolder folder(L"run-worker");
    WorkerRequest parameters;
    parameters.resultPath = folder / L"result.json";

    // These fields must be in the record however the work ends; "Action" is checked again after
    // the failure below.
    Record start;
    start["Action"] = "Cleanup";
    // The work only fills in its own fields: returning normally is what makes it a success, with
    // Success true and code 0 added by RunWorker.
    int code = RunWorker(parameters, start, [](const WorkerRequest&, Record& record) {
        record["Message"] = "Fait.";
        record["Count"] = 2;
    });
    EXPECT_EQ(code, 0);
    Record written = ReadRecord(parameters.resultPath);
    EXPECT_EQ(written["Success"], true);
    EXPECT_EQ(written["Action"], "Cleanup");
    EXPECT_EQ(written["Count"], 2);

    // The same path is used again, so this run must replace the earlier record: Success turns
    // false and the message is the exception's.
    code = RunWorker(parameters, start,
                     [](const WorkerRequest&, Record&) { throw Error(L"Le disque est plein."); });
    EXPECT_EQ(code, 1);
    written = ReadRecord(parameters.resultPath);
    EXPECT_EQ(written["Success"], false);
    EXPECT_EQ(written["Message"], "Le disque est plein.");
    EXPECT_EQ(written["Action"], "Cleanup");

    // An exception from the standard library must be caught as well, with its what() as the
    // message.
    code =
        RunWorker(parameters, start, [](const WorkerRequest&, Record&) { throw std::runtime_error("boom"); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadRecord(parameters.resultPath)["Message"], "boom");

    // A receipt that cannot be written leaves the work's result untouched.
    WriteWholeFile(folder / L".Orvane-Controles", "a file, not a folder");
    // SaveOrvaneReceipt must keep its failure to itself: if it threw, the message below would not
    // be set and the code would be 1.
    code = RunWorker(parameters, start, [&](const WorkerRequest&, Record& record) {
        SaveOrvaneReceipt(folder.path(), L"Documents", true, true, L"x");
        record["Message"] = "Copie terminée.";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadRecord(parameters.resultPath)["Message"], "Copie terminée.");

    // The earlier record goes first, so that the check at the end can only find a file written by
    // the two runs without a path.
    DeleteFileW(parameters.resultPath.c_str());
    parameters.resultPath.clear();
    // The exit codes stay the same without a record: they are then the only sign of success or
    // failure.
    EXPECT_EQ(RunWorker(parameters, start, [](const WorkerRequest&, Record&) {}), 0);
    EXPECT_EQ(RunWorker(parameters, start, [](const WorkerRequest&, Record&) { throw Error(L"x"); }), 1);
    EXPECT_FALSE(PathExists(folder / L"result.json"));
}

// The values that travel through the command line, kept apart from the request so that the echo is
// compared with what was meant, not with what the request holds.
struct Sent {
    std::wstring target, log, selections, progress, stop, password;
    bool overwrite, verify;
};

// The parameter is the second argument of StartOrvaneWorker, so the whole corpus is sent once with
// each value.
class StartOrvaneWorkerEcho : public testing::TestWithParam<bool> {};

TEST_P(StartOrvaneWorkerEcho, TheWorkerReceivesExactlyTheValuesSent) {
    ScratchFolder folder(L"worker-start");
    std::wstring longPath = L"C:\\";
    // Each turn adds 16 characters to the first 3, so the loop stops at 307 (3 + 19 * 16), beyond
    // the classic MAX_PATH of 260.
    while (longPath.size() < 300)
        longPath += L"dossier profond\\";
    // Values that break careless quoting: spaces, tabs, quotes, accents, empty texts and final
    // backslashes. In "C:\a b\c d\" the last backslash would escape the closing quote and swallow
    // the next argument, unless it is doubled.
    const Sent corpus[] = {
        {L"E:\\Sauvegarde Tools Orvane\\l'atelier", L"C:\\Logs\\Orvane_x.log", L"Documents,Imprimantes", L"",
         L"", L"", false, true},
        {L"E:\\Sauvegarde Tools Orvane\\PC de Zoé — été\\", L"C:\\a b\\c d\\", L"", L"\"entre guillemets\"",
         L"C:\\T\\Orvane_Stop_x.flag", L"C:\\T\\Orvane_WiFiKey_y.dat", true, false},
        {longPath, longPath + L"journal.log", L"Bureau", L"tab\there", L"trailing\\\\", L"  espaces  ", true,
         true},
    };
    for (const Sent& sent : corpus) {
        WorkerRequest request;
        request.action = Mode::FilesRestore;
        request.target = sent.target;
        request.logPath = sent.log;
        request.resultPath = folder / L"echo.json";
        request.selections = sent.selections;
        request.progressPath = sent.progress;
        request.overwriteExisting = sent.overwrite;
        request.stopPath = sent.stop;
        request.passwordFile = sent.password;
        request.verifyCopy = sent.verify;
        // Each turn must read its own echo, not the one left by the values before.
        DeleteFileW(request.resultPath.c_str());

        UniqueHandle process = StartOrvaneWorker(request, GetParam());
        ASSERT_TRUE(process);
        ASSERT_TRUE(EndedAsAWorker(process.get(), request.resultPath));
        // 99 is no code a worker ends with, so a failed read shows. EndedAsAWorker also accepts 1,
        // a reported failure; here only 0 will do.
        DWORD code = 99;
        ::GetExitCodeProcess(process.get(), &code);
        EXPECT_EQ(code, 0u);

        const Record echo = ReadRecord(request.resultPath);
        EXPECT_EQ(echo["Action"], "FilesRestore");
        // The record holds UTF-8, so each text is converted back before it is compared with the
        // wide original.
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

// Bool() yields false and true, which makes two instances of the test.
INSTANTIATE_TEST_SUITE_P(ElevatedOrNot, StartOrvaneWorkerEcho, testing::Bool());

TEST(StartOrvaneWorker, ResultWithoutResultPathLeavesNoRecord) {
    ScratchFolder folder(L"worker-noresult");
    WorkerRequest request;
    request.action = Mode::FilesBackup;
    request.target = folder.path();
    // resultPath was left empty in the request, which is the case under test.
    UniqueHandle process = StartOrvaneWorker(request, false);
    ASSERT_TRUE(EndedAsAWorker(process.get(), L""));
    WIN32_FIND_DATAW entry;
    // Any .json name counts, since a record written without a path could have any name.
    // FindFirstFileW gives INVALID_HANDLE_VALUE when nothing matches, which the owner must treat
    // as empty.
    UniqueFind find(::FindFirstFileW((folder / L"*.json").c_str(), &entry));
    EXPECT_FALSE(find) << "a record was written";
}

} // namespace
