// The decisions of the files copy worker, as plain functions of plain data: which file is
// skipped, what the summary, the receipts and the log header say, when the chunk loop writes
// progress, and what a temporary file is called.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::personal {

// A file's length and last-write time in UTC (100 ns ticks since 1601).
struct FileStamp {
    int64_t size = 0;
    uint64_t writeTicks = 0;
};

enum class FileDecision { Copy, Skip };

// The skip rules. `existing` is the destination's stamp when it exists as a file. Restore skips
// any existing file unless told to overwrite; backup skips a file of the same length and the
// same time to the tick, and replaces any other.
FileDecision DecideFile(bool restoring, bool overwrite, const std::optional<FileStamp>& existing,
                        const FileStamp& queued) noexcept;

// The counters of a run.
struct RunCounts {
    int32_t copied = 0;
    int32_t skipped = 0;
    int32_t errors = 0;
    int32_t processed = 0;
    int64_t totalBytes = 0;
    int64_t bytesDone = 0;
    int64_t bytesCopied = 0;
};

enum class PrintersOutcome { NotWanted, Succeeded, Failed };

// "{copied} fichier(s) copiés ({Go} Go), {skipped} déjà présents, {errors} erreur(s)." with the
// printers outcome and, when there are failure texts, their count. The Go figure is the bytes
// copied as core::FormatGigabytes writes them (two decimals, ties to even).
std::wstring SummaryMessage(const RunCounts& counts, PrintersOutcome printers, size_t failureCount);

// The receipts' verified flag: asked for, run succeeded, and at least one file queued.
bool ReceiptVerified(bool verifyCopy, bool success, size_t queueLength) noexcept;

std::wstring_view ReceiptNotice(bool verified, bool success) noexcept;

// The six lines of the log header.
std::vector<std::wstring> LogHeaderLines(bool restoring, std::wstring_view date, std::wstring_view computer,
                                         std::wstring_view target, bool overwrite);

// When the chunk loop writes progress: more than 350 ms after its previous write; the
// previous write counts as made 10 s before the run started, so the first chunk writes.
class LoopProgressClock {
public:
    static constexpr uint64_t kIntervalMs = 350;
    explicit LoopProgressClock(uint64_t runStartMs) noexcept : last_(runStartMs - 10'000) {}
    // True (and the write noted) when a write is due at `nowMs`.
    bool Due(uint64_t nowMs) noexcept {
        if (nowMs - last_ <= kIntervalMs) return false;
        last_ = nowMs;
        return true;
    }

private:
    uint64_t last_;
};

// ".orvane-partial-{guid}", and whether a name has that form (32 lower-case hexadecimal digits).
inline constexpr std::wstring_view kTemporaryPrefix = L".orvane-partial-";
std::wstring TemporaryFileName(std::wstring_view guid);
bool IsTemporaryFileName(std::wstring_view name) noexcept;

} // namespace orvane::personal
