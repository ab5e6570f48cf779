// The places of an elevated worker's user: read from that user's environment and shell through
// the user's token, never from the worker's own environment.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/files.h"
#include "core/text.h"
#include "core/user_places.h"
#include "core/write_target.h"
#include "scratch.h"
#include "tokens.h"

namespace {

using namespace orvane::core;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

// An environment block: each entry ended by '\0', then a closing '\0'.
std::wstring Block(std::initializer_list<const wchar_t*> entries) {
    std::wstring block;
    for (const wchar_t* entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

TEST(UserPlaces, TheTemporaryFolderAnEnvironmentNames) {
    const struct {
        const char* what;
        std::wstring block;
        const wchar_t* temp;
    } cases[] = {
        {"TMP first", Block({L"TEMP=C:\\t1", L"TMP=C:\\t2"}), L"C:\\t2"},
        {"then TEMP", Block({L"=C:=C:\\x", L"temp=C:\\Users\\a\\Temp\\"}), L"C:\\Users\\a\\Temp"},
        {"then the profile", Block({L"USERPROFILE=C:\\Users\\a", L"PATH=C:\\x"}), L"C:\\Users\\a"},
        {"a drive root keeps its separator", Block({L"TMP=D:\\"}), L"D:\\"},
        {"an empty value is none", Block({L"TMP=", L"TEMP=C:\\t"}), L"C:\\t"},
        {"a longer name is another", Block({L"TMPDIR=C:\\x"}), L""},
        {"nothing", Block({}), L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TempFolderOfEnvironment(c.block.c_str()), c.temp) << c.what;
    const std::wstring block = Block({L"=D:=D:\\", L"Path=C:\\w"});
    EXPECT_EQ(EnvironmentBlockValue(block.c_str(), L"PATH"), L"C:\\w");
    EXPECT_EQ(EnvironmentBlockValue(block.c_str(), L"D:"), L"") << "a drive's current folder is no variable";
    EXPECT_EQ(EnvironmentBlockValue(nullptr, L"TMP"), L"");
}

// A program of the user may set the worker's TEMP (HKCU\Environment, inherited through the
// elevation): the user's temporary folder comes from the user's profile instead; a worker that
// keeps its own rights has its own.
TEST(UserPlaces, TheUsersTemporaryFolderComesThroughTheToken) {
    ScratchFolder scratch(L"user-temp");
    const ScopedVariable tmp(L"TMP", scratch.path()), temp(L"TEMP", scratch.path());
    EXPECT_EQ(UserTempFolder(nullptr), scratch.path());

    const UniqueHandle token = orvane::test::TokenWithoutAdministrators();
    const std::wstring users = UserTempFolder(token.get());
    EXPECT_FALSE(users.empty());
    EXPECT_FALSE(SameFinalPath(users, scratch.path())) << WideToUtf8(users);
    EXPECT_FALSE(UserDesktopFolder(token.get()).empty());
}

} // namespace
