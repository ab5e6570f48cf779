#include "diagnostics/pc_summary_worker.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <cwctype>

#include "core/error.h"
#include "core/exchange.h"
#include "core/result_record.h"
#include "core/files.h"
#include "core/text.h"
#include "core/wmi.h"
#include "diagnostics/probe_rules.h"
#include "diagnostics/registry_values.h"

namespace orvane::diagnostics {

namespace {

using core::WideToUtf8;

constexpr std::chrono::milliseconds kWmiTimeout{7000};
constexpr wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// A WMI number (given as text) above 0, or none.
std::optional<uint64_t> PositiveNumber(const std::optional<std::wstring>& text) {
    if (!text || text->empty() || text->size() > 20) return std::nullopt;
    for (const wchar_t c : *text)
        if (!std::iswdigit(c)) return std::nullopt;
    const uint64_t value = std::wcstoull(text->c_str(), nullptr, 10);
    if (value == 0) return std::nullopt;
    return value;
}

void WindowsStep(core::Record& record) {
    const auto value = [](const wchar_t* name) {
        return RegistryText(HKEY_LOCAL_MACHINE, kVersionKey, name);
    };
    const std::optional<std::wstring> build = value(L"CurrentBuildNumber");
    const std::optional<std::wstring> edition = value(L"EditionID");
    const std::optional<std::wstring> display = value(L"DisplayVersion");
    record["Windows"] =
        WideToUtf8(WindowsText(build.value_or(L""), edition.value_or(L""),
                               display ? std::optional<std::wstring_view>(*display) : std::nullopt));
}

void ComputerStep(core::Record& record, const std::wstring& locale) {
    const std::array<std::wstring, 3> properties{L"Manufacturer", L"Model", L"TotalPhysicalMemory"};
    std::vector<core::WmiRow> rows;
    try {
        rows = core::WmiQuery(L"ROOT\\CIMV2",
                              L"SELECT Manufacturer, Model, TotalPhysicalMemory FROM Win32_ComputerSystem",
                              properties, kWmiTimeout);
        if (rows.empty()) throw core::Error(L"Win32_ComputerSystem vide");
    } catch (...) {
        record["Model"] = WideToUtf8(core::EnvironmentVariable(L"COMPUTERNAME"));
        return;
    }
    const core::WmiRow& row = rows.front();
    record["Model"] = WideToUtf8(core::TrimUnicodeSpace(row.at(L"Manufacturer").value_or(L"") + L" " +
                                                        row.at(L"Model").value_or(L"")));
    if (const auto memory = PositiveNumber(row.at(L"TotalPhysicalMemory")))
        record["RAM"] = WideToUtf8(RamText(*memory, locale));
}

void ProcessorStep(core::Record& record) {
    const std::array<std::wstring, 1> properties{L"Name"};
    const std::vector<core::WmiRow> rows =
        core::WmiQuery(L"ROOT\\CIMV2", L"SELECT Name FROM Win32_Processor", properties, kWmiTimeout);
    if (rows.empty()) return;
    record["CPU"] = WideToUtf8(CleanProcessorName(rows.front().at(L"Name").value_or(L"")));
}

void DriveStep(core::Record& record, const std::wstring& locale) {
    ULARGE_INTEGER available{}, total{};
    if (!::GetDiskFreeSpaceExW(L"C:\\", &available, &total, nullptr) || total.QuadPart == 0) return;
    record["Drive"] = WideToUtf8(DriveText(available.QuadPart, total.QuadPart, locale));
}

// A step that fails leaves its keys as they were.
template <typename Step> void Guarded(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

core::Record GatherPCSummaryRecord(const std::wstring& locale) {
    core::Record record = PCSummaryFallbackRecord();
    Guarded([&] { WindowsStep(record); });
    Guarded([&] { ComputerStep(record, locale); });
    Guarded([&] { ProcessorStep(record); });
    Guarded([&] { DriveStep(record, locale); });
    return record;
}

int InvokePCSummaryWorker(const core::WorkerRequest& parameters) {
    core::Record record = PCSummaryFallbackRecord();
    try {
        record = GatherPCSummaryRecord();
    } catch (...) {
    }
    core::SaveWorkerResult(parameters.resultPath, record);
    return 0;
}

} // namespace orvane::diagnostics
