/*
 * Stores the outcome of a worker in its record and reads it back. A writer sets the two outcome
 * keys, then saves; a reader loads the record first and judges its shape afterwards, since
 * ReadWorkerResult accepts valid JSON of any shape. Saving and loading swallow errors, so the
 * reader must be ready for an empty optional.
 */
#include "core/result_record.h"

#include "core/files.h"
#include "core/text.h"

namespace orvane::core {

void SetWorkerOutcome(Record& record, bool success, std::wstring_view message) {
    // Indexing turns a null record into an object and leaves other keys alone; a record of another
    // type, such as an array, makes it throw.
    record[kResultSuccess] = success;
    record[kResultMessage] = WideToUtf8(message);
}

std::optional<WorkerOutcome> ReadWorkerOutcome(const Record& record) {
    if (!record.is_object()) return std::nullopt;
    const auto success = record.find(kResultSuccess), message = record.find(kResultMessage);
    // A Success of 1 or "true" is not a boolean and counts as no outcome.
    if (success == record.end() || !success->is_boolean()) return std::nullopt;
    if (message == record.end() || !message->is_string()) return std::nullopt;
    return WorkerOutcome{success->get<bool>(), Utf8ToWide(message->get_ref<const std::string&>())};
}

bool RecordSucceeded(const Record& record) noexcept {
    if (!record.is_object()) return false;
    const auto success = record.find(kResultSuccess);
    // get<bool> throws on another type, which would end the process here, so the type test must
    // come first. Message plays no part.
    return success != record.end() && success->is_boolean() && success->get<bool>();
}

void SaveWorkerResult(const std::wstring& resultPath, const Record& record) noexcept {
    // Through a side file and one move: a link planted under the record's name is replaced,
    // never written through.
    SaveRecordFile(
        resultPath, [&] { return RecordBytes(record); }, kWritingSuffix);
}

void SaveWorkerResult(const std::wstring& resultPath, const Record& record,
                      const UserRights& rights) noexcept {
    try {
        if (rights.choice() != RightsChoice::User) return SaveWorkerResult(resultPath, record);
        // asUser must stay in scope until the save returns. If ActAsUser throws, nothing is
        // written.
        const ActingAs asUser = rights.ActAsUser();
        SaveWorkerResult(resultPath, record);
    } catch (...) {
    }
}

std::optional<Record> ReadWorkerResult(const std::wstring& resultPath) noexcept {
    try {
        if (PathExists(resultPath)) return ReadRecord(resultPath);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace orvane::core
