#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"
#include "core/modes.h"
#include "core/command_line.h"
#include "core/parameters.h"

namespace {

using namespace orvane::core;

WorkerRequest Parse(std::vector<std::wstring> arguments) {
    return WorkerRequest::Parse(arguments);
}

TEST(WorkerRequestParse, NoArgumentMeansGuiWithEverythingEmpty) {
    const WorkerRequest p = Parse({});
    EXPECT_EQ(p.action, Mode::GUI);
    EXPECT_TRUE(p.target.empty() && p.logPath.empty() && p.resultPath.empty() && p.selections.empty() &&
                p.progressPath.empty() && p.readyPath.empty() && p.stopPath.empty() &&
                p.passwordFile.empty());
    EXPECT_FALSE(p.overwriteExisting);
    EXPECT_FALSE(p.verifyCopy);
}

TEST(WorkerRequestParse, NamesInAnyCaseAndAnyOrderValuesVerbatim) {
    const WorkerRequest p = Parse({L"-verifycopy",
                                   L"-TARGET",
                                   L"E:\\Sauvegarde Tools Orvane\\l'atelier\\",
                                   L"-action",
                                   L"filesbackup",
                                   L"-Selections",
                                   L"",
                                   L"-logpath",
                                   L"-not-a-name",
                                   L"-ReadyPath",
                                   L"r",
                                   L"-StopPath",
                                   L"s",
                                   L"-PasswordFile",
                                   L"p",
                                   L"-ProgressPath",
                                   L"g",
                                   L"-ResultPath",
                                   L"res",
                                   L"-OVERWRITEEXISTING"});
    EXPECT_EQ(p.action, Mode::FilesBackup);
    EXPECT_EQ(p.target, L"E:\\Sauvegarde Tools Orvane\\l'atelier\\");
    EXPECT_EQ(p.selections, L"");
    EXPECT_EQ(p.logPath, L"-not-a-name") << "a value is taken as given, even when it looks like a name";
    EXPECT_EQ(p.readyPath, L"r");
    EXPECT_EQ(p.stopPath, L"s");
    EXPECT_EQ(p.passwordFile, L"p");
    EXPECT_EQ(p.progressPath, L"g");
    EXPECT_EQ(p.resultPath, L"res");
    EXPECT_TRUE(p.overwriteExisting);
    EXPECT_TRUE(p.verifyCopy);
}

TEST(WorkerRequestParse, RefusesWhatItCannotBind) {
    const struct {
        std::vector<std::wstring> arguments;
        std::wstring message;
    } cases[] = {
        {{L"-Action", L"Format"}, L"Mode inconnu : Format"},
        {{L"-Action", L""}, L"Mode inconnu : "},
        {{L"-Action"}, L"Valeur manquante pour le paramètre -Action"},
        {{L"-Target"}, L"Valeur manquante pour le paramètre -Target"},
        {{L"-Cible", L"x"}, L"Paramètre inconnu : -Cible"},
        {{L"positional"}, L"Paramètre inconnu : positional"},
        {{L"-Target", L"a", L"-target", L"b"}, L"Paramètre donné deux fois : -Target"},
        {{L"-VerifyCopy", L"-VerifyCopy"}, L"Paramètre donné deux fois : -VerifyCopy"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.arguments);
            ADD_FAILURE() << "accepted, expected: " << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

bool SameRequest(const WorkerRequest& a, const WorkerRequest& b) {
    return a.action == b.action && a.target == b.target && a.logPath == b.logPath &&
           a.resultPath == b.resultPath && a.selections == b.selections && a.progressPath == b.progressPath &&
           a.overwriteExisting == b.overwriteExisting && a.readyPath == b.readyPath &&
           a.stopPath == b.stopPath && a.passwordFile == b.passwordFile && a.verifyCopy == b.verifyCopy;
}

TEST(WorkerRequestToArguments, EveryWorkerTextParameterEvenWhenEmpty) {
    WorkerRequest request;
    request.action = Mode::FilesBackup;
    request.target = L"E:\\Sauvegarde Tools Orvane\\PC";
    EXPECT_EQ(JoinArguments(request.ToArguments()),
              L"-Action FilesBackup -Target \"E:\\Sauvegarde Tools Orvane\\PC\" -LogPath \"\" "
              L"-ResultPath \"\" -Selections \"\" -ProgressPath \"\" -StopPath \"\" "
              L"-PasswordFile \"\"");
    request.overwriteExisting = true;
    request.verifyCopy = true;
    EXPECT_TRUE(JoinArguments(request.ToArguments()).ends_with(L" -OverwriteExisting -VerifyCopy"));

    WorkerRequest window;
    window.readyPath = L"C:\\Run\\gui-visible.txt";
    EXPECT_EQ(window.ToArguments(), (std::vector<std::wstring>{L"-ReadyPath", L"C:\\Run\\gui-visible.txt"}));
    EXPECT_TRUE(WorkerRequest{}.ToArguments().empty()) << "the window without a ready file takes no argument";
}

// What the starting side writes, the started side reads back, through a real command line.
TEST(WorkerRequestToArguments, ParseReadsBackWhatWasWritten) {
    std::vector<WorkerRequest> requests(5);
    requests[0].action = Mode::FilesRestore;
    requests[0].target = L"E:\\Sauvegarde Tools Orvane\\PC de Zoé — été\\";
    requests[0].logPath = L"C:\\a b\\l'atelier.log";
    requests[0].resultPath = L"C:\\T\\Orvane_Result_x.json";
    requests[0].selections = L"Bureau,Imprimantes";
    requests[0].progressPath = L"\"entre guillemets\"";
    requests[0].stopPath = L"trailing\\\\";
    requests[0].passwordFile = L"  espaces  ";
    requests[0].overwriteExisting = true;
    requests[1].action = Mode::FilesBackup;
    requests[1].verifyCopy = true;
    requests[1].selections = L"tab\there";
    requests[2].action = Mode::SystemStatus;
    requests[2].resultPath = L"C:\\Users\\Zoé\\AppData\\Local\\Temp\\Orvane_Status_1.json";
    requests[3].readyPath = L"C:\\Run folder\\gui-visible.txt";
    // requests[4]: the window with nothing at all
    for (const WorkerRequest& sent : requests) {
        const std::vector<std::wstring> split =
            SplitCommandLine(JoinCommandLine(L"C:\\Run\\OrvaneToolbox.exe", sent.ToArguments()));
        ASSERT_FALSE(split.empty());
        const WorkerRequest read = WorkerRequest::Parse(std::span(split).subspan(1));
        EXPECT_TRUE(SameRequest(read, sent)) << JoinArguments(sent.ToArguments());
    }
}

TEST(Modes, EveryModeValueInAnyCase) {
    EXPECT_EQ(AllModes().size(), 20u) << "GUI and nineteen worker modes";
    for (const auto& info : AllModes()) {
        std::wstring lower(info.name), upper(info.name);
        for (auto& c : lower)
            c = towlower(c);
        for (auto& c : upper)
            c = towupper(c);
        EXPECT_EQ(ParseMode(lower), info.mode);
        EXPECT_EQ(ParseMode(upper), info.mode);
        EXPECT_EQ(ModeName(info.mode), info.name);
    }
    EXPECT_FALSE(ParseMode(L"Files Backup"));
    EXPECT_FALSE(ParseMode(L"FilesBackupX"));
}

TEST(Modes, ElevationRule) {
    const struct {
        Mode mode;
        const wchar_t* selections;
        bool elevated;
    } cases[] = {
        {Mode::FilesBackup, L"Imprimantes", true},
        {Mode::FilesBackup, L"Imprimantes,Documents", true},
        {Mode::FilesBackup, L"Documents,Imprimantes", true},
        {Mode::FilesRestore, L"Bureau,imprimantes,Musique", true},
        {Mode::FilesRestore, L"Bureau,IMPRIMANTES", true},
        {Mode::FilesBackup, L"Documents,Images", false},
        {Mode::FilesBackup, L"", false},
        {Mode::FilesBackup, L"MesImprimantes", false},
        {Mode::FilesBackup, L"Imprimantes2,Documents", false},
        {Mode::FilesBackup, L"Documents,ImprimantesX", false},
        {Mode::FilesBackup, L"Documents, Imprimantes", false},
        {Mode::Backup, L"", true},
        {Mode::WiFiRestore, L"", true},
        {Mode::BitLockerStatus, L"", true},
        {Mode::BrowserBackup, L"Imprimantes", false},
        {Mode::NetworkTest, L"", false},
        {Mode::SystemStatus, L"", false},
        {Mode::GUI, L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsElevation(c.mode, c.selections), c.elevated)
            << std::wstring(ModeName(c.mode)) << L" / " << c.selections;
}

} // namespace
