// SHA-256 on both engines: the published test vectors, and the two engines against each other
// over lengths around the block and padding boundaries, fed in every kind of piece.
#include "core/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvane;

// Feeds the pieces in order to a single hash. With an empty list, Finish runs without any Add and
// must give the digest of the empty message.
std::string Hex(core::Sha256Engine engine, const std::vector<std::string_view>& pieces) {
    core::Sha256 sha(engine);
    for (const std::string_view piece : pieces)
        sha.Add(piece.data(), piece.size());
    return core::DigestHex(sha.Finish());
}

// The Fastest engine is listed only where the processor has the SHA instructions, so elsewhere the
// vectors run on System alone.
std::vector<core::Sha256Engine> Engines() {
    std::vector<core::Sha256Engine> engines{core::Sha256Engine::System};
    if (core::ProcessorHasShaInstructions()) engines.push_back(core::Sha256Engine::Fastest);
    return engines;
}

TEST(Sha256, PublishedVectorsOnBothEngines) {
    if (!core::ProcessorHasShaInstructions())
        std::printf("[ NOTE ] no SHA instructions on this processor: the system's provider only\n");
    // Must outlive the table below, whose last message is a view into this string.
    const std::string million(1'000'000, 'a');
    const struct {
        std::string_view message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const core::Sha256Engine engine : Engines())
        for (const auto& test : cases)
            EXPECT_EQ(Hex(engine, {test.message}), test.digest)
                << "engine " << static_cast<int>(engine) << ", " << test.message.size() << " bytes";
}

TEST(Sha256, EnginesAgreeWhateverThePieces) {
    if (!core::ProcessorHasShaInstructions()) GTEST_SKIP() << "no SHA instructions on this processor";
    // A fixed seed gives the same bytes and the same cuts on each run, so a failure can be
    // repeated.
    std::mt19937 random(23);
    std::string bytes(70'000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::vector<size_t> lengths;
    // SHA-256 works on 64-byte blocks and its padding needs 9 more bytes, so the edges lie at
    // 55/56, 63/64, 119/120 and so on. Taking every length up to 200 crosses several of them.
    for (size_t length = 0; length <= 200; ++length)
        lengths.push_back(length);
    // Longer messages on and around powers of two. None may exceed the 70,000 bytes made above,
    // because the views are cut from that buffer.
    for (const size_t length : {255, 256, 257, 4095, 4096, 65'535, 65'536, 70'000})
        lengths.push_back(length);
    for (const size_t length : lengths) {
        const std::string_view message(bytes.data(), length);
        // The system's digest of the whole message is the reference for both comparisons.
        const std::string whole = Hex(core::Sha256Engine::System, {message});
        // In one piece, byte by byte up to 300 bytes, and in pieces of random lengths.
        EXPECT_EQ(Hex(core::Sha256Engine::Fastest, {message}), whole) << length;
        std::vector<std::string_view> pieces;
        // For length 0 the loop does not run and the list of pieces stays empty.
        for (size_t at = 0; at < length;) {
            // A random piece has 1 to 200 bytes, capped by what is left: it is never empty, so the
            // loop advances, and the last one ends exactly at the length. A message of 255 bytes
            // gives 255 pieces of one byte.
            const size_t size = length <= 300 ? 1 : std::min<size_t>(length - at, random() % 200 + 1);
            pieces.push_back(message.substr(at, size));
            at += size;
        }
        EXPECT_EQ(Hex(core::Sha256Engine::Fastest, pieces), whole) << length << " in pieces";
    }
}

} // namespace
