// The check and repair worker: its texts and decisions, and its runs against the fake tool
// (tests/fakes/faketool.cpp) copied into a folder as dism.exe and sfc.exe, each with its own
// scenario: accepted and refused exit codes, output that fills both pipes, UTF-16 output, a stop
// file before and during a tool. The runs by the real system folder are e2e (test_maintenance_repair.py).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "maintenance/repair_worker.h"
#include "scratch.h"

namespace {

using namespace orvane;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

// Pins the order, DISM then SFC, on which the runs below rely, along with the exact texts that go
// into the log and the messages. A mode that is neither analysis nor repair has no steps.
TEST(RepairDecisions, StepsAndTexts) {
    const auto analyze = maintenance::RepairSteps(core::Mode::Analyze);
    const auto repair = maintenance::RepairSteps(core::Mode::Repair);
    ASSERT_EQ(analyze.size(), 2u);
    ASSERT_EQ(repair.size(), 2u);
    EXPECT_EQ(maintenance::RepairSectionLine(analyze[0]),
              L"=== DISM analyse /Online /Cleanup-Image /ScanHealth ===");
    EXPECT_EQ(maintenance::RepairSectionLine(analyze[1]), L"=== SFC vérification /verifyonly ===");
    EXPECT_EQ(maintenance::RepairSectionLine(repair[0]),
              L"=== DISM réparation /Online /Cleanup-Image /RestoreHealth ===");
    EXPECT_EQ(maintenance::RepairSectionLine(repair[1]), L"=== SFC réparation /scannow ===");
    EXPECT_EQ(maintenance::RepairExitCodeMessage(repair[0], 87), L"DISM réparation a retourné le code 87");
    // Exit codes are shown as signed 32-bit numbers: 0xC0000005 is 3221225477, and less 4294967296
    // that gives -1073741819. A small code such as 87 reads the same either way.
    EXPECT_EQ(maintenance::RepairExitCodeMessage(analyze[0], 0xC0000005),
              L"DISM analyse a retourné le code -1073741819");
    EXPECT_TRUE(maintenance::RepairSteps(core::Mode::Cleanup).empty());
    // 3010 is the Windows code for success with a restart needed. Its neighbour 3011 is among the
    // refused codes below, so the rule is two exact values and not a range.
    for (const DWORD code : {0u, 3010u})
        EXPECT_TRUE(maintenance::AcceptedRepairExitCode(code)) << code;
    for (const DWORD code : {1u, 3011u, 87u, 0xC0000005u})
        EXPECT_FALSE(maintenance::AcceptedRepairExitCode(code)) << code;
}

// Gives the raw bytes of a text as a tool would write them in UTF-16. On Windows wchar_t has two
// bytes, low byte first, so "Ok" becomes 4F 00 6B 00, with FF FE before it when the mark is asked
// for. No terminating null is added.
std::string Utf16Bytes(std::wstring_view text, bool bom) {
    std::string bytes = bom ? std::string("\xFF\xFE") : std::string();
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// The output carries no declared encoding, so the decoder has to recognise UTF-16 with or without
// its mark, even in a text as short as "Ok" (four bytes, every second one zero). The two bytes of
// "ab" could form one UTF-16 unit but must stay two letters, and empty output stays empty.
TEST(RepairDecisions, OutputText) {
    const std::wstring sfc = L"Début de l'analyse du système.\r\nVérification 100 % terminée.\r\n";
    EXPECT_EQ(maintenance::RepairOutputText(Utf16Bytes(sfc, false)), sfc);
    EXPECT_EQ(maintenance::RepairOutputText(Utf16Bytes(sfc, true)), sfc);
    EXPECT_EQ(maintenance::RepairOutputText(Utf16Bytes(L"Ok", false)), L"Ok");
    EXPECT_EQ(maintenance::RepairOutputText("Outil de gestion \xC3\xA9tendue\r\n"),
              L"Outil de gestion étendue\r\n");
    EXPECT_EQ(maintenance::RepairOutputText("ab"), L"ab");
    EXPECT_EQ(maintenance::RepairOutputText(""), L"");
}

// ---- runs against the fake tools ---------------------------------------------------------------------

class RepairWorker : public ::testing::Test {
protected:
    ScratchFolder folder{L"repair-worker"};
    // Declared after the scratch folder because its value is that folder's path.
    ScopedVariable fakeDir{L"ORVANE_FAKE_DIR", folder.path()};
    // Read once and handed to the worker as its clock, so the time in the log's heading can be
    // predicted to the second.
    core::Instant now = core::Now();
    bool admin = true;
    core::WorkerRequest parameters;

    void SetUp() override {
        // The fake tool is found relative to the test program's own folder, so the current
        // directory does not matter.
        const std::wstring fake =
            core::FullPath(core::JoinPath(core::ModuleDirectory(), L"..\\fakes\\faketool.exe"));
        // One program is copied under both names, and each copy has its own scenario and call log.
        // A failed ASSERT in SetUp keeps the test body from running without its tools.
        for (const wchar_t* tool : {L"dism.exe", L"sfc.exe"})
            ASSERT_TRUE(::CopyFileW(fake.c_str(), (folder / tool).c_str(), FALSE)) << ::GetLastError();
        parameters.action = core::Mode::Repair;
        parameters.logPath = folder / L"Orvane_Repair.log";
        parameters.resultPath = folder / L"Orvane_Result.json";
        parameters.stopPath = folder / L"Orvane_Stop.flag";
    }

    // The fake tools' call logs, read while a tool that was just ended may still hold its log
    // (Wine closes a killed process's handles a moment later).
    static std::string ReadCallLog(const std::wstring& path) {
        // Up to 100 attempts with 20 ms between them, so about two seconds in all. The last
        // attempt rethrows, and a log that stays unreadable fails the test with its real error.
        for (int attempt = 1;; ++attempt) {
            try {
                return core::ReadWholeFile(path);
            } catch (const core::Error&) {
                if (attempt == 100) throw;
                ::Sleep(20);
            }
        }
    }
    // Writes the scenario beside the tool, for example dism.json. It has to be there before Run
    // starts the tool.
    void Scenario(const wchar_t* tool, const core::Record& scenario) {
        core::WriteWholeFile(folder / (std::wstring(tool) + L".json"), scenario.dump());
    }
    // Each call leaves one line in the tool's log, so counting line ends counts calls. A log that
    // does not exist means the tool was never started; it is tested for first, as reading it would
    // only run through all the retries.
    size_t Calls(const wchar_t* tool) {
        const std::wstring log = folder / (std::wstring(tool) + L".calls.jsonl");
        if (!core::PathExists(log)) return 0;
        const std::string text = ReadCallLog(log);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // The callables look at the fixture when they are called, so a test can change admin between
    // two runs. Tool names are resolved in the scratch folder, which keeps the real dism.exe and
    // sfc.exe out of it.
    maintenance::RepairSystem System() {
        return {[this] { return admin; },
                [this](std::wstring_view program) { return folder / std::wstring(program); },
                [this] { return now; }};
    }
    int Run() { return maintenance::RunRepairWorker(parameters, System()); }
    core::Record Result() { return core::ReadRecord(parameters.resultPath); }
    std::string Log() { return core::ReadWholeFile(parameters.logPath); }
    // The start of every log, byte order mark included. The mark stands in a literal of its own
    // because D is a hexadecimal digit and would otherwise be taken into the \xBF escape.
    std::string Heading(const char* mode) {
        return "\xEF\xBB\xBF"
               "Diagnostic Windows (" +
               std::string(mode) + ") : " + core::WideToUtf8(core::SortableLocal(now)) + "\r\n";
    }
};

TEST_F(RepairWorker, Exit3010IsAcceptedAndBothToolsAreLogged) {
    Scenario(L"dism", {{"exit", 3010}, {"stdout", "Outil DISM\r\nOpération réussie.\r\n"}, {"stderr", ""}});
    Scenario(L"sfc", {{"exit", 0}, {"stdout", "Analyse terminée.\r\n"}, {"stderr", "attention\r\n"}});
    // DISM's 3010 must neither fail the run nor keep SFC from starting.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(
        Result(),
        (core::Record{{"Action", "Repair"},
                      {"Log", core::WideToUtf8(parameters.logPath)},
                      {"Cancelled", false},
                      {"Success", true},
                      {"Message", "Réparation DISM et SFC terminée. Un redémarrage peut être nécessaire."}}));
    // After its heading line each tool's section holds its standard output, CRLF, its error
    // output, CRLF. DISM wrote nothing to the error stream, so its own line end is followed by two
    // empty lines; SFC's "attention" stands between its two separators.
    EXPECT_EQ(Log(), Heading("Repair") + "=== DISM réparation /Online /Cleanup-Image /RestoreHealth ===\r\n"
                                         "Outil DISM\r\nOpération réussie.\r\n\r\n\r\n"
                                         "=== SFC réparation /scannow ===\r\n"
                                         "Analyse terminée.\r\n\r\nattention\r\n\r\n");
    EXPECT_EQ(Calls(L"dism"), 1u);
    EXPECT_EQ(Calls(L"sfc"), 1u);
}

TEST_F(RepairWorker, ADismFailureStopsBeforeSfc) {
    parameters.action = core::Mode::Analyze;
    Scenario(L"dism", {{"exit", 87}, {"stdout", "Erreur : 87\r\n"}});
    // 87 is not an accepted code, so the run ends there. DISM's output is still logged, which
    // leaves the user something to go by, and the result is a failure rather than a cancellation.
    EXPECT_EQ(Run(), 1);
    const core::Record result = Result();
    EXPECT_EQ(result["Message"], "DISM analyse a retourné le code 87");
    EXPECT_EQ(result["Cancelled"], false);
    EXPECT_EQ(result["Action"], "Analyze");
    EXPECT_EQ(Log(), Heading("Analyze") + "=== DISM analyse /Online /Cleanup-Image /ScanHealth ===\r\n"
                                          "Erreur : 87\r\n\r\n\r\n");
    EXPECT_EQ(Calls(L"sfc"), 0u);
}

TEST_F(RepairWorker, OutputFillingBothPipesDoesNotBlock) {
    // 20 MB on each stream, taking turns: a reader that drains one pipe first never ends.
    const std::string block(65535, 'o');
    // Each write is 65535 characters and a line end, 65536 bytes; repeated 320 times that makes
    // 20971520 bytes on each stream.
    Scenario(L"dism", {{"stdout", block + "\n"}, {"stderr", block + "\n"}, {"repeat", 320}});
    Scenario(L"sfc", {{"encoding", "utf16le"}, {"stdout", "Vérification terminée à 100 %.\r\n"}});
    parameters.action = core::Mode::Analyze;
    EXPECT_EQ(Run(), 0);
    const std::string log = Log();
    // The two streams alone come to exactly 40 MiB, and the headings and separators take the log
    // above it. Losing any sizeable part of either stream would bring it below.
    EXPECT_GT(log.size(), 40u * 1024 * 1024);
    // The system file checker's UTF-16 lands as readable text.
    EXPECT_TRUE(
        log.ends_with("=== SFC vérification /verifyonly ===\r\nVérification terminée à 100 %.\r\n\r\n\r\n"))
        << log.substr(log.size() - 200);
}

TEST_F(RepairWorker, AStopDuringSfcEndsOnlySfc) {
    Scenario(L"dism", {{"stdout", "DISM terminé.\r\n"}});
    // Ten minutes of delay keep SFC running when the stop arrives. If the worker waited for it to
    // finish, the test would last that long and the text would turn up in the log.
    Scenario(L"sfc", {{"stdout", "jamais écrit"}, {"delay_ms", 600000}});
    // Ends the other thread's loop when Run returns without ever starting SFC; otherwise join
    // would wait forever. It is atomic because both threads use it.
    std::atomic<bool> done = false;
    std::thread stopper([&] {
        // The stop file is written only once SFC has logged its call, so DISM has already finished
        // and the stop falls during the second tool.
        while (!done && Calls(L"sfc") == 0)
            ::Sleep(50);
        core::WriteStopFile(parameters.stopPath);
    });
    const int code = Run();
    done = true;
    // Joined before any check, since destroying a thread that is still joinable ends the whole
    // program.
    stopper.join();
    EXPECT_EQ(code, 1);
    const core::Record result = Result();
    EXPECT_EQ(result["Cancelled"], true);
    EXPECT_EQ(result["Message"],
              "Réparation interrompue à la demande. Vérifie le journal et redémarre si nécessaire.");
    // DISM's section is complete, while SFC's has its heading only: neither output nor separators
    // follow for a tool that was ended.
    EXPECT_EQ(Log(), Heading("Repair") + "=== DISM réparation /Online /Cleanup-Image /RestoreHealth ===\r\n"
                                         "DISM terminé.\r\n\r\n\r\n=== SFC réparation /scannow ===\r\n");
    EXPECT_TRUE(core::PathExists(parameters.stopPath)) << "the window removes the stop file";
    // The checker was ended, not left running behind the worker.
    const std::string calls = ReadCallLog(folder / L"sfc.calls.jsonl");
    const DWORD pid = core::Record::parse(calls.substr(0, calls.find('\n'))).value("pid", DWORD{0});
    // A process that can no longer be opened has already gone, which counts as ended. If it can be
    // opened, it gets five seconds to finish, because ending a process is not immediate.
    const core::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    EXPECT_TRUE(!process || ::WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0);
}

TEST_F(RepairWorker, AStopFileAtStartEndsBeforeDism) {
    core::WriteStopFile(parameters.stopPath);
    // Unlike a stop during a tool, a stop file found at the start gives Cancelled as false and
    // another message. The log already has its heading but no section.
    EXPECT_EQ(Run(), 1);
    const core::Record result = Result();
    EXPECT_EQ(result["Message"], "Opération annulée par l'utilisateur.");
    EXPECT_EQ(result["Cancelled"], false);
    EXPECT_EQ(Log(), Heading("Repair"));
    EXPECT_EQ(Calls(L"dism"), 0u);
}

TEST_F(RepairWorker, Refusals) {
    admin = false;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Result()["Message"], "Droits administrateur requis.");
    // The rights are checked before the log is begun, so only the result record tells of this
    // refusal.
    EXPECT_FALSE(core::PathExists(parameters.logPath));
    admin = true;
    // A log that cannot be written fails the run with its text, before any tool.
    parameters.logPath = folder / L"absent\\Orvane_Repair.log";
    EXPECT_EQ(Run(), 1);
    // The text is searched for the missing folder's name only, because the rest of it may vary
    // with the system.
    EXPECT_NE(Result()["Message"].get<std::string>().find("absent"), std::string::npos);
    EXPECT_EQ(Calls(L"dism"), 0u);
    // A tool that cannot start: the failure's text names it.
    parameters.logPath = folder / L"Orvane_Repair.log";
    ::DeleteFileW((folder / L"dism.exe").c_str());
    // The log path is valid again and only dism.exe is gone, so the run gets past the log and
    // fails on starting the tool.
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Result()["Message"].get<std::string>().find("dism.exe"), std::string::npos)
        << Result()["Message"];
}

} // namespace
