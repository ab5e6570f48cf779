// The password file's owner: the file goes with it on every path, and a share of it given to
// a job keeps it only as long as some holder does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/files.h"
#include "core/secret.h"
#include "ui/host.h"
#include "ui/password_file.h"

namespace {

using orvane::core::PathExists;
using orvane::ui::JobStart;
using orvane::ui::PasswordFile;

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

} // namespace
