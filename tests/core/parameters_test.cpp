#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"
#include "core/modes.h"
#include "core/parameters.h"

namespace {

using namespace orvane::core;

Parameters Parse(std::vector<std::wstring> arguments) {
    return ParseParameters(arguments);
}

TEST(ParseParameters, NoArgumentMeansGuiWithEverythingEmpty) {
    const Parameters p = Parse({});
    EXPECT_EQ(p.action, Mode::GUI);
    EXPECT_TRUE(p.target.empty() && p.logPath.empty() && p.resultPath.empty() && p.selections.empty() &&
                p.progressPath.empty() && p.readyPath.empty() && p.stopPath.empty() &&
                p.passwordFile.empty());
    EXPECT_FALSE(p.overwriteExisting);
    EXPECT_FALSE(p.verifyCopy);
}

TEST(ParseParameters, NamesInAnyCaseAndAnyOrderValuesVerbatim) {
    const Parameters p = Parse({L"-verifycopy",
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

TEST(ParseParameters, RefusesWhatItCannotBind) {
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
