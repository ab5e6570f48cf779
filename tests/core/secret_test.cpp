/*
 * Exercises a password kept in a file: WriteOrvaneSecret stores it and ReadOrvaneSecret hands it
 * back in a SecretText, whose content, length and ending must match. SecretText is also tested
 * alone as a move-only owner that still reads as an empty text once its content has moved away.
 * The failure tests tell an absent file, which has one fixed message, from a damaged one, which
 * must report something else.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

#include "core/error.h"
#include "core/files.h"
#include "core/secret.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::ScratchFolder;

TEST(Secret, RoundTripAndTheFileHoldsNoClearText) {
    ScratchFolder folder(L"secret");
    const std::wstring path = folder / L"Orvane_WiFiKey_x.dat";
    const std::wstring passwords[] = {
        L"Mot de passe très sûr : l'été 2026 ✓",
        L"", // an open network's empty key
        L"😀 emoji, 日本語 and a lone \x00e9",
        std::wstring(1000, L'x') + L"ü", // longer than any buffer a guess would size
    };
    for (const std::wstring& password : passwords) {
        // The path is reused, so each write must fully replace the last; the empty text right
        // after a longer one would expose leftovers.
        WriteOrvaneSecret(path, password);
        const SecretText read = ReadOrvaneSecret(path);
        EXPECT_EQ(read.view(), password);
        EXPECT_EQ(read.size(), password.size());
        EXPECT_EQ(std::wstring(read.c_str()), password) << "the text ends with a null character";
    }
    WriteOrvaneSecret(path, passwords[0]);
    const std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(bytes.find("passe"), std::string::npos) << "the password is stored in the clear";
}

TEST(Secret, TheOwnerMovesAndCannotBeCopied) {
    static_assert(!std::is_copy_constructible_v<SecretText> && !std::is_copy_assignable_v<SecretText>);
    SecretText first(3);
    first.data()[0] = L'a';
    first.data()[1] = L'b';
    first.data()[2] = L'c';
    EXPECT_EQ(first.view(), L"abc");

    SecretText second(std::move(first));
    EXPECT_EQ(second.view(), L"abc");
    EXPECT_TRUE(first.empty()); // NOLINT(bugprone-use-after-move): the moved-from owner holds nothing
    // A moved-from owner must still give a valid pointer to an empty string: a null pointer would
    // fail this comparison.
    EXPECT_STREQ(first.c_str(), L"");

    // The target already holds text, so the move assignment has to replace content, not just fill
    // an empty owner.
    SecretText third(1);
    third.data()[0] = L'z';
    third = std::move(second);
    EXPECT_EQ(third.view(), L"abc");
    EXPECT_TRUE(second.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(SecretText().empty());
    EXPECT_STREQ(SecretText().c_str(), L"");
}

TEST(Secret, MissingPasswordFile) {
    ScratchFolder folder(L"secret-missing");
    for (const std::wstring& path : {std::wstring(), folder / L"absent.dat"}) {
        try {
            ReadOrvaneSecret(path);
            // FAIL returns from the test instead of throwing, so the handler below cannot swallow
            // it.
            FAIL();
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), L"Mot de passe absent.");
        }
    }
}

TEST(Secret, ACorruptedFileGivesThePlatformsMessage) {
    ScratchFolder folder(L"secret-corrupt");
    const std::wstring path = folder / L"corrupt.dat";
    WriteOrvaneSecret(path, L"secret");
    std::string bytes = ReadWholeFile(path);
    bytes[bytes.size() / 2] ^= 0x5A;
    bytes.resize(bytes.size() - 3);
    WriteWholeFile(path, bytes);
    try {
        ReadOrvaneSecret(path);
        FAIL() << "a corrupted file was unprotected";
    } catch (const Error& error) {
        EXPECT_NE(error.message(), L"Mot de passe absent.");
        EXPECT_FALSE(error.message().empty());
    }
}

} // namespace
