// The read-only security checks of the check-and-backups dialog: TPM, Secure Boot, the
// Windows recovery environment and BitLocker on the system drive. Each reading sits behind
// a small interface (the test platform has none of them); each line is read on its own and
// falls back to its own text when its reading fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::diagnostics {

struct TpmReading {
    bool present = false;
    bool ready = false;
};

struct BitLockerReading {
    std::wstring protectionStatus; // "On", "Off" or "Unknown": maintenance::ProtectionStatusName
    bool recoveryPassword = false; // a key protector of the recovery-password kind exists
};

// The system's answers. Each throws core::Error when it cannot be read.
class SecurityReadings {
public:
    virtual ~SecurityReadings() = default;
    virtual TpmReading Tpm() = 0;
    virtual bool SecureBoot() = 0;
    // reagentc.exe /info: standard output and errors, as text. Throws when it cannot run.
    virtual std::wstring RecoveryToolOutput() = 0;
    virtual BitLockerReading BitLocker() = 0;
};

// The readings of this PC, with the window's rights.
std::unique_ptr<SecurityReadings> NativeSecurityReadings();

inline constexpr wchar_t kTpmUnknown[] = L"TPM : inconnu";
inline constexpr wchar_t kSecureBootUnknown[] = L"Secure Boot : indisponible / inconnu";
inline constexpr wchar_t kRecoveryUnknown[] = L"Récupération Windows : inconnue";
inline constexpr wchar_t kBitLockerUnknown[] = L"BitLocker / clé : inconnu, à vérifier manuellement";
inline constexpr wchar_t kBitLockerKeyNote[] = L"Clé sauvegardée hors du PC : non vérifiable automatiquement";

std::wstring TpmNote(const TpmReading& tpm);
std::wstring SecureBootNote(bool enabled);
// From the recovery tool's output, its lines joined with blanks.
std::wstring RecoveryNote(std::wstring_view output);
std::vector<std::wstring> BitLockerNotes(const BitLockerReading& volume);

// Get-OrvaneSecurityNotes: TPM, Secure Boot, WinRE, BitLocker (one or two lines).
std::vector<std::wstring> GetOrvaneSecurityNotes(SecurityReadings& readings);

} // namespace orvane::diagnostics
