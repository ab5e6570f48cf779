// SHA-256 digests of byte streams and whole files (the system's own implementation).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::core {

using Sha256Digest = std::array<uint8_t, 32>;

// An incremental SHA-256: Add the bytes in order, then Finish once.
class Sha256 {
public:
    Sha256();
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
