// Get-OrvaneSecurityNotes: the notes as plain functions of the readings.
#include "diagnostics/security_notes.h"

#include <algorithm>
#include <cwctype>

namespace orvane::diagnostics {

namespace {

std::wstring Lower(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    // The accented capital the French tool writes ("DÉSACTIVÉ") has no C-locale lower case.
    std::replace(lower.begin(), lower.end(), L'\u00C9', L'\u00E9');
    return lower;
}

bool Contains(const std::wstring& text, std::wstring_view part) {
    return text.find(part) != std::wstring::npos;
}

} // namespace

// Readiness counts only when a TPM is present; otherwise the flag is ignored.
std::wstring TpmNote(const TpmReading& tpm) {
    if (!tpm.present) return L"TPM : Absent";
    return tpm.ready ? L"TPM : Présent, prêt" : L"TPM : Présent, non prêt";
}

std::wstring SecureBootNote(bool enabled) {
    return enabled ? L"Secure Boot : Activé" : L"Secure Boot : Désactivé";
}

// Searches the tool's output for English or French state words, after lowering it so that case
// does not matter. Text with none of them gives "À vérifier" rather than a guess.
std::wstring RecoveryNote(std::wstring_view output) {
    // Line breaks count as blanks, as when the lines are joined.
    const std::wstring text = Lower(output);
    const wchar_t* state = L"À vérifier";
    // The disabled words must be tested first, because "désactivé" contains "activé" and would
    // otherwise be reported as enabled. Output holding both kinds of word therefore counts as
    // disabled.
    if (Contains(text, L"disabled") || Contains(text, L"d\u00e9sactiv\u00e9"))
        state = L"Désactivée";
    else if (Contains(text, L"enabled") || Contains(text, L"activ\u00e9"))
        state = L"Activée";
    return std::wstring(L"Récupération Windows (WinRE) : ") + state;
}

// The second line is constant, whatever the reading says.
std::vector<std::wstring> BitLockerNotes(const BitLockerReading& volume) {
    return {L"BitLocker : " + volume.protectionStatus + L" ; protecteur récupération : " +
                (volume.recoveryPassword ? L"présent" : L"non détecté"),
            kBitLockerKeyNote};
}

// Each reading has its own try block, so one that throws costs only its own note and the later
// ones still run. The order of the blocks is the order of the lines.
std::vector<std::wstring> GetOrvaneSecurityNotes(SecurityReadings& readings) {
    std::vector<std::wstring> notes;
    try {
        notes.push_back(TpmNote(readings.Tpm()));
    } catch (...) {
        notes.push_back(kTpmUnknown);
    }
    try {
        notes.push_back(SecureBootNote(readings.SecureBoot()));
    } catch (...) {
        notes.push_back(kSecureBootUnknown);
    }
    try {
        notes.push_back(RecoveryNote(readings.RecoveryToolOutput()));
    } catch (...) {
        notes.push_back(kRecoveryUnknown);
    }
    try {
        // A failed reading throws before the loop adds a line, so the single fallback line stands
        // in for both BitLocker lines.
        for (std::wstring& line : BitLockerNotes(readings.BitLocker()))
            notes.push_back(std::move(line));
    } catch (...) {
        notes.push_back(kBitLockerUnknown);
    }
    return notes;
}

} // namespace orvane::diagnostics
