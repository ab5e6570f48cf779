/*
 * Fills the PC column's record from the registry, two WMI queries and the disk space call.
 * GatherPCSummaryRecord starts from the fallback record and runs four steps in turn, each writing
 * its own fields through the shared reference, so no step depends on another's result.
 * InvokePCSummaryWorker then saves whatever was gathered.
 */
#include "diagnostics/pc_summary_worker.h"

#include <windows.h>

#include <chrono>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/text.h"
#include "core/wmi.h"
#include "diagnostics/probe_rules.h"
#include "diagnostics/registry_values.h"

namespace orvane::diagnostics {

namespace {

constexpr std::chrono::milliseconds kWmiTimeout{7000};
constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

void WindowsStep(PCSummaryRecord& record) {
    const auto value = [](const wchar_t* name) {
        return RegistryText(HKEY_LOCAL_MACHINE, kVersionKey, name);
    };
    const std::optional<std::wstring> build = value(L"CurrentBuildNumber");
    const std::optional<std::wstring> edition = value(L"EditionID");
    const std::optional<std::wstring> display = value(L"DisplayVersion");
    // A missing value does not stop the step: WindowsText treats an empty build number as build 0,
    // hence Windows 10, and a missing display version as "version inconnue".
    record.windows = WindowsText(build.value_or(L""), edition.value_or(L""),
                                 display ? std::optional<std::wstring_view>(*display) : std::nullopt);
}

void ComputerStep(PCSummaryRecord& record, const std::wstring& locale) {
    std::optional<int64_t> memory;
    try {
        core::WmiConnection cimv2(L"ROOT\\CIMV2", core::WmiPrivacy::Default, kWmiTimeout);
        const std::vector<core::WmiObject> systems =
            cimv2.Query(L"SELECT Manufacturer, Model, TotalPhysicalMemory FROM Win32_ComputerSystem");
        // An empty answer is thrown so that it ends in the handler below, which shows the
        // computer's name in place of the model.
        if (systems.empty()) throw core::Error(L"Win32_ComputerSystem vide");
        // Borrowed from systems, which has to outlive its use.
        IWbemClassObject* system = systems.front().get();
        const std::wstring manufacturer = core::WmiText(system, L"Manufacturer").value_or(L"");
        const std::wstring model = core::WmiText(system, L"Model").value_or(L"");
        memory = core::WmiInteger(system, L"TotalPhysicalMemory");
        record.model = core::TrimUnicodeSpace(manufacturer + L" " + model);
    } catch (...) {
        record.model = core::EnvironmentVariable(L"COMPUTERNAME");
        return;
    }
    // Formatted outside the try block, so that an exception here does not replace the model just
    // read with the computer's name. An absent or non-positive size leaves the fallback text.
    if (memory && *memory > 0) record.ram = RamText(static_cast<uint64_t>(*memory), locale);
}

void ProcessorStep(PCSummaryRecord& record) {
    core::WmiConnection cimv2(L"ROOT\\CIMV2", core::WmiPrivacy::Default, kWmiTimeout);
    const std::vector<core::WmiObject> processors = cimv2.Query(L"SELECT Name FROM Win32_Processor");
    if (processors.empty()) return;
    record.cpu = CleanProcessorName(core::WmiText(processors.front().get(), L"Name").value_or(L""));
}

void DriveStep(PCSummaryRecord& record, const std::wstring& locale) {
    ULARGE_INTEGER available{}, total{};
    // available is what the calling user may use, which a quota can make smaller than the free
    // space on the drive. A zero total leaves the fallback text.
    if (!::GetDiskFreeSpaceExW(L"C:\\", &available, &total, nullptr) || total.QuadPart == 0) return;
    record.drive = DriveText(available.QuadPart, total.QuadPart, locale);
}

// A step that fails leaves its keys as they were.
template <typename Step> void Guarded(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

PCSummaryRecord GatherPCSummaryRecord(const std::wstring& locale) {
    PCSummaryRecord record = PCSummaryFallbackRecord();
    Guarded([&] { WindowsStep(record); });
    Guarded([&] { ComputerStep(record, locale); });
    Guarded([&] { ProcessorStep(record); });
    Guarded([&] { DriveStep(record, locale); });
    return record;
}

int InvokePCSummaryWorker(const core::WorkerRequest& parameters) {
    PCSummaryRecord record = PCSummaryFallbackRecord();
    try {
        record = GatherPCSummaryRecord();
    } catch (...) {
    }
    SaveProbeRecord(parameters.resultPath, record);
    return 0;
}

} // namespace orvane::diagnostics
