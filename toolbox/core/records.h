// JSON records on disk: the one place where their bytes are decided. Records are UTF-8
// with a byte-order mark, one compact line, followed by CR LF; numbers keep a decimal
// point; nesting stops at three levels below the object, deeper values become their text.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::core {

using Record = nlohmann::ordered_json;

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
inline constexpr int kRecordDepth = 3;

// The bytes of a record file.
std::string RecordBytes(const Record& record);

// The bytes of a state file meant to be read by people too: the same record, indented,
// with CR LF line ends.
std::string IndentedRecordBytes(const Record& record);

// Parses a record file's bytes (with or without byte-order mark). Throws Error.
Record ParseRecord(std::string_view bytes);

// Reads and parses a record file. Throws Error when it is missing or not JSON.
Record ReadRecord(const std::wstring& path);

// The value of a key that the record must have. Throws Error when it lacks it.
const Record& RequireKey(const Record& record, std::string_view key);

} // namespace orvane::core
