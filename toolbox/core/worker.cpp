#include "core/worker.h"

#include "core/error.h"
#include "core/exchange.h"
#include "core/text.h"

namespace orvane::core {

std::wstring CurrentExceptionMessage() noexcept {
    try {
        throw;
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return Utf8ToWide(error.what());
    } catch (...) {
        return L"Erreur inattendue.";
    }
}

int RunWorker(const Parameters& parameters, Record record, const WorkerBody& body) noexcept {
    try {
        body(parameters, record);
        if (!record.contains("Success")) record["Success"] = true;
    } catch (...) {
        try {
            record["Success"] = false;
            record["Message"] = WideToUtf8(CurrentExceptionMessage());
        } catch (...) {
            return 1;
        }
    }
    SaveWorkerResult(parameters.resultPath, record);
    const auto success = record.find("Success");
    return success != record.end() && success->is_boolean() && success->get<bool>() ? 0 : 1;
}

} // namespace orvane::core
