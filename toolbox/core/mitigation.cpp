#include "core/mitigation.h"

#include <windows.h>

namespace orvane::core {

bool TurnsOnRedirectionTrust(Mode mode, bool elevated) noexcept {
    return mode != Mode::GUI && elevated;
}

void EnforceRedirectionTrust() noexcept {
    using SetPolicyFunction = BOOL(WINAPI*)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return;
    const auto setPolicy = reinterpret_cast<SetPolicyFunction>(
        reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetProcessMitigationPolicy")));
    if (!setPolicy) return;
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy{};
    policy.EnforceRedirectionTrust = 1;
    // Systems before Windows 10 21H2 (and Wine) refuse or ignore this policy: nothing to do then.
    setPolicy(ProcessRedirectionTrustPolicy, &policy, sizeof policy);
}

} // namespace orvane::core
