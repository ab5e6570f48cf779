/*
 * Runs a worker's body over its record and turns whatever happens into a saved record and an exit
 * code. A body can report failure by throwing, which becomes a failed outcome here, or by setting
 * Success to false itself and returning. Both ways meet at the same save and the same test of the
 * record.
 */
#include "core/worker.h"

#include "core/error.h"
#include "core/result_record.h"
#include "core/text.h"

#include <utility>

namespace orvane::core {

std::wstring CurrentExceptionMessage() noexcept {
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type; with
        // none in flight this would end the process.
        throw;
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return Utf8ToWide(error.what());
    } catch (...) {
        return L"Erreur inattendue.";
    }
}

Record WorkerStartRecord(Mode action, const WorkerRequest& parameters, StartKeys keys) {
    Record record;
    record["Action"] = WideToUtf8(ModeName(action));
    record["Log"] = WideToUtf8(parameters.logPath);
    if (keys == StartKeys::ActionLogTarget) record["Target"] = WideToUtf8(parameters.target);
    return record;
}

int RunWorker(const WorkerRequest& parameters, Record record, const WorkerBody& body) noexcept {
    return RunWorker(parameters, std::move(record), body, UserRights::OfThisWorker());
}

int RunWorker(const WorkerRequest& parameters, Record record, const WorkerBody& body,
              const UserRights& rights) noexcept {
    // Rights that could not be decided: nothing runs and nothing is written, not even the result
    // (it would be written with rights nobody checked).
    if (rights.choice() == RightsChoice::Refused) return 1;
    try {
        body(parameters, record);
        // A Success the body has already set is kept, so a body that returns normally can still
        // give exit code 1.
        if (!record.contains(kResultSuccess)) record[kResultSuccess] = true;
    } catch (...) {
        // Filling in the failure can itself throw, for example when memory runs out; nothing may
        // leave a noexcept function, so this case gives 1 without saving a record.
        try {
            SetWorkerOutcome(record, false, CurrentExceptionMessage());
        } catch (...) {
            return 1;
        }
    }
    SaveWorkerResult(parameters.resultPath, record, rights);
    return RecordSucceeded(record) ? 0 : 1;
}

} // namespace orvane::core
