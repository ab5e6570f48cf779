// The test build of the toolbox: the shipped window with scripted workers in place of the
// real ones, so the job runner can be driven end to end. It is never shipped.
//
// Card 09 starts a FilesBackup job, card 28 a NetworkTest job, both with the scripted
// worker; the other cards are the shipped ones. The environment variable ORVANE_TEST_JOB picks what the
// worker does:
//   success          writes a record Success true, Message "Travail simulé terminé."
//   failure          writes a record Success false, Message "Échec simulé."
//   no-record        ends with exit code 1 and no record
//   malformed        writes valid JSON of another shape (Success a text, no Message), exit 0
//   progress         (FilesBackup) writes progress for about 15 s, testing the stop file
//                    between steps, then succeeds; a stop ends it through its failure path
//   ignore-stop      runs until it is killed, ignoring the stop file
#include <windows.h>

#include <string>
#include <utility>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/progress_record.h"
#include "core/text.h"
#include "core/worker.h"
#include "card_table.h"
#include "workers.h"

namespace orvane {

namespace {

int ScriptedWorker(const core::WorkerRequest& parameters) {
    core::Record start;
    start["Action"] = core::WideToUtf8(core::ModeName(parameters.action));
    start["Log"] = core::WideToUtf8(parameters.logPath);
    return core::RunWorker(parameters, start, [](const core::WorkerRequest& p, core::Record& record) {
        const std::wstring script = core::EnvironmentVariable(L"ORVANE_TEST_JOB");
        core::WriteWholeFile(p.logPath, "journal du travail simulé\r\n");
        if (script == L"failure") throw core::Error(L"Échec simulé.");
        if (script == L"no-record") ::ExitProcess(1);
        if (script == L"malformed") {
            core::WriteWholeFile(p.resultPath,
                                 "\xEF\xBB\xBF{\"Success\":\"oui\",\"Action\":\"FilesBackup\"}\r\n");
            ::ExitProcess(0);
        }
        if (script == L"ignore-stop") {
            for (;;)
                ::Sleep(100);
        }
        if (script == L"progress") {
            const int64_t total = 3LL * 1073741824 + 536870912; // 3.5 Go
            core::WriteOrvaneProgress(p.progressPath, {core::ProgressPhase::Analysis, 0, 0, L"", 0, 0});
            for (int step = 0; step < 100; ++step) {
                ::Sleep(150);
                // Like a copy that finishes its current file, it stops a moment after the request.
                if (core::PathExists(p.stopPath)) ::Sleep(2000);
                core::TestOrvaneCancel(p.stopPath);
                if (step < 10) continue;
                const int copied = step - 9;
                core::WriteOrvaneProgress(
                    p.progressPath,
                    {core::ProgressPhase::Copy, total / 30 * copied, total,
                     L"C:\\Users\\Test\\Documents\\fichier-" + std::to_wstring(copied) + L".txt", copied,
                     30});
            }
        }
        record["Message"] = "Travail simulé terminé.";
    });
}

} // namespace

WorkerEntry FindWorker(core::Mode mode) noexcept {
    return mode == core::Mode::FilesBackup || mode == core::Mode::NetworkTest ? &ScriptedWorker : nullptr;
}

} // namespace orvane

namespace orvane::ui {

// The shipped card table, but cards 09 and 28 start their scripted job at once.
std::span<const Card> Cards() noexcept {
    static const std::array<Card, 29> cards = [] {
        std::array<Card, 29> rows = kCardTable;
        for (Card& row : rows) {
            if (row.number == 9) {
                row.action = [](Host& host, CardBindings&) {
                    JobStart start;
                    start.selections.backupSelections = L"Documents";
                    host.BeginOrvaneJob(core::Mode::FilesBackup, core::TempFolder(), start);
                };
            }
            if (row.number == 28)
                row.action = [](Host& host, CardBindings&) {
                    host.BeginOrvaneJob(core::Mode::NetworkTest, L"");
                };
        }
        return rows;
    }();
    return cards;
}

} // namespace orvane::ui
