// The security readings of this PC: TPM and BitLocker through the system's management
// instrumentation, Secure Boot from the firmware state the system keeps in the registry
// (readable without elevation), the recovery environment through reagentc.exe /info.
#include <windows.h>

#include <exception>
#include <thread>

#include "core/com.h"
#include "core/error.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/wmi.h"
#include "diagnostics/security_notes.h"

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

// Runs `read` on a thread of its own, in the multithreaded apartment, whatever COM the
// window's thread uses; waits for it and passes on its answer or its error.
template <typename Result, typename Read> Result OnComThread(Read read) {
    Result result{};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            const core::ComInitialization com;
            if (!com.usable()) throw core::Error(L"WMI : COM indisponible");
            result = read();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return result;
}

// The ProtectionStatus of a volume as its enumeration names it.
std::wstring ProtectionStatusText(long status) {
    switch (status) {
    case 0:
        return L"Off";
    case 1:
        return L"On";
    default:
        return L"Unknown";
    }
}

class Native final : public SecurityReadings {
public:
    TpmReading Tpm() override {
        return OnComThread<TpmReading>([] {
            // A time-out throws: the TPM is then unknown, not absent.
            core::WmiConnection tpm(L"ROOT\\CIMV2\\Security\\MicrosoftTpm", core::WmiPrivacy::Encrypted);
            const core::WmiObject row = First(tpm, L"SELECT * FROM Win32_Tpm");
            if (!row) return TpmReading{false, false};
            const bool ready = BoolProperty(row.get(), L"IsEnabled_InitialValue") &&
                               BoolProperty(row.get(), L"IsActivated_InitialValue") &&
                               BoolProperty(row.get(), L"IsOwned_InitialValue");
            return TpmReading{true, ready};
        });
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

    BitLockerReading BitLocker() override {
        const std::wstring drive = core::SystemDrive();
        return OnComThread<BitLockerReading>([&drive] {
            core::WmiConnection encryption(L"ROOT\\CIMV2\\Security\\MicrosoftVolumeEncryption",
                                           core::WmiPrivacy::Encrypted);
            const core::WmiObject row = First(
                encryption, L"SELECT * FROM Win32_EncryptableVolume WHERE DriveLetter='" + drive + L"'");
            if (!row) throw core::Error(L"BitLocker : volume " + drive + L" introuvable");
            BitLockerReading reading;
            const std::optional<int64_t> status = core::WmiInteger(row.get(), L"ProtectionStatus");
            if (!status) throw core::Error(L"BitLocker : ProtectionStatus illisible");
            reading.protectionStatus = ProtectionStatusText(static_cast<long>(*status));
            reading.recoveryPassword = HasRecoveryPassword(encryption, row.get());
            return reading;
        });
    }

private:
    // GetKeyProtectors with KeyProtectorType 3 (numerical password): any protector id back.
    static bool HasRecoveryPassword(core::WmiConnection& encryption, IWbemClassObject* volume) {
        const std::optional<std::wstring> path = core::WmiText(volume, L"__PATH");
        if (!path) throw core::Error(L"BitLocker : chemin du volume absent");
        const core::WmiObject output =
            encryption.Call(*path, L"Win32_EncryptableVolume", L"GetKeyProtectors",
                            [](IWbemClassObject* in) { core::SetWmiInteger(in, L"KeyProtectorType", 3); });
        return core::WmiArraySize(output.get(), L"VolumeKeyProtectorID") > 0;
    }
};

} // namespace

std::unique_ptr<SecurityReadings> NativeSecurityReadings() {
    return std::make_unique<Native>();
}

} // namespace orvane::diagnostics
