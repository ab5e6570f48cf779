// The password file's owner: the file goes with it on every path, and a share of it given to
// a job keeps it only as long as some holder does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "../core/kept_access_lists.h"
#include "../core/scratch.h"
#include "core/access_list.h"
#include "core/files.h"
#include "core/secret.h"
#include "core/unique_handle.h"
#include "ui/host.h"
#include "core/password_file.h"

namespace {

using orvane::core::JoinPath;
using orvane::core::PasswordFile;
using orvane::core::PathExists;
using orvane::core::UniqueHandle;
using orvane::ui::JobStart;

UniqueHandle Open(const std::wstring& path, DWORD access, DWORD share) {
    return UniqueHandle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

FILETIME FileTimeIn(LONGLONG seconds) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{{now.dwLowDateTime, now.dwHighDateTime}};
    value.QuadPart += static_cast<ULONGLONG>(seconds * 10'000'000);
    return {value.LowPart, value.HighPart};
}

TEST(PasswordFile, WrittenProtectedAndGoneWithItsOwner) {
    std::wstring path;
    {
        const PasswordFile file = PasswordFile::Write(L"Orvane_Key", L"Été à Zürich 2024");
        path = file.path();
        ASSERT_TRUE(file);
        EXPECT_TRUE(PathExists(path));
        EXPECT_NE(path.find(L"Orvane_Key_"), std::wstring::npos);
        EXPECT_EQ(path.substr(path.size() - 4), L".dat");
        EXPECT_EQ(orvane::core::ReadOrvaneSecret(path).view(), L"Été à Zürich 2024");
    }
    EXPECT_FALSE(PathExists(path));
}

TEST(PasswordFile, MovedOwnersDeleteOnceAndReplacedOnesAtOnce) {
    PasswordFile first = PasswordFile::Write(L"Orvane_Key", L"premier mot");
    const std::wstring firstPath = first.path();
    PasswordFile moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.path(), firstPath);
    { PasswordFile emptied = std::move(first); } // an empty owner deletes nothing
    EXPECT_TRUE(PathExists(firstPath));

    PasswordFile second = PasswordFile::Write(L"Orvane_Key", L"second mot");
    const std::wstring secondPath = second.path();
    moved = std::move(second); // the first file goes now, the second is held
    EXPECT_FALSE(PathExists(firstPath));
    EXPECT_TRUE(PathExists(secondPath));
    moved = PasswordFile();
    EXPECT_FALSE(PathExists(secondPath));
}

// A sequence and the job it starts share the file: it stays until both have let it go,
// whichever goes first (a refused start, an ended job, an ended sequence).
TEST(PasswordFile, SharedByASequenceAndItsJob) {
    auto sequenceShare =
        std::make_shared<const PasswordFile>(PasswordFile::Write(L"Orvane_Key", L"partagé 1234"));
    const std::wstring path = sequenceShare->path();
    {
        JobStart start;
        start.passwordFile = sequenceShare;
        const JobStart runnerCopy = start; // the job's share
        sequenceShare.reset();
        EXPECT_TRUE(PathExists(path));
    }
    EXPECT_FALSE(PathExists(path));
}

// The file's list names the user alone, with nothing inherited from %TEMP%; while its owner
// lives, the worker's kind of open (reading, every sharing) works and a deletion by anyone
// else fails with a sharing violation.
TEST(PasswordFile, ForTheUserAloneAndHeldByItsOwner) {
    const PasswordFile file = PasswordFile::Write(orvane::core::kWifiDialogKeyPrefix, L"clé privée 2024");
    {
        const UniqueHandle read = Open(file.path(), GENERIC_READ | READ_CONTROL,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(read);
        if (orvane::test::KeepsAccessLists(orvane::core::TempFolder())) {
            EXPECT_EQ(orvane::core::AccessListText(read.get()),
                      orvane::core::PasswordFileAccessList(orvane::core::CurrentUserSid()));
        }
        EXPECT_EQ(orvane::core::PasswordFileAccessList(L"S-1-5-21-1-2-3-1001"),
                  L"D:P(A;;FA;;;S-1-5-21-1-2-3-1001)");
    }
    EXPECT_FALSE(::DeleteFileW(file.path().c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(PathExists(file.path()));
}

TEST(PasswordFile, Names) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Orvane_Key_0123456789abcdef0123456789abcdef.dat", true},
        {L"Orvane_WiFiKey_0123456789abcdef0123456789abcdef.dat", true},
        {L"Orvane_Key_0123456789ABCDEF0123456789abcdef.dat", false},
        {L"Orvane_Key_0123456789abcdef0123456789abcde.dat", false},
        {L"Orvane_Key_0123456789abcdef0123456789abcdef0.dat", false},
        {L"Orvane_Key_0123456789abcdef0123456789abcdef.dat.txt", false},
        {L"Orvane_Key-0123456789abcdef0123456789abcdef.dat", false},
        {L"Orvane_Result_0123456789abcdef0123456789abcdef.dat", false},
        {L"orvane_key_0123456789abcdef0123456789abcdef.dat", false},
        {L"Orvane_WiFi_0123456789abcdef0123456789abcdef", false},
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(orvane::core::IsPasswordFileName(name), matches) << orvane::core::WideToUtf8(name);
}

// What the start of a window removes from the temporary folder: only password files that are
// older than the window, plain files of one link, and held by no living window.
TEST(PasswordFile, LeftoversOfEndedWindowsGoAtTheNextStart) {
    orvane::test::ScratchFolder temp(L"password_leftovers");
    const std::wstring hex = L"0123456789abcdef0123456789abcdef";
    const std::wstring leftKey = temp / (L"Orvane_Key_" + hex + L".dat"),
                       leftWifi = temp / (L"Orvane_WiFiKey_" + hex + L".dat"),
                       held = temp / (L"Orvane_Key_" + std::wstring(32, L'a') + L".dat"),
                       linked = temp / (L"Orvane_Key_" + std::wstring(32, L'b') + L".dat"),
                       folder = temp / (L"Orvane_Key_" + std::wstring(32, L'c') + L".dat"),
                       other = temp / (L"Orvane_Result_" + hex + L".json"),
                       upper = temp / (L"Orvane_Key_" + std::wstring(32, L'D') + L".dat");
    for (const auto& path : {leftKey, leftWifi, held, linked, other, upper})
        orvane::core::WriteWholeFile(path, "protégé");
    ASSERT_TRUE(::CreateHardLinkW((temp / L"ailleurs.bin").c_str(), linked.c_str(), nullptr));
    orvane::core::CreateDirectories(folder);
    // Another window's file: held open the way its owner holds it.
    const UniqueHandle holder = Open(held, GENERIC_WRITE | DELETE, FILE_SHARE_READ);
    ASSERT_TRUE(holder);

    // A window that started before the files were made leaves them all.
    orvane::core::RemoveLeftoverPasswordFiles(temp.path(), FileTimeIn(-3600));
    for (const auto& path : {leftKey, leftWifi, held, linked, folder, other, upper})
        EXPECT_TRUE(PathExists(path)) << orvane::core::WideToUtf8(path);

    orvane::core::RemoveLeftoverPasswordFiles(temp.path(), FileTimeIn(3600));
    EXPECT_FALSE(PathExists(leftKey));
    EXPECT_FALSE(PathExists(leftWifi));
    for (const auto& path : {held, linked, folder, other, upper})
        EXPECT_TRUE(PathExists(path)) << orvane::core::WideToUtf8(path);
    EXPECT_EQ(orvane::core::ReadWholeFile(temp / L"ailleurs.bin"), "protégé");
}

// Two windows at once: the start of the second leaves the first one's live file.
TEST(PasswordFile, AStartingWindowLeavesTheFileOfALivingOne) {
    const PasswordFile file = PasswordFile::Write(orvane::core::kSequenceKeyPrefix, L"fenêtre vivante");
    orvane::core::RemoveLeftoverPasswordFiles(orvane::core::TempFolder(), FileTimeIn(3600));
    ASSERT_TRUE(PathExists(file.path()));
    EXPECT_EQ(orvane::core::ReadOrvaneSecret(file.path()).view(), L"fenêtre vivante");
}

} // namespace
