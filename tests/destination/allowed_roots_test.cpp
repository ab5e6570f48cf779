// The roots of the backup tree that the workers write into or install from: one list for the
// files copy worker and the driver worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "destination/folder_name.h"

namespace {

using namespace orvane::destination;

// The list starts with the three roots of D:, the current one and two older ones, and the current
// root of D: comes again at index 3 in the series of the drives. That repetition makes eight
// entries but seven distinct paths, so code that uses the list must accept a duplicate.
TEST(AllowedBackupRoots, EightEntriesSevenDistinct) {
    const auto roots = AllowedBackupRoots();
    ASSERT_EQ(roots.size(), 8u);
    EXPECT_EQ(roots[0], L"D:\\Sauvegarde Tools Orvane");
    EXPECT_EQ(roots[1], L"D:\\Sauvegardes Orvane");
    EXPECT_EQ(roots[2], L"D:\\Sauvegardes_Pilotes");
    EXPECT_EQ(roots[3], L"D:\\Sauvegarde Tools Orvane");
    EXPECT_EQ(roots[7], L"H:\\Sauvegarde Tools Orvane");
    EXPECT_EQ(std::set<std::wstring>(roots.begin(), roots.end()).size(), 7u);
    // Ties the list to the drives that a destination may use: a drive of that table whose root
    // were absent here would be offered to the user and then refused by the workers.
    for (const std::wstring_view drive : kBackupDrives)
        EXPECT_NE(std::find(roots.begin(), roots.end(), GetOrvaneDriveRoot(drive)), roots.end())
            << std::wstring(drive);
}

// The root itself counts as inside, with or without a closing separator. Parent steps are resolved
// before the comparison, so E:\Sauvegarde Tools Orvane\..\Windows is judged as E:\Windows. The
// root has to match up to a separator, which keeps Orvane2 out, and the older root names are
// accepted on D: but not on E:.
TEST(AllowedBackupRoots, TargetInsideARoot) {
    const auto roots = AllowedBackupRoots();
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"E:\\Sauvegarde Tools Orvane\\PC de Zoé", true},
        {L"E:\\Sauvegarde Tools Orvane\\PC de Zoé\\Drivers", true},
        {L"E:\\Sauvegarde Tools Orvane", true},
        {L"E:\\Sauvegarde Tools Orvane\\", true},
        {L"e:\\sauvegarde tools orvane\\pc", true},
        {L"H:\\Sauvegarde Tools Orvane\\a\\b\\c", true},
        {L"D:\\Sauvegardes Orvane\\Ancien", true},
        {L"D:\\Sauvegardes_Pilotes\\HP", true},
        {L"E:\\Sauvegarde Tools Orvane/PC", true},
        {L"E:\\Sauvegardes Orvane\\PC", false},
        {L"E:\\Sauvegarde Tools Orvane2\\PC", false},
        {L"E:\\Sauvegarde Tools Orvane\\..\\Windows", false},
        {L"C:\\Sauvegarde Tools Orvane\\PC", false},
        {L"I:\\Sauvegarde Tools Orvane\\PC", false},
        {L"C:\\Windows\\System32\\DriverStore", false},
        {L"E:\\PC", false},
        {L"E:\\", false},
        {L"relatif\\Drivers", false},
    };
    for (const auto& [target, inside] : cases)
        EXPECT_EQ(IsInsideAllowedRoot(target, roots), inside) << target;
}

// A PC folder: directly inside a root, never the root itself, above it or deeper.
TEST(AllowedBackupRoots, PcFolderOfARoot) {
    const auto roots = AllowedBackupRoots();
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"E:\\Sauvegarde Tools Orvane\\PC de Zoé", true},
        {L"e:\\sauvegarde tools orvane\\pc\\", true},
        {L"E:\\Sauvegarde Tools Orvane/PC", true},
        {L"D:\\Sauvegardes Orvane\\Ancien", true},
        {L"D:\\Sauvegardes_Pilotes\\HP", true},
        {L"E:\\Sauvegarde Tools Orvane\\PC.", true}, // the system drops the final dot
        {L"E:\\Sauvegarde Tools Orvane\\x\\..\\PC", true},
        {L"E:\\Sauvegarde Tools Orvane", false},
        {L"E:\\Sauvegarde Tools Orvane\\", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\Drivers", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\..\\..\\Windows", false},
        {L"E:\\Sauvegarde Tools Orvane2\\PC", false},
        {L"C:\\Sauvegarde Tools Orvane\\PC", false},
        {L"E:\\PC", false},
        {L"E:\\", false},
        {L"", false},
        {L"relatif", false},
    };
    // The path is resolved first, then its depth is judged: x\..\PC ends directly below the root
    // and passes, while PC\..\..\Windows ends beside the root and fails.
    for (const auto& [target, pc] : cases)
        EXPECT_EQ(IsPcFolderOfRoots(target, roots), pc) << target;
    EXPECT_EQ(AbsoluteFolder(L"E:\\Sauvegarde Tools Orvane\\x\\..\\PC.\\"),
              L"E:\\Sauvegarde Tools Orvane\\PC");
    // A drive root keeps its separator, because E: alone means the current folder of that drive on
    // Windows.
    EXPECT_EQ(AbsoluteFolder(L"E:\\"), L"E:\\");
}

TEST(AllowedBackupRoots, PathForms) {
    EXPECT_EQ(AbsoluteWithSeparator(L"C:\\a\\b\\\\"), L"C:\\a\\b\\");
    EXPECT_EQ(AbsoluteWithSeparator(L"C:\\a\\.\\b"), L"C:\\a\\b\\");
    EXPECT_TRUE(StartsWithIgnoringCase(L"C:\\USERS\\zoé\\", L"c:\\users\\ZOÉ\\"));
    // The second argument is the beginning that is looked for; a path shorter than it gives false.
    EXPECT_FALSE(StartsWithIgnoringCase(L"C:\\a", L"C:\\ab"));
}

} // namespace
