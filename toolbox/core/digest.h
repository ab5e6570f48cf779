// SHA-256 digests of byte streams and whole files: with the processor's SHA instructions when it
// has them (the copy's verification hashes every byte twice), else with the system's provider.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::core {

using Sha256Digest = std::array<uint8_t, 32>;

// Which implementation a digest runs on: the processor's SHA instructions when present (else the
// system's provider), or the system's provider in any case.
enum class Sha256Engine { Fastest, System };

// Whether this processor has the SHA instructions (and SSE4.1, which their use needs).
bool ProcessorHasShaInstructions() noexcept;

// An incremental SHA-256: Add the bytes in order, then Finish once.
class Sha256 {
public:
    explicit Sha256(Sha256Engine engine = Sha256Engine::Fastest);
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, size_t size);
    Sha256Digest Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of a whole file, read in 1 MiB chunks with read and write sharing (a file
// another program is writing can still be read). Paths of any length. Throws Error with
// the system's text when the file cannot be opened or read.
Sha256Digest FileSha256(const std::wstring& path);

// 64 lower-case hexadecimal digits.
std::string DigestHex(const Sha256Digest& digest);

} // namespace orvane::core
