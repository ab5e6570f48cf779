// JSON records on disk: the one place where their bytes are decided. Records are UTF-8
// with a byte-order mark, one compact line, followed by CR LF; numbers keep a decimal
// point; nesting stops at three levels below the object, deeper values become their text.
#pragma once

#include <functional>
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

// Writes a record file and never fails: the one way for records whose loss must not stop the
// writer (results, progress, receipts, state files). Does nothing for a blank path. With a
// side suffix the bytes go to {path}{suffix} first and replace the file in one move, so that
// a reader polling it never finds it half written. A failure, in making the bytes or in
// writing them, leaves the file as it was: its reader finds no record, or the one before.
inline constexpr wchar_t kWritingSuffix[] = L".writing"; // the side file of a polled record

void SaveRecordFile(const std::wstring& path, const std::function<std::string()>& bytes,
                    std::wstring_view sideSuffix = {}) noexcept;

// The value of a key that the record must have. Throws Error when it lacks it.
const Record& RequireKey(const Record& record, std::string_view key);

} // namespace orvane::core
