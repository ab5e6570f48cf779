// The result record: what a worker writes to -ResultPath at its end, and what the window (the
// job runner, the header probes) reads once the worker has exited. Every worker's record holds
// a boolean Success and a text Message, beside keys of its own; their names and the reading
// of the outcome are decided here, for both ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/user_rights.h"

namespace orvane::core {

inline constexpr char kResultSuccess[] = "Success";
inline constexpr char kResultMessage[] = "Message";

struct WorkerOutcome {
    bool success = false;
    std::wstring message;
};

// Sets the record's Success and Message.
void SetWorkerOutcome(Record& record, bool success, std::wstring_view message);

// The outcome a record states: none unless it is an object with a boolean Success and a text
// Message (valid JSON of another shape states none).
std::optional<WorkerOutcome> ReadWorkerOutcome(const Record& record);

// True when the record holds Success true.
bool RecordSucceeded(const Record& record) noexcept;

// Writes the record when `resultPath` is not blank, through a side file and one move, so never
// through a link in the path's last component. Never fails.
void SaveWorkerResult(const std::wstring& resultPath, const Record& record) noexcept;
// The same with the user's rights when the worker drops its own; with the worker's own rights
// (and the same care for links) when it cannot tell whose rights to use.
void SaveWorkerResult(const std::wstring& resultPath, const Record& record,
                      const UserRights& rights) noexcept;

// The record of an ended worker: none when the file is missing or unreadable.
std::optional<Record> ReadWorkerResult(const std::wstring& resultPath) noexcept;

} // namespace orvane::core
