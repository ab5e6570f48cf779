// The progress record: what a copy worker says about its run, written into the job's
// progress file through a side file and one move, and read by the window's progress dialog
// while the worker runs. Its phase words and keys are decided here, for both ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/timestamps.h"

namespace orvane::core {

enum class ProgressPhase { Analysis, Copy, Printers, Done };

// The phase's word in the record: "Analyse", "Copie", "Imprimantes", "Terminé".
std::wstring_view PhaseWord(ProgressPhase phase) noexcept;

// The phase a word names (exact spelling), none for any other text.
std::optional<ProgressPhase> ParsePhase(std::wstring_view word) noexcept;

// One state of a run.
struct Progress {
    ProgressPhase phase = ProgressPhase::Analysis;
    int64_t done = 0;
    int64_t total = 0;
    std::wstring file;
    int64_t count = 0;
    int64_t fileCount = 0;
};

// Whole percent of done / total, at most 100; with no total, 100 while copying and 0 otherwise.
int ProgressPercent(ProgressPhase phase, int64_t done, int64_t total) noexcept;

// The progress file's bytes: one line without spaces, byte-order mark, CR LF. The record holds
// Phase, Percent, Done, Total, File, Count, FileCount and the UTC Timestamp.
std::string ProgressBytes(const Progress& progress, const Instant& now);

// Write-OrvaneProgress: writes the progress file through a side file ".writing" and one move.
// Does nothing when `progressPath` is empty; never fails.
void WriteOrvaneProgress(const std::wstring& progressPath, const Progress& progress) noexcept;

// What a reader takes from a progress record: the state, and the percent as written.
struct ProgressReading {
    Progress progress;
    int64_t percent = 0;
};

// Reads a parsed progress record. Throws Error for a key that is missing, a value of the
// wrong type or a phase word that names no phase.
ProgressReading ReadProgress(const Record& record);

} // namespace orvane::core
