/*
 * Runs the DISM and system file checker steps of the Analyze or Repair mode one after the other
 * and puts their output in the job's log. RunRepairWorker checks the rights and picks the step
 * table before it replaces the log, then runs each step and judges its exit code. A stopped tool
 * or an exit code that is not accepted leaves the loop as an exception, so the next tool does not
 * start. The remaining functions choose steps, build texts or decode output.
 */
#include "maintenance/repair_worker.h"

#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/modes.h"
#include "core/process.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/worker.h"
#include "maintenance/print_brm.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis.";

constexpr RepairStep kAnalyzeSteps[] = {
    {L"dism.exe", L"/Online /Cleanup-Image /ScanHealth", L"DISM analyse"},
    {L"sfc.exe", L"/verifyonly", L"SFC vérification"},
};
constexpr RepairStep kRepairSteps[] = {
    {L"dism.exe", L"/Online /Cleanup-Image /RestoreHealth", L"DISM réparation"},
    {L"sfc.exe", L"/scannow", L"SFC réparation"},
};

// Splits at spaces and drops empty pieces: "/Online /Cleanup-Image /ScanHealth" gives three
// arguments, and a doubled space adds none. Quotes have no meaning here, so a step table cannot
// hold an argument that contains a space.
std::vector<std::wstring> Words(std::wstring_view text) {
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L' ', start);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool LooksLikeUtf16(std::string_view bytes) noexcept {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    size_t zeroHigh = 0, zeroLow = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i] == 0) ++zeroLow;
        if (bytes[i + 1] == 0) ++zeroHigh;
    }
    const size_t characters = bytes.size() / 2;
    // At least half the units need a zero high byte, and zero low bytes must number under a
    // quarter of those. "OK" as 4F 00 4B 00 gives zeroHigh 2 and zeroLow 0, which passes; a block
    // of zeros has equal counts and fails.
    return zeroHigh * 2 >= characters && zeroLow * 4 < zeroHigh;
}

} // namespace

// The spans view constant arrays of static lifetime, so callers may keep them. An empty span means
// the mode has no steps.
std::span<const RepairStep> RepairSteps(core::Mode mode) {
    if (mode == core::Mode::Repair) return kRepairSteps;
    if (mode == core::Mode::Analyze) return kAnalyzeSteps;
    return {};
}

bool AcceptedRepairExitCode(DWORD code) noexcept {
    return code == 0 || code == 3010;
}

std::wstring RepairLogHeading(core::Mode mode, const core::Instant& now) {
    return L"Diagnostic Windows (" + std::wstring(core::ModeName(mode)) + L") : " + core::SortableLocal(now);
}

std::wstring RepairSectionLine(const RepairStep& step) {
    return L"=== " + std::wstring(step.label) + L" " + std::wstring(step.arguments) + L" ===";
}

std::wstring RepairExitCodeMessage(const RepairStep& step, DWORD code) {
    return std::wstring(step.label) + L" a retourné le code " + ExitCodeText(code);
}

std::wstring RepairSuccessMessage(core::Mode mode) {
    return mode == core::Mode::Repair
               ? L"Réparation DISM et SFC terminée. Un redémarrage peut être nécessaire."
               : L"Analyse DISM et SFC terminée sans demande de réparation. Consulte le journal.";
}

std::wstring RepairOutputText(std::string_view bytes) {
    // Text with a byte-order mark is left to core::ToolOutputText. Reading the first two bytes
    // relies on LooksLikeUtf16 having already turned away shorter input.
    if (!LooksLikeUtf16(bytes) ||
        (static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE))
        return core::ToolOutputText(bytes);
    std::wstring text(bytes.size() / 2, L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

RepairSystem SystemRepair() {
    return {core::TestOrvaneAdmin, [](std::wstring_view program) { return core::SystemToolPath(program); },
            core::Now};
}

int InvokeRepairWorker(const core::WorkerRequest& parameters) {
    return RunRepairWorker(parameters, SystemRepair());
}

int RunRepairWorker(const core::WorkerRequest& parameters, const RepairSystem& system) {
    core::Record start = core::WorkerStartRecord(parameters.action, parameters);
    start["Cancelled"] = false;
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        if (!system.isAdmin()) throw core::Error(kNoAdminMessage);
        const std::span<const RepairStep> steps = RepairSteps(p.action);
        // Tested ahead of Replace, so an unknown mode does not wipe the log here.
        if (steps.empty()) throw core::Error(L"Mode de diagnostic inconnu.");
        core::LogFile logFile(p.logPath, core::UserRights::OfThisWorker());
        logFile.Replace();
        logFile.Write(std::string(core::kUtf8Bom) +
                      core::WideToUtf8(RepairLogHeading(p.action, system.now())) + "\r\n");
        const auto log = [&](std::wstring_view text) { logFile.Line(text); };
        for (const RepairStep& step : steps) {
            core::TestOrvaneCancel(p.stopPath);
            log(RepairSectionLine(step));
            core::ToolOptions options;
            // The encoding is judged on a whole buffer, so the two streams are kept apart:
            // single-byte text mixed into UTF-16 would upset the byte pairs.
            options.streams = core::ToolStreams::Separate;
            options.stopPath = p.stopPath;
            const std::vector<std::wstring> arguments = Words(step.arguments);
            const core::ToolRun run = core::RunTool(system.toolPath(step.program), arguments, options);
            if (run.end == core::ToolEnd::Stopped) {
                record["Cancelled"] = true;
                throw core::Error(kRepairStoppedMessage);
            }
            // Logged before the exit code is judged, so that the output of a failing tool can
            // still be read.
            log(RepairOutputText(run.output));
            log(RepairOutputText(run.errors));
            if (!AcceptedRepairExitCode(run.exitCode))
                throw core::Error(RepairExitCodeMessage(step, run.exitCode));
        }
        core::SetWorkerOutcome(record, true, RepairSuccessMessage(p.action));
    });
}

} // namespace orvane::maintenance
