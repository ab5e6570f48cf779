// The Authenticode check of a downloaded file: only a valid signature (signed, the file
// unchanged since, the signer's chain trusted, not revoked where the system can tell) lets the
// file be started.
#pragma once

#include <windows.h>

#include <string>

namespace orvane::maintenance {

// What the check found, as the system names it (Get-AuthenticodeSignature's Status).
enum class SignatureStatus { Valid, NotSigned, HashMismatch, NotTrusted, Revoked, Invalid };

// The status from WinVerifyTrust's result and, when it succeeded, the signer chain's error
// bits (CERT_TRUST_* of the chain context): a success whose chain reports an untrusted root, a
// partial chain, a bad certificate signature, a revocation or a cycle is not valid.
SignatureStatus SignatureStatusOf(LONG trustResult, DWORD chainErrors) noexcept;

// The file's signature checked by the system (WinVerifyTrust, Authenticode policy, revocation
// of the whole chain; when the system cannot reach the revocation data, the check is made
// without it). With `held`, an open handle with read access to that file, the bytes are read
// through it (what is checked is what the holder holds), the path only naming the file's kind.
// Never throws for a bad file: a missing or unreadable file is Invalid.
SignatureStatus FileSignatureStatus(const std::wstring& path, HANDLE held = nullptr);

} // namespace orvane::maintenance
