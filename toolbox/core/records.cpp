/*
 * Turns records into file bytes and back. Both byte makers pass the record through LimitDepth
 * before dumping it, and ParseRecord strips the mark they put in front. Loading reports trouble by
 * throwing Error, while SaveRecordFile swallows exceptions, so a caller that must know of a failed
 * write cannot rely on it.
 */
#include "core/records.h"

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::core {

namespace {

Record LimitDepth(const Record& value, int depth) {
    if (!value.is_structured()) return value;
    // The root is depth 0, so containers at depths 1 to 3 are kept and one at depth 4 becomes a
    // string: in {"a":{"b":{"c":{"d":[1]}}}} the value of d is stored as the text "[1]".
    if (depth > kRecordDepth) return value.dump(-1, ' ', false, Record::error_handler_t::replace);
    Record limited = value.is_object() ? Record::object() : Record::array();
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            limited[key] = LimitDepth(item, depth + 1);
    } else {
        for (const auto& item : value)
            limited.push_back(LimitDepth(item, depth + 1));
    }
    return limited;
}

} // namespace

std::string RecordBytes(const Record& record) {
    std::string bytes(kUtf8Bom);
    bytes += LimitDepth(record, 0).dump(-1, ' ', false, Record::error_handler_t::replace);
    bytes += "\r\n";
    return bytes;
}

std::string IndentedRecordBytes(const Record& record) {
    const std::string text = LimitDepth(record, 0).dump(2, ' ', false, Record::error_handler_t::replace);
    std::string bytes(kUtf8Bom);
    for (const char c : text) {
        // dump escapes line feeds inside string values, so a raw one here is a line end of the
        // layout.
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    bytes += "\r\n";
    return bytes;
}

Record ParseRecord(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    try {
        return Record::parse(bytes);
    } catch (const nlohmann::json::exception& error) {
        throw Error(L"Enregistrement JSON illisible : " + Utf8ToWide(error.what()));
    }
}

Record ReadRecord(const std::wstring& path) {
    return ParseRecord(ReadWholeFile(path));
}

void SaveRecordFile(const std::wstring& path, const std::function<std::string()>& bytes,
                    std::wstring_view sideSuffix) noexcept {
    // The bytes callback runs inside the try as well, because an exception leaving this noexcept
    // function would end the process.
    try {
        if (IsBlank(path)) return;
        if (sideSuffix.empty())
            WriteWholeFile(path, bytes());
        else
            ReplaceThroughSideFile(path, path + std::wstring(sideSuffix), bytes());
    } catch (...) {
    }
}

const Record& RequireKey(const Record& record, std::string_view key) {
    if (record.is_object()) {
        const auto found = record.find(key);
        // The reference points into the record, which must outlive it. A key holding null counts
        // as present.
        if (found != record.end()) return *found;
    }
    throw Error(L"Clé absente de l'enregistrement : " + Utf8ToWide(key));
}

} // namespace orvane::core
