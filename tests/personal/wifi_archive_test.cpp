// The encrypted Wi-Fi archive through the system's CNG: the key derivation against published
// vectors, both entry pairs against each other, and every refusal. An independent reader and
// writer in Python checks the format itself (wifi_archive_check.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/scratch.h"
#include "error_text.h"
#include "core/error.h"
#include "core/files.h"
#include "personal/wifi_archive.h"

namespace orvane::personal {
namespace {

// Two lower-case digits per byte, high half first: 0xc5 gives 12 and 5, hence "c5".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // The unsigned type is needed where char is signed: a byte from 0x80 up would otherwise shift
    // to a negative index into kDigits.
    for (const unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

using test::MessageOf;

// RFC 7914 section 11 and the RFC 6070 inputs with HMAC-SHA-256.
TEST(WifiArchive, Pbkdf2Sha256GivesThePublishedVectors) {
    struct Case {
        // Strings with their own length, not C strings, because one case has a zero byte inside
        // both password and salt.
        std::string password, salt;
        uint32_t iterations;
        size_t length;
        const char* expected;
    };
    // SHA-256 yields 32 bytes a block, so the lengths reach different paths: 16 cuts the first
    // block short, 40 needs a second block and keeps 8 bytes of it, and 64 takes two whole blocks.
    // The explicit lengths 9 and 5 keep the text after the embedded zero byte.
    const Case cases[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "89b69d0516f829893c696226650a8687"},
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c7"
         "1b8"
         "45b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a2"
         "72b"
         "debba1d078478f62b397f33c8d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).view()), c.expected)
            << c.password << " / " << c.iterations;
}

// Googletest builds a new fixture object for each test, so each one gets its own scratch member.
class WifiArchiveFiles : public ::testing::Test {
protected:
    test::ScratchFolder scratch{L"wifi_archive"};
    std::wstring Path(const wchar_t* name) { return core::JoinPath(scratch.path(), name); }
};

// Crossing the pairs, file to memory and then memory to file, proves that both use one format.
// Reading back with the same pair could hide a mistake shared by its two halves.
TEST_F(WifiArchiveFiles, EachPairReadsWhatTheOtherWrote) {
    const std::wstring password = L"Clé-été àçœ ünï 8";
    // The last two bytes are given with their length, because a plain literal would end at the
    // zero byte. They check that the content is handled as binary, not as text.
    const std::string plain = "PK\x03\x04 profils\r\n" + std::string(1000, 'x') + std::string("\0\xff", 2);
    core::WriteWholeFile(Path(L"plain.zip"), plain);

    ProtectOrvaneFile(Path(L"plain.zip"), Path(L"a.orvwifi"), password);
    // The fixed part is 8 bytes of magic, 16 of salt, 16 of IV and 32 of tag, 72 in all. Padding
    // adds 1 to 16 bytes: the 1016 bytes of plaintext become 64 blocks, 1024 bytes, and the
    // archive 1096.
    EXPECT_EQ(core::ReadWholeFile(Path(L"a.orvwifi")).size(), 72 + (plain.size() / 16 + 1) * 16);
    EXPECT_EQ(UnprotectOrvaneWifiMemory(Path(L"a.orvwifi"), password).view(), plain);

    core::WriteWholeFile(Path(L"b.orvwifi"), ProtectOrvaneWifiMemory(plain, password));
    UnprotectOrvaneFile(Path(L"b.orvwifi"), Path(L"b.zip"), password);
    EXPECT_EQ(core::ReadWholeFile(Path(L"b.zip")), plain);

    // Same plaintext, same password: different salt, IV, ciphertext and tag, same length.
    const std::string a = core::ReadWholeFile(Path(L"a.orvwifi"));
    const std::string b = core::ReadWholeFile(Path(L"b.orvwifi"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.substr(0, 8), "ORVWIFI1");
    // Offsets follow the layout: salt at 8 to 23, IV at 24 to 39, tag in the last 32 bytes.
    EXPECT_NE(a.substr(8, 16), b.substr(8, 16));
    EXPECT_NE(a.substr(24, 16), b.substr(24, 16));
    EXPECT_NE(a.substr(a.size() - 32), b.substr(b.size() - 32));
}

// Even an empty plaintext gets a full block of padding, so the smallest archive is 72 + 16 bytes.
// Opening it must give back nothing, not the padding.
TEST_F(WifiArchiveFiles, EmptyPlaintextGivesEightyEightBytes) {
    const std::string archive = ProtectOrvaneWifiMemory("", L"motdepasse");
    EXPECT_EQ(archive.size(), 88u);
    EXPECT_TRUE(OpenWifiArchive(archive, L"motdepasse", kWifiMemoryTexts).empty());
}

TEST_F(WifiArchiveFiles, RefusalsCarryTheirPairsMessageAndWriteNothing) {
    const std::wstring password = L"motdepasse";
    const std::string good = ProtectOrvaneWifiMemory("contenu", password);
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring secret;
        // True when the bytes pass for an archive, with the right magic and more than 72 bytes. It
        // selects the expected message: past that point a failure reads as a wrong password.
        bool recognised;
    };
    // The limit lies between 72 and 73 bytes: 72 leaves no room for ciphertext. Damage to the tag
    // or the length gives the same message as a wrong password, since both end in a refusal after
    // recognition.
    const Case cases[] = {
        {"wrong password", good, L"motdepassE", true},
        {"72 bytes with the magic", "ORVWIFI1" + std::string(64, '\0'), password, false},
        {"73 bytes with the magic", "ORVWIFI1" + std::string(65, '\0'), password, true},
        {"other magic", "ORVWIFI2" + good.substr(8), password, false},
        {"empty file", "", password, false},
        {"truncated tag", good.substr(0, good.size() - 1), password, true},
        {"appended byte", good + "x", password, true},
    };
    for (const auto& c : cases) {
        core::WriteWholeFile(Path(L"in.orvwifi"), c.bytes);
        const std::wstring plainPath = Path(L"out.zip");
        EXPECT_EQ(MessageOf([&] { UnprotectOrvaneFile(Path(L"in.orvwifi"), plainPath, c.secret); }),
                  c.recognised ? kWifiFileTexts.wrongPassword : kWifiFileTexts.notRecognised)
            << c.what;
        // The output path is the same in each round, so a file left by one case would also fail
        // the later ones.
        EXPECT_FALSE(core::PathExists(plainPath)) << c.what;
        EXPECT_EQ(MessageOf([&] { UnprotectOrvaneWifiMemory(Path(L"in.orvwifi"), c.secret); }),
                  c.recognised ? kWifiMemoryTexts.wrongPassword : kWifiMemoryTexts.notRecognised)
            << c.what;
    }
    // A plaintext already there stays as it was.
    core::WriteWholeFile(Path(L"in.orvwifi"), good);
    core::WriteWholeFile(Path(L"kept.zip"), "before");
    // The archive was just rewritten from the good bytes, because the loop left the one with a
    // byte appended. The password is thus the sole cause of this refusal.
    EXPECT_EQ(MessageOf([&] { UnprotectOrvaneFile(Path(L"in.orvwifi"), Path(L"kept.zip"), L"autre mot"); }),
              kWifiFileTexts.wrongPassword);
    EXPECT_EQ(core::ReadWholeFile(Path(L"kept.zip")), "before");
}

// A byte of an archive changed: the tag check refuses it (the magic's bytes are refused
// earlier, as not an archive), and no plaintext is written. Each try costs one key derivation
// (over a second under the test platform), so by default one byte at each end of every field
// is changed; ORVANE_SLOW_TESTS=1 changes every byte in turn.
TEST_F(WifiArchiveFiles, ChangedBytesAreRefused) {
    const std::wstring password = L"été-2024!";
    const std::string good = ProtectOrvaneWifiMemory("", password);
    ASSERT_EQ(good.size(), 88u);
    // First and last byte of each field: magic 0 to 7, salt 8 to 23, IV 24 to 39, the single
    // ciphertext block 40 to 55, tag 56 to 87. These bounds hold only for the 88 bytes asserted
    // above.
    std::vector<size_t> positions = {0, 7, 8, 23, 24, 39, 40, 55, 56, 87};
    if (core::EnvironmentVariable(L"ORVANE_SLOW_TESTS") == L"1") {
        positions.clear();
        for (size_t i = 0; i < good.size(); ++i)
            positions.push_back(i);
    }
    const std::wstring archive = Path(L"flip.orvwifi"), plain = Path(L"flip.zip");
    for (const size_t i : positions) {
        // Each round starts from the good bytes, so exactly one byte differs.
        std::string changed = good;
        // Odd positions flip the lowest bit and even ones the highest. XOR with a non-zero mask
        // cannot leave the byte as it was: at 7, '1' (0x31) becomes '0' (0x30).
        changed[i] = static_cast<char>(changed[i] ^ (i % 2 ? 0x01 : 0x80));
        core::WriteWholeFile(archive, changed);
        EXPECT_EQ(MessageOf([&] { UnprotectOrvaneFile(archive, plain, password); }),
                  i < 8 ? kWifiFileTexts.notRecognised : kWifiFileTexts.wrongPassword)
            << "byte " << i;
        EXPECT_FALSE(core::PathExists(plain)) << "byte " << i;
    }
}

} // namespace
} // namespace orvane::personal
