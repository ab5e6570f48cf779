/*
 * Converts the probes' typed records to and from their stored form. Writing and reading share the
 * same tables, some pairing enum values with words and others pairing keys with members, so a key
 * or word changed there changes on both sides at once. RecordOf builds the stored form and Save
 * hands it over as bytes; the Parse functions decode bytes and pass the result to the matching
 * Read function.
 */
#include "diagnostics/probe_records.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/text.h"

namespace orvane::diagnostics {

namespace {

using core::Record;
using core::Utf8ToWide;
using core::WideToUtf8;

// One row of a two-way table: WordOf goes from value to word, ValueOf from word to value. Only the
// pointer is kept, so the word has to be a string literal or live as long as the table.
template <typename Value> struct Word {
    Value value;
    const char* word;
};

// A level added to DiskLevel needs a row here; without one it is written as "unknown" and reads
// back as Unknown.
constexpr Word<DiskLevel> kDiskWords[] = {
    {DiskLevel::Green, "green"},
    {DiskLevel::Amber, "amber"},
    {DiskLevel::Red, "red"},
    {DiskLevel::Unknown, "unknown"},
};

constexpr Word<RebootState> kRebootWords[] = {
    {RebootState::Yes, "yes"},
    {RebootState::No, "no"},
    {RebootState::Unknown, "unknown"},
};

// The word of a value; "unknown" for a value outside the table.
template <typename Value, size_t N> const char* WordOf(const Word<Value> (&words)[N], Value value) noexcept {
    for (const auto& known : words)
        if (known.value == value) return known.word;
    return "unknown";
}

// The value a key's word names (exact spelling); `unknown` for any other value or none.
template <typename Value, size_t N>
Value ValueOf(const Word<Value> (&words)[N], const Record& record, const char* key, Value unknown) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return unknown;
    for (const auto& known : words)
        if (*found == known.word) return known.value;
    return unknown;
}

// A whole value is written without a decimal part (512, not 512.0); none is null.
Record NumberValue(const std::optional<double>& value) {
    if (!value) return nullptr;
    // Below 9e15 a whole double is exact and fits int64_t, so the cast loses nothing. NaN and
    // infinity fail the first test and stay doubles, which keeps them away from a cast with
    // undefined behaviour.
    if (std::fabs(*value) < 9e15 && *value == std::floor(*value)) return static_cast<int64_t>(*value);
    return *value;
}

// A key's text; none when the key is absent or holds another type.
std::optional<std::wstring> TextAt(const Record& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return std::nullopt;
    return Utf8ToWide(found->get_ref<const std::string&>());
}

// The null that NumberValue writes for a missing number is not a number here either, so it comes
// back as none.
std::optional<double> NumberAt(const Record& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// The objects of a key's list; none when it is not a list.
std::vector<const Record*> EntriesAt(const Record& record, const char* key) {
    // The pointers refer into record, so they are valid only while it lives unchanged.
    std::vector<const Record*> entries;
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array()) return entries;
    for (const Record& entry : *found)
        if (entry.is_object()) entries.push_back(&entry);
    return entries;
}

// The text keys of a record and the members that hold them, in the order written.
template <typename Typed> struct TextField {
    const char* key;
    std::wstring Typed::*member;
};

// WriteTexts and ReadTexts both walk this table, so a text member left out of it is neither saved
// nor restored.
constexpr TextField<NetworkRecord> kNetworkTexts[] = {
    {"Type", &NetworkRecord::type},   {"SSID", &NetworkRecord::ssid}, {"Adapter", &NetworkRecord::adapter},
    {"Speed", &NetworkRecord::speed}, {"IPv4", &NetworkRecord::ipv4}, {"Message", &NetworkRecord::message},
};

constexpr TextField<PCSummaryRecord> kPCTexts[] = {
    {"Model", &PCSummaryRecord::model}, {"CPU", &PCSummaryRecord::cpu},
    {"RAM", &PCSummaryRecord::ram},     {"Windows", &PCSummaryRecord::windows},
    {"Drive", &PCSummaryRecord::drive},
};

template <typename Typed, size_t N>
void WriteTexts(Record& out, const Typed& record, const TextField<Typed> (&fields)[N]) {
    for (const auto& [key, member] : fields)
        out[key] = WideToUtf8(record.*member);
}

// Reads every text key into the record; false when one is absent or of another type.
template <typename Typed, size_t N>
bool ReadTexts(const Record& in, Typed& record, const TextField<Typed> (&fields)[N]) {
    for (const auto& [key, member] : fields) {
        std::optional<std::wstring> text = TextAt(in, key);
        // Stops with the fields before this one already filled; the callers drop the half-read
        // record on false.
        if (!text) return false;
        record.*member = std::move(*text);
    }
    return true;
}

// The return type is read's own, so read has to return an optional for nullopt to fit. The handler
// covers both bytes that do not decode and an exception thrown by read.
template <typename Read>
auto ParseWith(std::string_view bytes, Read read) noexcept -> decltype(read(Record())) {
    try {
        return read(core::ParseRecord(bytes));
    } catch (...) {
        return std::nullopt;
    }
}

template <typename Typed> void Save(const std::wstring& resultPath, const Typed& record) noexcept {
    // The conversion goes in as a callable, so it runs within SaveRecordFile's call and not before
    // it. RecordOf is chosen by the record's type, which means a new record type needs its own
    // overload.
    core::SaveRecordFile(
        resultPath, [&] { return core::RecordBytes(RecordOf(record)); }, core::kWritingSuffix);
}

} // namespace

Record RecordOf(const NetworkRecord& record) {
    Record out;
    out["Online"] = record.online;
    WriteTexts(out, record, kNetworkTexts);
    return out;
}

Record RecordOf(const PCSummaryRecord& record) {
    Record out;
    WriteTexts(out, record, kPCTexts);
    return out;
}

Record RecordOf(const SystemStatusRecord& record) {
    Record out;
    out["Disk"] = WordOf(kDiskWords, record.disk);
    out["Reboot"] = WordOf(kRebootWords, record.reboot);
    // Set up before the loop so that having no disks gives an empty list rather than a missing
    // key.
    out["Disks"] = Record::array();
    for (const DiskEntry& disk : record.disks) {
        Record entry;
        entry["Name"] = WideToUtf8(disk.name);
        entry["Size"] = NumberValue(disk.size);
        entry["Health"] = WideToUtf8(disk.health);
        out["Disks"].push_back(std::move(entry));
    }
    out["Volumes"] = Record::array();
    for (const VolumeEntry& volume : record.volumes) {
        Record entry;
        entry["Drive"] = WideToUtf8(volume.drive);
        entry["Size"] = NumberValue(volume.size);
        entry["Free"] = NumberValue(volume.free);
        entry["Used"] = NumberValue(volume.used);
        out["Volumes"].push_back(std::move(entry));
    }
    return out;
}

std::optional<NetworkRecord> ReadNetworkRecord(const Record& record) {
    if (!record.is_object()) return std::nullopt;
    const auto online = record.find("Online");
    // Online has to be a real boolean: 1 or "true" rejects the whole record.
    if (online == record.end() || !online->is_boolean()) return std::nullopt;
    NetworkRecord read;
    read.online = online->get<bool>();
    if (!ReadTexts(record, read, kNetworkTexts)) return std::nullopt;
    return read;
}

std::optional<PCSummaryRecord> ReadPCSummaryRecord(const Record& record) {
    if (!record.is_object()) return std::nullopt;
    PCSummaryRecord read;
    if (!ReadTexts(record, read, kPCTexts)) return std::nullopt;
    return read;
}

SystemStatusRecord ReadSystemStatusRecord(const Record& record) {
    SystemStatusRecord read;
    if (!record.is_object()) return read;
    read.disk = ValueOf(kDiskWords, record, "Disk", DiskLevel::Unknown);
    read.reboot = ValueOf(kRebootWords, record, "Reboot", RebootState::Unknown);
    // An object with missing values still gives an entry: {"Name":"A"} becomes name A, no size and
    // an empty health.
    for (const Record* entry : EntriesAt(record, "Disks"))
        read.disks.push_back({TextAt(*entry, "Name").value_or(L""), NumberAt(*entry, "Size"),
                              TextAt(*entry, "Health").value_or(L"")});
    for (const Record* entry : EntriesAt(record, "Volumes"))
        read.volumes.push_back({TextAt(*entry, "Drive").value_or(L""), NumberAt(*entry, "Size"),
                                NumberAt(*entry, "Free"), NumberAt(*entry, "Used")});
    return read;
}

std::optional<NetworkRecord> ParseNetworkRecord(std::string_view bytes) noexcept {
    return ParseWith(bytes, ReadNetworkRecord);
}

std::optional<PCSummaryRecord> ParsePCSummaryRecord(std::string_view bytes) noexcept {
    return ParseWith(bytes, ReadPCSummaryRecord);
}

std::optional<SystemStatusRecord> ParseSystemStatusRecord(std::string_view bytes) noexcept {
    // Wraps the plain record in an optional, as ParseWith needs; none then comes only from an
    // exception while decoding or reading.
    return ParseWith(bytes, [](const Record& record) -> std::optional<SystemStatusRecord> {
        return ReadSystemStatusRecord(record);
    });
}

void SaveProbeRecord(const std::wstring& resultPath, const NetworkRecord& record) noexcept {
    Save(resultPath, record);
}

void SaveProbeRecord(const std::wstring& resultPath, const PCSummaryRecord& record) noexcept {
    Save(resultPath, record);
}

void SaveProbeRecord(const std::wstring& resultPath, const SystemStatusRecord& record) noexcept {
    Save(resultPath, record);
}

} // namespace orvane::diagnostics
