// core_tests: the unit tests, or, when started with -Action by the worker tests, an echo
// worker that writes what it parsed from its command line into its result record.
#include <gtest/gtest.h>

#include <span>

#include "core/command_line.h"
#include "core/parameters.h"
#include "core/text.h"
#include "core/worker.h"

namespace {

using namespace orvane::core;

bool StartedAsWorker(const std::vector<std::wstring>& arguments) {
    for (const auto& argument : arguments)
        if (argument == L"-Action") return true;
    return false;
}

int RunEchoWorker(const std::vector<std::wstring>& arguments) {
    const WorkerRequest parameters = WorkerRequest::Parse(std::span(arguments).subspan(1));
    Record start;
    return RunWorker(parameters, start, [](const WorkerRequest& p, Record& record) {
        record["Action"] = WideToUtf8(ModeName(p.action));
        record["Target"] = WideToUtf8(p.target);
        record["LogPath"] = WideToUtf8(p.logPath);
        record["ResultPath"] = WideToUtf8(p.resultPath);
        record["Selections"] = WideToUtf8(p.selections);
        record["ProgressPath"] = WideToUtf8(p.progressPath);
        record["ReadyPath"] = WideToUtf8(p.readyPath);
        record["StopPath"] = WideToUtf8(p.stopPath);
        record["PasswordFile"] = WideToUtf8(p.passwordFile);
        record["OverwriteExisting"] = p.overwriteExisting;
        record["VerifyCopy"] = p.verifyCopy;
    });
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const auto arguments = ProcessArguments();
    if (StartedAsWorker(arguments)) return RunEchoWorker(arguments);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
