// The security readings of this PC: TPM through the system's management instrumentation,
// BitLocker through maintenance's one reader of it, Secure Boot from the firmware state the
// system keeps in the registry (readable without elevation), the recovery environment through
// reagentc.exe /info. Each runs on its caller's thread (the dialog's background task): a WMI
// connection takes COM as that thread has it, or the multithreaded apartment.
#include <windows.h>

#include "core/error.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/wmi.h"
#include "diagnostics/security_notes.h"
#include "maintenance/bitlocker_status.h"

namespace orvane::diagnostics {

namespace {

// reagentc.exe answers at once; a hung one must not hold the window for long.
constexpr std::chrono::seconds kRecoveryToolTimeout{30};

// The first instance the query gives; null when there is none.
core::WmiObject First(core::WmiConnection& connection, const std::wstring& wql) {
    std::vector<core::WmiObject> rows = connection.Query(wql);
    return rows.empty() ? core::WmiObject() : std::move(rows.front());
}

bool BoolProperty(IWbemClassObject* row, const wchar_t* name) {
    const std::optional<bool> value = core::WmiBool(row, name);
    if (!value) throw core::Error(std::wstring(L"WMI : ") + name + L" absent");
    return *value;
}

class Native final : public SecurityReadings {
public:
    TpmReading Tpm() override {
        // A time-out throws: the TPM is then unknown, not absent.
        core::WmiConnection tpm(L"ROOT\\CIMV2\\Security\\MicrosoftTpm", core::WmiPrivacy::Encrypted);
        const core::WmiObject row = First(tpm, L"SELECT * FROM Win32_Tpm");
        if (!row) return TpmReading{false, false};
        const bool ready = BoolProperty(row.get(), L"IsEnabled_InitialValue") &&
                           BoolProperty(row.get(), L"IsActivated_InitialValue") &&
                           BoolProperty(row.get(), L"IsOwned_InitialValue");
        return TpmReading{true, ready};
    }

    bool SecureBoot() override {
        DWORD value = 0;
        DWORD size = sizeof value;
        const LSTATUS status =
            ::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\SecureBoot\\State",
                           L"UEFISecureBootEnabled", RRF_RT_REG_DWORD, nullptr, &value, &size);
        if (status != ERROR_SUCCESS) throw core::SystemError(static_cast<DWORD>(status));
        return value != 0;
    }

    std::wstring RecoveryToolOutput() override {
        const std::wstring arguments[] = {L"/info"};
        core::ToolOptions options;
        options.timeout = kRecoveryToolTimeout;
        const core::ToolRun run = core::RunTool(core::SystemToolPath(L"reagentc.exe"), arguments, options);
        return core::ToolOutputText(run.output);
    }

    // The system drive's volume through the one reader of BitLocker (maintenance), in its words.
    BitLockerReading BitLocker() override {
        const maintenance::BitLockerVolume volume = maintenance::DriveBitLockerVolume(core::SystemDrive());
        return BitLockerReading{volume.protection, volume.recoveryProtector};
    }
};

} // namespace

std::unique_ptr<SecurityReadings> NativeSecurityReadings() {
    return std::make_unique<Native>();
}

} // namespace orvane::diagnostics
