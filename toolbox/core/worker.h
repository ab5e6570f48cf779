// The error discipline of a worker: it catches everything at its top, writes its result
// record (Success false and the failure's message, or Success true and its outcome) and
// ends with exit code 1 or 0.
#pragma once

#include <functional>

#include "core/parameters.h"
#include "core/records.h"
#include "core/user_rights.h"

namespace orvane::core {

// The body fills in the record, which starts with the keys the caller put in it; when it
// returns without setting Success, the work counts as succeeded.
using WorkerBody = std::function<void(const WorkerRequest&, Record&)>;

// The keys a worker's record starts with, in this order: Action (the mode's name), Log (the
// log's path) and, for the workers that write into a folder, Target.
enum class StartKeys { ActionLog, ActionLogTarget };
Record WorkerStartRecord(Mode action, const WorkerRequest& parameters, StartKeys keys = StartKeys::ActionLog);

// Runs the body and writes the record to -ResultPath, with the user's rights when the worker
// drops its own (core/user_rights.h); the body itself runs with the rights the caller's
// thread has. When the worker cannot tell whose rights to use, the body does not run and
// nothing is written. Returns the exit code: 0 when the record says Success true, 1 otherwise.
// Never throws.
int RunWorker(const WorkerRequest& parameters, Record record, const WorkerBody& body) noexcept;
// The same with the given rights (UserRights::OfThisWorker() above).
int RunWorker(const WorkerRequest& parameters, Record record, const WorkerBody& body,
              const UserRights& rights) noexcept;

// The message of the exception in flight, for records and message boxes. Call only
// inside a catch block.
std::wstring CurrentExceptionMessage() noexcept;

} // namespace orvane::core
