// The security readings of this PC: TPM and BitLocker through the system's management
// instrumentation, Secure Boot from the firmware state the system keeps in the registry
// (readable without elevation), the recovery environment through reagentc.exe /info.
#include <windows.h>
#include <wbemidl.h>

#include <exception>
#include <thread>

#include "core/com.h"
#include "core/error.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/unique_handle.h"
#include "diagnostics/security_notes.h"

namespace orvane::diagnostics {

namespace {

// A query that has not answered by then counts as failed.
constexpr LONG kWmiTimeoutMs = 15000;
// reagentc.exe answers at once; a hung one must not hold the window for long.
constexpr std::chrono::seconds kRecoveryToolTimeout{30};

void Check(HRESULT result, const wchar_t* what) {
    if (FAILED(result)) {
        wchar_t code[16];
        ::swprintf(code, 16, L"%08lX", static_cast<unsigned long>(result));
        throw core::Error(std::wstring(L"WMI : ") + what + L" (0x" + code + L")");
    }
}

// One namespace of the management instrumentation, for the calling thread.
class WmiNamespace {
public:
    explicit WmiNamespace(const wchar_t* path) {
        ComPtr<IWbemLocator> locator;
        Check(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                 locator.putVoid()),
              L"service");
        const core::UniqueBstr space = core::NewBstr(path);
        Check(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     services_.put()),
              L"connexion");
        ::CoSetProxyBlanket(services_.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                            RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    }

    // The first instance the query returns; null when there is none.
    core::ComPtr<IWbemClassObject> First(const std::wstring& wql) {
        const core::UniqueBstr language = core::NewBstr(L"WQL");
        const core::UniqueBstr query = core::NewBstr(wql);
        core::ComPtr<IEnumWbemClassObject> rows;
        Check(services_->ExecQuery(language.get(), query.get(),
                                   WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   rows.put()),
              L"requête");
        core::ComPtr<IWbemClassObject> row;
        ULONG count = 0;
        Check(rows->Next(kWmiTimeoutMs, 1, row.put(), &count), L"lecture");
        if (count == 0) row.reset();
        return row;
    }

    IWbemServices* get() const noexcept { return services_.get(); }

private:
    template <typename T> using ComPtr = core::ComPtr<T>;
    core::ComPtr<IWbemServices> services_;
};

core::UniqueVariant Property(IWbemClassObject* row, const wchar_t* name) {
    core::UniqueVariant value;
    Check(row->Get(name, 0, value.put(), nullptr, nullptr), name);
    return value;
}

bool BoolProperty(IWbemClassObject* row, const wchar_t* name) {
    const core::UniqueVariant value = Property(row, name);
    if (value.get().vt != VT_BOOL) throw core::Error(std::wstring(L"WMI : ") + name + L" absent");
    return value.get().boolVal != VARIANT_FALSE;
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
            WmiNamespace tpm(L"ROOT\\CIMV2\\Security\\MicrosoftTpm");
            const core::ComPtr<IWbemClassObject> row = tpm.First(L"SELECT * FROM Win32_Tpm");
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
            WmiNamespace encryption(L"ROOT\\CIMV2\\Security\\MicrosoftVolumeEncryption");
            const core::ComPtr<IWbemClassObject> row =
                encryption.First(L"SELECT * FROM Win32_EncryptableVolume WHERE DriveLetter='" + drive + L"'");
            if (!row) throw core::Error(L"BitLocker : volume " + drive + L" introuvable");
            BitLockerReading reading;
            {
                const core::UniqueVariant status = Property(row.get(), L"ProtectionStatus");
                core::UniqueVariant number;
                if (FAILED(::VariantChangeType(number.put(), const_cast<VARIANT*>(&status.get()), 0, VT_I4)))
                    throw core::Error(L"BitLocker : ProtectionStatus illisible");
                reading.protectionStatus = ProtectionStatusText(number.get().lVal);
            }
            reading.recoveryPassword = HasRecoveryPassword(encryption.get(), row.get());
            return reading;
        });
    }

private:
    // GetKeyProtectors with KeyProtectorType 3 (numerical password): any protector id back.
    static bool HasRecoveryPassword(IWbemServices* services, IWbemClassObject* volume) {
        const core::UniqueVariant path = Property(volume, L"__PATH");
        if (path.get().vt != VT_BSTR) throw core::Error(L"BitLocker : chemin du volume absent");
        core::ComPtr<IWbemClassObject> volumeClass, inputClass, input, output;
        const core::UniqueBstr className = core::NewBstr(L"Win32_EncryptableVolume");
        Check(services->GetObject(className.get(), 0, nullptr, volumeClass.put(), nullptr), L"classe");
        Check(volumeClass->GetMethod(L"GetKeyProtectors", 0, inputClass.put(), nullptr), L"méthode");
        Check(inputClass->SpawnInstance(0, input.put()), L"paramètres");
        VARIANT type;
        ::VariantInit(&type);
        type.vt = VT_I4;
        type.lVal = 3;
        Check(input->Put(L"KeyProtectorType", 0, &type, 0), L"paramètres");
        const core::UniqueBstr method = core::NewBstr(L"GetKeyProtectors");
        Check(services->ExecMethod(path.get().bstrVal, method.get(), 0, nullptr, input.get(), output.put(),
                                   nullptr),
              L"GetKeyProtectors");
        const core::UniqueVariant ids = Property(output.get(), L"VolumeKeyProtectorID");
        if (!(ids.get().vt & VT_ARRAY) || !ids.get().parray) return false;
        LONG lower = 0, upper = -1;
        ::SafeArrayGetLBound(ids.get().parray, 1, &lower);
        ::SafeArrayGetUBound(ids.get().parray, 1, &upper);
        return upper >= lower;
    }
};

} // namespace

std::unique_ptr<SecurityReadings> NativeSecurityReadings() {
    return std::make_unique<Native>();
}

} // namespace orvane::diagnostics
