/*
 * Computes SHA-256 by one of two routes chosen when a Sha256 is constructed: the processor's SHA
 * instructions through InstructionSha256, or a hash object of the system's BCrypt provider. Add
 * and Finish then follow that choice for the object's life, and failures of the BCrypt calls
 * become Error through Check. FileSha256 feeds a file through the same class chunk by chunk.
 * Finish ends the stream on either route, so an object yields one digest.
 */
#include "core/digest.h"

#include <windows.h>
#include <bcrypt.h>
#include <immintrin.h>
#include <intrin.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <cwchar>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace orvane::core {

namespace {

// SHA-256 on the processor's SHA instructions (FIPS 180-4: the message schedule and the rounds run
// four words at a time; the state is kept as the two halves ABEF and CDGH those instructions use).
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Runs `blocks` 64-byte blocks through `state` (H0..H7).
__attribute__((target("sha,sse4.1"))) void CompressBlocks(uint32_t state[8], const uint8_t* data,
                                                          size_t blocks) noexcept {
    // The message's 32-bit words are big-endian; this mask reverses the four bytes of each word
    // while keeping the words in order.
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The vector names list the state words from the highest lane to the lowest. Two shuffles and
    // a merge regroup A..D and E..H into ABEF and CDGH, the layout the round instruction expects.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i words[4]; // the schedule's last sixteen words, four to an entry
        for (int group = 0; group < 16; ++group) {
            __m128i& w = words[group % 4];
            if (group < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)),
                                     byteOrder);
            } else {
                const __m128i& previous = words[(group + 3) % 4]; // words t-4 .. t-1
                const __m128i& before = words[(group + 2) % 4];   // words t-8 .. t-5
                // The entry being replaced holds words t-16 to t-13. For group 4 that is W0 to W3:
                // msg1 adds the small sigma of W1 to W4, the shifted pair adds W9 to W12, and msg2
                // adds the other sigma of W14 to W17, taking W16 and W17 from its own result.
                w = _mm_sha256msg1_epu32(w, words[(group + 1) % 4]);
                w = _mm_add_epi32(w, _mm_alignr_epi8(previous, before, 4));
                w = _mm_sha256msg2_epu32(w, previous);
            }
            __m128i sum = _mm_add_epi32(
                w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
            // Each instruction runs two rounds from the low two sums. The old ABEF serves as the
            // new CDGH, so the two variables swap roles and are back in place after the second
            // call.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
            sum = _mm_shuffle_epi32(sum, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, sum);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

// The digest on the processor's instructions: whole blocks go straight through, the rest waits
// in `pending` for the next bytes or the padding.
class InstructionSha256 {
public:
    // Between calls fewer than 64 bytes are pending. With 10 pending and 150 added, 54 complete
    // the waiting block, 64 go straight through and the last 32 are kept.
    void Add(const uint8_t* bytes, size_t size) noexcept {
        if (size == 0) return;
        total_ += size;
        if (pendingSize_ > 0) {
            const size_t taken = std::min(size, sizeof pending_ - pendingSize_);
            std::memcpy(pending_ + pendingSize_, bytes, taken);
            pendingSize_ += taken;
            bytes += taken;
            size -= taken;
            if (pendingSize_ < sizeof pending_) return;
            CompressBlocks(state_, pending_, 1);
            pendingSize_ = 0;
        }
        CompressBlocks(state_, bytes, size / 64);
        pendingSize_ = size % 64;
        std::memcpy(pending_, bytes + size - pendingSize_, pendingSize_);
    }

    // The bit length is taken before the padding goes through Add, which raises total_ and alters
    // the state; a second call would hash the padding too.
    Sha256Digest Finish() noexcept {
        // 0x80, zeros up to 56 bytes into a block, then the length in bits, high byte first.
        const uint64_t bits = total_ * 8;
        uint8_t tail[128] = {0x80};
        // With 3 bytes pending the padding is 53 and the tail 61 bytes, filling one block. With 60
        // pending the length no longer fits, so the padding is 60 and the tail 68, filling two.
        // The result is at least 1, which keeps the 0x80 byte clear of the length.
        const size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
        for (int i = 0; i < 8; ++i)
            tail[padding + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        Add(tail, padding + 8);
        Sha256Digest digest{};
        for (int i = 0; i < 32; ++i)
            digest[i] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
        return digest;
    }

private:
    uint32_t state_[8] = {kInitialState[0], kInitialState[1], kInitialState[2], kInitialState[3],
                          kInitialState[4], kInitialState[5], kInitialState[6], kInitialState[7]};
    uint8_t pending_[64] = {};
    size_t pendingSize_ = 0;
    uint64_t total_ = 0;
};

void Check(NTSTATUS status, const wchar_t* what) {
    // Success and informational codes are zero or positive as a signed NTSTATUS; warnings and
    // errors are negative and throw.
    if (status >= 0) return;
    wchar_t code[16];
    ::swprintf(code, 16, L"%08lX", static_cast<unsigned long>(status));
    throw Error(std::wstring(L"SHA256 : ") + what + L" (0x" + code + L")");
}

// The system's SHA-256 provider, opened once for the process.
BCRYPT_ALG_HANDLE Provider() {
    // Initialised once even when threads arrive together; if opening throws, the next call tries
    // again. The handle is kept until the process ends.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        Check(::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0), L"fournisseur");
        return handle;
    }();
    return provider;
}

} // namespace

bool ProcessorHasShaInstructions() noexcept {
    static const bool has = [] {
        int registers[4] = {};
        __cpuid(registers, 0);
        // Leaf 0 reports the highest leaf available; leaf 7 may be read only when it reaches that
        // far.
        if (registers[0] < 7) return false;
        __cpuid(registers, 1);
        const bool sse41 = (registers[2] & (1 << 19)) != 0;
        __cpuidex(registers, 7, 0);
        return sse41 && (registers[1] & (1 << 29)) != 0;
    }();
    return has;
}

// One of the two is in use.
struct Sha256::State {
    UniqueHashObject hash;
    std::optional<InstructionSha256> instructions;
};

Sha256::Sha256(Sha256Engine engine) : state_(std::make_unique<State>()) {
    if (engine == Sha256Engine::Fastest && ProcessorHasShaInstructions()) {
        state_->instructions.emplace();
        return;
    }
    Check(::BCryptCreateHash(Provider(), state_->hash.put(), nullptr, 0, nullptr, 0, 0), L"création");
}

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (state_->instructions) {
        state_->instructions->Add(bytes, size);
        return;
    }
    while (size > 0) {
        // BCryptHashData takes a 32-bit length, so a larger size_t is fed in parts of at most 1
        // GiB.
        const ULONG part = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        Check(::BCryptHashData(state_->hash.get(), const_cast<PUCHAR>(bytes), part, 0), L"calcul");
        bytes += part;
        size -= part;
    }
}

Sha256Digest Sha256::Finish() {
    if (state_->instructions) return state_->instructions->Finish();
    Sha256Digest digest{};
    Check(::BCryptFinishHash(state_->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0),
          L"fin");
    return digest;
}

Sha256Digest FileSha256(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(ExtendedLengthPath(FullPath(path)).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) throw Error(FileErrorText(L"lire", path, ::GetLastError()));
    Sha256 sha;
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            throw Error(FileErrorText(L"lire", path, ::GetLastError()));
        // A successful read of zero bytes is the end of the file; an empty file gets the digest of
        // no bytes.
        if (got == 0) break;
        sha.Add(buffer.data(), got);
    }
    return sha.Finish();
}

std::string DigestHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

} // namespace orvane::core
