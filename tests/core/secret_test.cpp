#include <gtest/gtest.h>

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
    const std::wstring password = L"Mot de passe très sûr : l'été 2026 ✓";
    WriteOrvaneSecret(path, password);
    EXPECT_EQ(ReadOrvaneSecret(path), password);
    const std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(bytes.find("passe"), std::string::npos) << "the password is stored in the clear";
}

TEST(Secret, MissingPasswordFile) {
    ScratchFolder folder(L"secret-missing");
    for (const std::wstring& path : {std::wstring(), folder / L"absent.dat"}) {
        try {
            ReadOrvaneSecret(path);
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
