// The security notes from fake readings: each line's rule, each line's fallback, and the
// independence of the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "diagnostics/security_notes.h"

namespace {

using namespace orvane;
using namespace orvane::diagnostics;

// Feeds fixed readings to GetOrvaneSecurityNotes and checks the lines it returns, then calls the
// wording functions directly for the remaining variants. FakeReadings answers each query from a
// field, or throws core::Error when the matching flag is set. Its defaults describe a PC with
// everything present and enabled, so a test changes only what it is about.
class FakeReadings : public SecurityReadings {
public:
    bool failTpm = false, failSecureBoot = false, failTool = false, failBitLocker = false;
    // Presence, then readiness: {true, false} is worded "Présent, non prêt".
    TpmReading tpm{true, true};
    bool secureBoot = true;
    std::wstring toolOutput = L"Windows RE status:         Enabled";
    // The status text goes into the note as it is; the flag tells whether a recovery protector
    // exists.
    BitLockerReading volume{L"On", true};

    TpmReading Tpm() override {
        if (failTpm) throw core::Error(L"Accès refusé.");
        return tpm;
    }
    bool SecureBoot() override {
        if (failSecureBoot) throw core::Error(L"Cmdlet non prise en charge sur cette plateforme.");
        return secureBoot;
    }
    std::wstring RecoveryToolOutput() override {
        if (failTool) throw core::Error(L"démarrer reagentc.exe : introuvable");
        return toolOutput;
    }
    BitLockerReading BitLocker() override {
        if (failBitLocker) throw core::Error(L"Accès refusé.");
        return volume;
    }
};

TEST(SecurityNotes, AllReadingsGiveFiveLinesInOrder) {
    FakeReadings fake;
    EXPECT_EQ(GetOrvaneSecurityNotes(fake),
              (std::vector<std::wstring>{L"TPM : Présent, prêt", L"Secure Boot : Activé",
                                         L"Récupération Windows (WinRE) : Activée",
                                         L"BitLocker : On ; protecteur récupération : présent",
                                         L"Clé sauvegardée hors du PC : non vérifiable automatiquement"}));
}

TEST(SecurityNotes, EveryFailingReadingGivesItsFallbackAndTheOthersAreStillRead) {
    FakeReadings fake;
    fake.failTpm = fake.failSecureBoot = fake.failTool = fake.failBitLocker = true;
    // Four lines and not five: a BitLocker reading that succeeds yields two notes, the second
    // about the saved key, but a failed one yields a single fallback.
    EXPECT_EQ(GetOrvaneSecurityNotes(fake), (std::vector<std::wstring>{kTpmUnknown, kSecureBootUnknown,
                                                                       kRecoveryUnknown, kBitLockerUnknown}));

    FakeReadings oneFails;
    oneFails.failSecureBoot = true;
    const std::vector<std::wstring> notes = GetOrvaneSecurityNotes(oneFails);
    // Still five, because the fallback takes the place of the failed line and the later notes keep
    // their positions.
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0], L"TPM : Présent, prêt");
    EXPECT_EQ(notes[1], kSecureBootUnknown);
    EXPECT_EQ(notes[2], L"Récupération Windows (WinRE) : Activée");
}

TEST(SecurityNotes, TpmSecureBootAndBitLockerWordings) {
    EXPECT_EQ(TpmNote({true, false}), L"TPM : Présent, non prêt");
    EXPECT_EQ(TpmNote({false, false}), L"TPM : Absent");
    EXPECT_EQ(SecureBootNote(false), L"Secure Boot : Désactivé");
    EXPECT_EQ(BitLockerNotes({L"Off", false})[0], L"BitLocker : Off ; protecteur récupération : non détecté");
}

TEST(SecurityNotes, RecoveryToolOutputsInEnglishAndFrench) {
    // "Désactivé" contains "activé", so the disabled wording must not be taken for the enabled
    // one. The capitals check that case is ignored for accented letters too, and the first output
    // surrounds the status line with others that also mention Windows RE. Output with no status
    // line, such as the tool's own error text, must give "À vérifier" and not a guess at either
    // state.
    struct Case {
        const wchar_t* output;
        const wchar_t* state;
    } cases[] = {
        {L"Windows Recovery Environment (Windows RE) and system reset configuration\r\nInformation:\r\n"
         L"    Windows RE status:         Enabled\r\n    Windows RE location:       "
         L"\\\\?\\GLOBALROOT\\device",
         L"Activée"},
        {L"    Windows RE status:         Disabled\r\n", L"Désactivée"},
        {L"    État de Windows RE :         Activé\r\n", L"Activée"},
        {L"    État de Windows RE :         Désactivé\r\n", L"Désactivée"},
        {L"ÉTAT DE WINDOWS RE : DÉSACTIVÉ", L"Désactivée"},
        {L"REAGENTC.EXE: Operation failed: 5\r\nREAGENTC.EXE: An error has occurred.", L"À vérifier"},
        {L"", L"À vérifier"},
    };
    // The tool output is printed on a mismatch, to tell which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(RecoveryNote(c.output), std::wstring(L"Récupération Windows (WinRE) : ") + c.state)
            << core::WideToUtf8(c.output);
}

} // namespace
