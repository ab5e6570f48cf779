/*
 * Checks the rules for naming and placing backup folders: which names are accepted, which drives
 * can hold backups, and in what order possible roots are listed. The tests share no state and pass
 * plain strings, so they need no real drive or folder.
 */
#include <gtest/gtest.h>

#include "destination/folder_name.h"

namespace {

using namespace orvane::destination;

// A device name is judged on the part before the first dot, whatever its case: "Aux.tar.gz" is
// refused as AUX, while "mon.CON" passes because that part is "mon".
TEST(FolderName, Rule) {
    const struct {
        std::wstring name;
        bool allowed;
    } cases[] = {
        {L"HP 1", true},
        {L"PC de l'atelier — été", true},
        {std::wstring(90, L'a'), true},
        {std::wstring(91, L'a'), false},
        {std::wstring(89, L'a') + L"\U0001F600", false}, // 91 UTF-16 code units
        {L"", false},
        {L"   ", false},
        {L"\t", false},
        {L"nom.", false},
        {L"nom ", false},
        {L"  nom", true}, // leading spaces are the dialogs' to trim
        {L"CON", false},
        {L"con", false},
        {L"CON.txt", false},
        {L"nul.", false},
        {L"Aux.tar.gz", false},
        {L"COM1", false},
        {L"lpt9.log", false},
        {L"COM10", true},
        {L"COM0", true},
        {L"NUL1", true},
        {L"CONSOLE", true},
        {L"LPT", true},
        {L"mon.CON", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestOrvaneFolderName(c.name), c.allowed) << c.name;
    // The character sits between two letters, so a refusal can't come from the rules on empty
    // names or endings.
    for (const wchar_t bad : std::wstring(L"\\/:*?\"<>|"))
        EXPECT_FALSE(TestOrvaneFolderName(std::wstring(L"a") + bad + L"b")) << std::wstring(1, bad);
}

TEST(BackupDrives, OnlyDToH) {
    for (const wchar_t* drive : {L"D:", L"e:", L"F:", L"g:", L"H:"})
        EXPECT_TRUE(IsBackupDrive(drive)) << drive;
    for (const wchar_t* drive : {L"C:", L"I:", L"Z:", L"D", L"DD:", L""})
        EXPECT_FALSE(IsBackupDrive(drive)) << drive;
    EXPECT_EQ(GetOrvaneDriveRoot(L"E:"), L"E:\\Sauvegarde Tools Orvane");
}

TEST(BackupRoots, SearchOrderWithRepeatsDropped) {
    EXPECT_EQ(BackupRootCandidates(L"F:\\Sauvegarde Tools Orvane"),
              (std::vector<std::wstring>{L"F:\\Sauvegarde Tools Orvane", L"D:\\Sauvegardes Orvane",
                                         L"D:\\Sauvegardes_Pilotes", L"D:\\Sauvegarde Tools Orvane",
                                         L"E:\\Sauvegarde Tools Orvane", L"G:\\Sauvegarde Tools Orvane",
                                         L"H:\\Sauvegarde Tools Orvane"}));
    // The start differs from the D: root in case alone, yet that root is dropped as a repeat. The
    // eight candidates become seven, and index 3 holds E: instead of D:.
    const auto fromStart = BackupRootCandidates(L"d:\\sauvegarde tools orvane");
    EXPECT_EQ(fromStart.size(), 7u) << "the start value appears once, in the first place";
    EXPECT_EQ(fromStart[0], L"d:\\sauvegarde tools orvane");
    EXPECT_EQ(fromStart[3], L"E:\\Sauvegarde Tools Orvane");
}

} // namespace
