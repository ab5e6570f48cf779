// The header probes' records: what each probe worker writes into its result file and what the
// window's side reads from it (the network panel, the PC column, card 14's light, the restart
// label, the disk dialog). Their keys, words and numbers are decided here, for both ends; each
// side handles the typed record only.
//
// The files are records (core/records.h) written through a side file and one move, so that a
// reader never finds one half written; bytes that are not JSON all the same read as none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace orvane::diagnostics {

// How the disks are: the status record's Disk, card 14's light, the disk dialog's verdict.
enum class DiskLevel { Green, Amber, Red, Unknown };

// Whether Windows waits for a restart: the status record's Reboot.
enum class RebootState { Yes, No, Unknown };

// The network probe's record: Online, Type, SSID, Adapter, Speed, IPv4, Message.
struct NetworkRecord {
    bool online = false;
    std::wstring type, ssid, adapter, speed, ipv4, message;
    friend bool operator==(const NetworkRecord&, const NetworkRecord&) = default;
};

// The PC summary probe's record: Model, CPU, RAM, Windows, Drive, each as the column shows it.
struct PCSummaryRecord {
    std::wstring model, cpu, ram, windows, drive;
    friend bool operator==(const PCSummaryRecord&, const PCSummaryRecord&) = default;
};

// One physical disk of the status record: Name, Size (whole Go), Health as Windows names it.
// A number the record does not hold is none.
struct DiskEntry {
    std::wstring name;
    std::optional<double> size;
    std::wstring health;
    friend bool operator==(const DiskEntry&, const DiskEntry&) = default;
};

// One fixed volume of the status record: Drive, Size and Free (Go to a tenth), Used (whole %).
struct VolumeEntry {
    std::wstring drive;
    std::optional<double> size, free, used;
    friend bool operator==(const VolumeEntry&, const VolumeEntry&) = default;
};

// The system status probe's record: Disk, Reboot, Disks, Volumes. A default one is the record
// written before anything is known.
struct SystemStatusRecord {
    DiskLevel disk = DiskLevel::Unknown;
    RebootState reboot = RebootState::Unknown;
    std::vector<DiskEntry> disks;
    std::vector<VolumeEntry> volumes;
    friend bool operator==(const SystemStatusRecord&, const SystemStatusRecord&) = default;
};

// The records as written, keys in that order. Levels and states are the words "green", "amber",
// "red", "unknown" and "yes", "no", "unknown"; a whole number has no decimal part (512, 237.8).
core::Record RecordOf(const NetworkRecord& record);
core::Record RecordOf(const PCSummaryRecord& record);
core::Record RecordOf(const SystemStatusRecord& record);

// The network and PC records are read whole or not at all: none unless the record is an object
// holding each key with a value of its type.
std::optional<NetworkRecord> ReadNetworkRecord(const core::Record& record);
std::optional<PCSummaryRecord> ReadPCSummaryRecord(const core::Record& record);

// A status record is read as far as it goes: a Disk or Reboot that is not one of the words
// reads as unknown, an entry that is not an object is skipped, a value of another type reads as
// absent (empty text, no number), and anything but an object reads as the default record.
SystemStatusRecord ReadSystemStatusRecord(const core::Record& record);

// The same from a file's bytes: none when they are not JSON (a record half written, no record)
// or, for the network and PC records, not of their shape. Never throws.
std::optional<NetworkRecord> ParseNetworkRecord(std::string_view bytes) noexcept;
std::optional<PCSummaryRecord> ParsePCSummaryRecord(std::string_view bytes) noexcept;
std::optional<SystemStatusRecord> ParseSystemStatusRecord(std::string_view bytes) noexcept;

// Writes a probe's record to its result path through a side file and one move; nothing for an
// empty path. Never fails (a record that cannot be written leaves the file as it was).
void SaveProbeRecord(const std::wstring& resultPath, const NetworkRecord& record) noexcept;
void SaveProbeRecord(const std::wstring& resultPath, const PCSummaryRecord& record) noexcept;
void SaveProbeRecord(const std::wstring& resultPath, const SystemStatusRecord& record) noexcept;

} // namespace orvane::diagnostics
