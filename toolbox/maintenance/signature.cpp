/*
 * Asks WinVerifyTrust about a file and reduces the answer to one SignatureStatus.
 * FileSignatureStatus runs Verify with revocation checking, runs it again without when the
 * revocation data is out of reach, and gives the last result to SignatureStatusOf. The chain's
 * error bits count only when the result is a success, which they can still turn into a refusal.
 */
#include "maintenance/signature.h"

#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>

namespace orvane::maintenance {

namespace {

// Chain errors that no valid Authenticode signature has.
constexpr DWORD kFatalChainErrors = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                                    CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_REVOKED |
                                    CERT_TRUST_IS_CYCLIC;

// The bits stay 0 when the run yields no signer or no chain, so 0 alone does not prove a good
// chain; the result must be read with it.
struct Verification {
    LONG result;
    DWORD chainErrors;
};

// One WinVerifyTrust run; its state is closed before returning.
Verification Verify(const std::wstring& path, HANDLE held, DWORD revocation) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    // With a null handle the system opens the file itself from the path.
    file.hFile = held;
    // The check reads from where the handle stands.
    if (held) ::SetFilePointerEx(held, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = revocation;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // This action keeps the provider's state alive after the call, which the chain lookup below
    // needs; it must be paired with the close action.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = revocation == WTD_REVOKE_NONE ? 0 : WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    Verification verification{::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data), 0};
    // The provider, signer and chain belong to the state data, so the error bits are copied out
    // before the state is closed.
    if (CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(data.hWVTStateData)) {
        const CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
        if (signer && signer->pChainContext)
            verification.chainErrors = signer->pChainContext->TrustStatus.dwErrorStatus;
    }
    // The same structure must be passed again, since it carries the state handle to free. The
    // result of this call is not needed: the verdict is already stored.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return verification;
}

} // namespace

SignatureStatus SignatureStatusOf(LONG trustResult, DWORD chainErrors) noexcept {
    switch (trustResult) {
    case ERROR_SUCCESS:
        // Revocation and a bad certificate signature are also in kFatalChainErrors, so they are
        // tested first; otherwise both would come out as NotTrusted.
        if (chainErrors & CERT_TRUST_IS_REVOKED) return SignatureStatus::Revoked;
        if (chainErrors & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return SignatureStatus::Invalid;
        // Bits outside the mask do not refuse the file: an unknown revocation status alone still
        // gives Valid, while a partial chain gives NotTrusted.
        return chainErrors & kFatalChainErrors ? SignatureStatus::NotTrusted : SignatureStatus::Valid;
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
        return SignatureStatus::NotSigned;
    case TRUST_E_BAD_DIGEST:
    case CRYPT_E_HASH_VALUE:
        return SignatureStatus::HashMismatch;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case CERT_E_UNTRUSTEDTESTROOT:
    case TRUST_E_EXPLICIT_DISTRUST:
        return SignatureStatus::NotTrusted;
    case CERT_E_REVOKED:
        return SignatureStatus::Revoked;
    // Every result without a case is a refusal, so a new or rare error code can never count as
    // Valid.
    default:
        return SignatureStatus::Invalid;
    }
}

SignatureStatus FileSignatureStatus(const std::wstring& path, HANDLE held) {
    Verification verification = Verify(path, held, WTD_REVOKE_WHOLECHAIN);
    // The revocation data could not be reached: the system cannot tell, so the rest decides.
    if (verification.result == CERT_E_REVOCATION_FAILURE || verification.result == CRYPT_E_REVOCATION_OFFLINE)
        verification = Verify(path, held, WTD_REVOKE_NONE);
    return SignatureStatusOf(verification.result, verification.chainErrors);
}

} // namespace orvane::maintenance
