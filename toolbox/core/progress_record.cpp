/*
 * Converts the state of a copy run to a record and back. On the writing side, WriteOrvaneProgress
 * stamps the state with the current time and ProgressBytes fills the record, computing the
 * percent; on the reading side, ReadProgress checks each value it takes and throws at the first
 * bad one. Both sides share the key constants and the phase table, so a change there alters the
 * file format for both.
 */
#include "core/progress_record.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/error.h"
#include "core/text.h"

namespace orvane::core {

namespace {

// The words are part of the record, not just display text: ParsePhase compares them exactly,
// accent and case included.
constexpr std::array<std::pair<ProgressPhase, std::wstring_view>, 4> kPhaseWords{{
    {ProgressPhase::Analysis, L"Analyse"},
    {ProgressPhase::Copy, L"Copie"},
    {ProgressPhase::Printers, L"Imprimantes"},
    {ProgressPhase::Done, L"Terminé"},
}};

constexpr char kPhase[] = "Phase", kPercent[] = "Percent", kDone[] = "Done", kTotal[] = "Total",
               kFile[] = "File", kCount[] = "Count", kFileCount[] = "FileCount", kTimestamp[] = "Timestamp";

[[noreturn]] void ThrowWrongValue(std::string_view key) {
    throw Error(L"Valeur de type inattendu pour la clé " + Utf8ToWide(key) + L" de l'enregistrement");
}

std::wstring TextOf(const Record& record, std::string_view key) {
    const Record& value = RequireKey(record, key);
    if (!value.is_string()) ThrowWrongValue(key);
    return Utf8ToWide(value.get_ref<const std::string&>());
}

int64_t IntegerOf(const Record& record, std::string_view key) {
    const Record& value = RequireKey(record, key);
    // Unsigned values are tested first because the JSON library also reports them as integers; a
    // number above the int64_t maximum would otherwise turn negative in the conversion instead of
    // being refused.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) ThrowWrongValue(key);
        return static_cast<int64_t>(number);
    }
    // A number with a fraction or an exponent, such as 5.0, is refused here along with text and
    // null.
    if (!value.is_number_integer()) ThrowWrongValue(key);
    return value.get<int64_t>();
}

} // namespace

std::wstring_view PhaseWord(ProgressPhase phase) noexcept {
    for (const auto& [known, word] : kPhaseWords)
        if (known == phase) return word;
    return {};
}

std::optional<ProgressPhase> ParsePhase(std::wstring_view word) noexcept {
    for (const auto& [phase, known] : kPhaseWords)
        if (known == word) return phase;
    return std::nullopt;
}

int ProgressPercent(ProgressPhase phase, int64_t done, int64_t total) noexcept {
    // Also keeps the division below away from zero: a copy with nothing to copy shows as complete,
    // the other phases as not begun.
    if (total <= 0) return phase == ProgressPhase::Copy ? 100 : 0;
    // Rounds down, so 100 appears only once done reaches total: 199 of 200 gives 99.5, hence 99.
    // Working in double avoids the overflow that 100 * done could cause in int64_t for very large
    // counts.
    const double percent = std::floor(100.0 * static_cast<double>(done) / static_cast<double>(total));
    // The bounds are applied before the cast, so done above total gives 100 and a negative done
    // gives 0.
    return percent >= 100.0 ? 100 : percent <= 0.0 ? 0 : static_cast<int>(percent);
}

std::string ProgressBytes(const Progress& progress, const Instant& now) {
    Record record;
    record[kPhase] = WideToUtf8(PhaseWord(progress.phase));
    record[kPercent] = ProgressPercent(progress.phase, progress.done, progress.total);
    record[kDone] = progress.done;
    record[kTotal] = progress.total;
    record[kFile] = WideToUtf8(progress.file);
    record[kCount] = progress.count;
    record[kFileCount] = progress.fileCount;
    record[kTimestamp] = IsoUtc(now);
    return RecordBytes(record);
}

void WriteOrvaneProgress(const std::wstring& progressPath, const Progress& progress) noexcept {
    SaveRecordFile(
        progressPath, [&] { return ProgressBytes(progress, Now()); }, kWritingSuffix);
}

ProgressReading ReadProgress(const Record& record) {
    ProgressReading reading;
    const std::wstring word = TextOf(record, kPhase);
    const std::optional<ProgressPhase> phase = ParsePhase(word);
    if (!phase) throw Error(L"Phase de progression inconnue : " + word);
    reading.progress.phase = *phase;
    reading.progress.file = TextOf(record, kFile);
    reading.progress.done = IntegerOf(record, kDone);
    reading.progress.total = IntegerOf(record, kTotal);
    reading.progress.count = IntegerOf(record, kCount);
    reading.progress.fileCount = IntegerOf(record, kFileCount);
    // Taken as written, neither recomputed from done and total nor limited to 0..100; a caller
    // that needs that range must enforce it.
    reading.percent = IntegerOf(record, kPercent);
    return reading;
}

} // namespace orvane::core
