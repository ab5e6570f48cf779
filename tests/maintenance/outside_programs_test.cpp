// Cards 05 and 06 through a fake system: the carried installer first, the download's checks
// (size floor, signature) before anything is started, the texts of every outcome, the
// elevated console's command line; the downloaded file held from its first byte until the
// program started from it has it (a console that reads its script late reads the checked
// bytes); and the signature statuses from the system's answers.
// Downloads from a local HTTPS server and real signatures are in tests/e2e/test_outside_programs.py.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/command_line.h"
#include "core/digest.h"
#include "core/error.h"
#include "core/files.h"
#include "core/shell.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "maintenance/download.h"
#include "maintenance/outside_programs.h"
#include "scratch.h"

namespace {

using namespace orvane::maintenance;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

// Failure messages and traces take narrow text, so the wide French strings are turned into UTF-8
// before they are printed.
std::string Utf8(std::wstring_view text) {
    return orvane::core::WideToUtf8(text);
}

// Records every step in `steps` (and shows each to `onStep`); the download writes `content`, or
// else `downloadSize` bytes (or fails). With `startForReal`, the installer and the console are
// started as the toolbox starts them.
class FakeSystem final : public OutsideProgramSystem {
public:
    // Each override writes its step with a fixed prefix. Tests compare whole lists of steps, or
    // look for one kind of step by its prefix, so a changed prefix here would make a check such as
    // "no step starts with open" pass without testing anything.
    void SetStatus(const std::wstring& text) override { Step(L"status: " + text); }
    void SetWaiting(bool waiting) override { Step(waiting ? L"wait" : L"default cursor"); }
    bool Ask(const std::wstring& text, const std::wstring& title) override {
        Step(L"ask " + title + L": " + text);
        return answer;
    }
    void ShowWarning(const std::wstring& text, const std::wstring& title) override {
        Step(L"warning " + title + L": " + text);
    }
    void ShowError(const std::wstring& text, const std::wstring& title) override {
        Step(L"error " + title + L": " + text);
    }
    // The step and the path are recorded before the failure is thrown, so a failed download still
    // appears in both lists. On success the file is finished before it is returned, and the hold
    // on it passes to the caller with the returned object.
    HeldDownload Download(const std::wstring& address, const std::wstring& path) override {
        Step(L"download " + address);
        downloaded.push_back(path);
        if (downloadFails) throw orvane::core::Error(L"Téléchargement : délai dépassé");
        HeldDownload file(path);
        // The choice depends on whether `content` is set, not on its length: an empty string set
        // there gives an empty file, not `downloadSize` bytes of filler.
        const std::string bytes = content ? *content : std::string(downloadSize, 'M');
        file.Write(bytes.data(), bytes.size());
        file.Finish();
        return file;
    }
    // The answer is the field the test chose, and the file itself is not examined. Filler bytes
    // can therefore count as validly signed, while the recorded path shows which file was asked
    // about.
    SignatureStatus Signature(const HeldDownload& file) override {
        Step(L"signature " + file.path());
        return signature;
    }
    // The step is recorded first, so `onStep` runs at the last moment before the program starts.
    void Open(const std::wstring& path) override {
        Step(L"open " + path);
        if (startForReal) orvane::core::ShellOpen(path);
    }
    // The script comes by value, so this call owns the hold. Without a real start the hold ends
    // with the parameter; with one it moves on to RunElevatedHolding, which has to keep it while
    // the console runs.
    void RunElevated(const std::wstring& program, const std::wstring& parameters,
                     HeldDownload script) override {
        Step(L"elevated " + program + L" " + parameters);
        // ERROR_CANCELLED is what Windows reports when the user declines the elevation prompt. The
        // step is already recorded by then, so a refused console still leaves its "elevated" line.
        if (consentRefused) throw orvane::core::SystemError(ERROR_CANCELLED);
        if (startForReal) RunElevatedHolding(program, parameters, std::move(script));
    }

    // The defaults describe a run where everything succeeds: the user says yes, the download works
    // and the signature is valid. A test changes only the answers it is about.
    bool answer = true, downloadFails = false, consentRefused = false, startForReal = false;
    // 30000 is the smallest installer accepted: 29999 bytes are refused for their size, while
    // 30000 go on to the signature check.
    size_t downloadSize = 30000;
    std::optional<std::string> content;
    SignatureStatus signature = SignatureStatus::Valid;
    std::vector<std::wstring> steps, downloaded;
    std::function<void(const std::wstring&)> onStep;

private:
    // The callback runs inside the call made by the code under test. What it does to a file
    // therefore happens exactly between two steps, which the tests use to attempt changes while
    // the file should be held.
    void Step(const std::wstring& step) {
        steps.push_back(step);
        if (onStep) onStep(step);
    }
};

class OutsidePrograms : public ::testing::Test {
protected:
    // The constructor only fills in paths and creates no file. As long as a test does not write
    // the carried installer itself, InstallMySoftware takes the download route.
    OutsidePrograms() {
        places.carriedInstaller = scratch / L"run\\Ninite Brave Chrome VLC Installer.exe";
        places.downloadedInstaller = scratch / L"Ninite_Brave_Chrome_VLC_Orvane.exe";
        places.temporaryFolder = scratch.path();
        places.powershell = L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
        places.installerAddress = L"https://127.0.0.1:4443/ninite.exe";
        places.launchScriptAddress = L"https://127.0.0.1:4443/win";
        places.site = L"ninite.com";
    }
    // The order matters: `scratch` is built before `places` is filled from it, and is destroyed
    // after `places` and `system`.
    ScratchFolder scratch{L"outside"};
    OutsidePlaces places;
    FakeSystem system;
};

// The expected texts include the "status: " prefix that FakeSystem puts before what it is given.
const std::wstring kDownloading = L"status: NINITE   •   Téléchargement officiel : Brave + Chrome + VLC...";
const std::wstring kNotDone = L"status: NINITE   •   Téléchargement/lancement non terminé.";

// Builds the whole warning step: the reason goes between a fixed first paragraph and a fixed hint
// at the end. The site in the hint is the one the fixture puts in `places.site`.
std::wstring NiniteBox(const std::wstring& message) {
    return L"warning Ninite: Impossible de lancer Ninite.\r\n\r\n" + message +
           L"\r\n\r\nTu peux ouvrir ninite.com (bouton 23) et choisir Brave, Chrome et VLC.";
}

TEST_F(OutsidePrograms, TheCarriedInstallerStartsAtOnceWithoutDownloadOrCheck) {
    orvane::core::CreateDirectories(scratch / L"run");
    // Two bytes are far below the 30000-byte floor for downloads, so starting this file also shows
    // that the floor is not applied to the carried installer.
    orvane::core::WriteWholeFile(places.carriedInstaller, "MZ");
    InstallMySoftware(places, system);
    EXPECT_EQ(system.steps,
              (std::vector<std::wstring>{L"open " + places.carriedInstaller,
                                         L"status: NINITE LANCÉ   •   Brave, Chrome et VLC (sans "
                                         L"PowerToys)."}));
}

// The wait cursor holds through the checks (the signature's revocation lookups can take
// seconds) and ends before the installer starts.
TEST_F(OutsidePrograms, ADownloadPassingItsChecksIsStarted) {
    // The default download is 30000 letters, not a program. That is enough here, because nothing
    // is really started while `startForReal` is false.
    InstallMySoftware(places, system);
    const std::wstring& installer = places.downloadedInstaller;
    EXPECT_EQ(system.steps,
              (std::vector<std::wstring>{kDownloading, L"wait", L"download " + places.installerAddress,
                                         L"signature " + installer, L"default cursor", L"open " + installer,
                                         L"status: NINITE LANCÉ   •   Brave, Chrome et VLC (sans "
                                         L"PowerToys)."}));
}

// Each row makes one check fail and leaves the others passing. 29999 bytes with a valid signature
// can only be refused for the size, and 500000 bytes with a bad signature only for the signature.
// In the last row the download itself throws, and its message must reach the box unchanged.
TEST_F(OutsidePrograms, AnInstallerFailingACheckIsNeverStarted) {
    const struct {
        size_t size;
        SignatureStatus signature;
        bool downloadFails;
        const wchar_t* message;
    } cases[] = {
        {29999, SignatureStatus::Valid, false, L"Le fichier téléchargé est anormalement petit."},
        {0, SignatureStatus::Valid, false, L"Le fichier téléchargé est anormalement petit."},
        {30000, SignatureStatus::NotSigned, false,
         L"La signature de l'installateur Ninite n'est pas reconnue comme valide."},
        {500000, SignatureStatus::HashMismatch, false,
         L"La signature de l'installateur Ninite n'est pas reconnue comme valide."},
        {500000, SignatureStatus::NotTrusted, false,
         L"La signature de l'installateur Ninite n'est pas reconnue comme valide."},
        {500000, SignatureStatus::Revoked, false,
         L"La signature de l'installateur Ninite n'est pas reconnue comme valide."},
        {500000, SignatureStatus::Valid, true, L"Téléchargement : délai dépassé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.message) + " " + std::to_string(c.size));
        // All rows share one fixture, so the steps are cleared and all three answers set again;
        // otherwise a row would inherit the failure of the one before.
        system.steps.clear();
        system.downloadSize = c.size;
        system.signature = c.signature;
        system.downloadFails = c.downloadFails;
        InstallMySoftware(places, system);
        // The check two lines below uses `size() - 2`, which is unsigned and would wrap to a huge
        // index with fewer than two steps.
        ASSERT_GE(system.steps.size(), 2u);
        EXPECT_EQ(system.steps.front(), kDownloading);
        EXPECT_EQ(system.steps[system.steps.size() - 2], NiniteBox(c.message));
        EXPECT_EQ(system.steps.back(), kNotDone);
        // `rfind(prefix, 0)` looks only at position 0. It gives 0 when the step starts with the
        // prefix and npos otherwise, so "not 0" means that nothing was opened.
        for (const std::wstring& step : system.steps)
            EXPECT_NE(step.rfind(L"open ", 0), 0u) << Utf8(step);
        // Exactly one, also when the download throws: the cursor must be restored on the failure
        // path too, and not a second time by the code that shows the box.
        EXPECT_EQ(std::count(system.steps.begin(), system.steps.end(), L"default cursor"), 1)
            << "the cursor comes back in every case";
    }
}

// The question quotes the fixture's `launchScriptAddress`, so the user sees what will be fetched
// before agreeing.
const std::wstring kQuestion =
    L"ask Kestrin - Windows: Lancer Kestrin - Windows (WinUtil) ?\r\n\r\nLe programme va télécharger ET "
    L"exécuter le "
    L"script officiel actuel :\r\nhttps://127.0.0.1:4443/win\r\n\r\nIl demandera les droits administrateur. "
    L"Le code "
    L"distant peut évoluer : poursuis seulement si tu fais confiance au fournisseur.";

// The list holds the question alone: after a "no" there is no wait cursor, no download and not
// even a status.
TEST_F(OutsidePrograms, WinUtilAsksFirstAndNoStopsEverything) {
    system.answer = false;
    LaunchWinUtil(places, system);
    EXPECT_EQ(system.steps, std::vector<std::wstring>{kQuestion});
}

TEST_F(OutsidePrograms, AValidLaunchScriptRunsInAnElevatedConsole) {
    // Two launches in a row show that the script's name is not reused. The steps of the second
    // follow those of the first in the same list.
    LaunchWinUtil(places, system);
    LaunchWinUtil(places, system);
    ASSERT_EQ(system.downloaded.size(), 2u);
    const std::wstring& script = system.downloaded[0];
    EXPECT_NE(script, system.downloaded[1]) << "a fresh file each time";
    const std::wstring prefix = scratch / L"Orvane_WinUtil_";
    // The name is the prefix, 32 characters that differ between launches, and the 4 characters of
    // ".ps1". The length is asserted first because the `substr` calls below rely on it.
    ASSERT_EQ(script.size(), prefix.size() + 32 + 4);
    EXPECT_EQ(script.substr(0, prefix.size()), prefix);
    EXPECT_EQ(script.substr(script.size() - 4), L".ps1");
    // Seven steps make up the first launch, from the question to the final status. Here the cursor
    // comes back before the signature check, unlike in the installer's sequence, where it waits
    // for the check to end.
    EXPECT_EQ(std::vector<std::wstring>(system.steps.begin(), system.steps.begin() + 7),
              (std::vector<std::wstring>{kQuestion, L"wait", L"download https://127.0.0.1:4443/win",
                                         L"default cursor", L"signature " + script,
                                         L"elevated " + places.powershell + L" " + ConsoleArguments(script),
                                         L"status: KESTRIN   •   WinUtil a été lancé dans PowerShell."}));
}

TEST_F(OutsidePrograms, AnInvalidScriptOrARefusedConsentShowsTheBoxAndKeepsTheStatus) {
    system.signature = SignatureStatus::HashMismatch;
    LaunchWinUtil(places, system);
    EXPECT_EQ(system.steps.back(), L"error Kestrin: Impossible de lancer WinUtil : la signature du script de "
                                   L"lancement n'est pas reconnue comme valide.");
    // The loop covers the whole run, not just its end: a status shown before the failure would
    // also count as a change to the status line.
    for (const std::wstring& step : system.steps) {
        EXPECT_NE(step.rfind(L"elevated ", 0), 0u) << "no console opens";
        EXPECT_NE(step.rfind(L"status: ", 0), 0u);
    }

    // The second half passes the signature check and fails at the elevation prompt. The "elevated"
    // step is therefore expected this time, and only the absence of a status is checked.
    system.steps.clear();
    system.signature = SignatureStatus::Valid;
    system.consentRefused = true;
    LaunchWinUtil(places, system);
    // The reason is the system's own text, which depends on the language of Windows, so the
    // expected value is asked for rather than written out.
    EXPECT_EQ(Utf8(system.steps.back()), Utf8(L"error Kestrin: Impossible de lancer WinUtil : " +
                                              orvane::core::SystemMessage(ERROR_CANCELLED)));
    for (const std::wstring& step : system.steps)
        EXPECT_NE(step.rfind(L"status: ", 0), 0u);
}

// What another program trying to change a file gets: 0 when the change was made, else the
// system's error.
DWORD Rewrite(const std::wstring& path) {
    // This open shares reading, writing and deleting, so it does not clash with the holder through
    // its own share mode. A sharing refusal then comes from what the holder denies to others.
    // OPEN_EXISTING keeps it from creating the file when it is missing.
    const orvane::core::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ::GetLastError();
    const char other[] = "Write-Host 'autre chose'\r\n";
    DWORD written = 0;
    // `sizeof other - 1` leaves out the terminating null: 27 - 1 = 26 bytes are written. The
    // result is worked out before `file` is closed, so closing cannot disturb the error code.
    return ::WriteFile(file.get(), other, sizeof other - 1, &written, nullptr) ? 0 : ::GetLastError();
}

// The substitute is written beside the target, so the move is a rename within one folder. A
// refused move leaves the ".autre" file behind.
DWORD ReplaceByAnother(const std::wstring& path) {
    const std::wstring other = path + L".autre";
    orvane::core::WriteWholeFile(other, "Write-Host 'autre chose'\r\n");
    return ::MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : ::GetLastError();
}

// With no flags the move does not overwrite, so it would also fail if the ".ancien" name were
// already taken.
DWORD RenameAway(const std::wstring& path) {
    return ::MoveFileExW(path.c_str(), (path + L".ancien").c_str(), 0) ? 0 : ::GetLastError();
}

// Windows lets a file be deleted while it is open if every handle shares deletion, so this tests
// whether the holder withholds that right.
DWORD Delete(const std::wstring& path) {
    return ::DeleteFileW(path.c_str()) ? 0 : ::GetLastError();
}

// The open the system makes to start a program from the file.
DWORD OpenToStart(const std::wstring& path) {
    // Writing is missing from the share mode, so the open fails while any handle with write access
    // exists. A download must therefore give up its write access once finished, yet keep its hold,
    // before a program can start from it.
    const orvane::core::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | FILE_EXECUTE,
                                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 0 : ::GetLastError();
}

// An attempt returning 0 means the change was made, which is a failure as long as the file should
// be held. The names also serve as file names in the HeldDownload test, so they must stay valid in
// a path.
const struct Change {
    const char* name;
    DWORD (*attempt)(const std::wstring&);
} kChanges[] = {{"rewrite in place", Rewrite},
                {"replace by another file", ReplaceByAnother},
                {"rename away", RenameAway},
                {"delete", Delete}};

// Both sides of the comparisons go through DigestHex, so they have the same text form.
std::string Sha256Hex(std::string_view bytes) {
    orvane::core::Sha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return orvane::core::DigestHex(sha.Finish());
}

// The digests a fake tool recorded ({tool}.digests.jsonl in `folder`), once it has recorded
// `count`; none after 30 s.
std::vector<std::string> RecordedDigests(const std::wstring& folder, const std::wstring& tool, size_t count) {
    const std::wstring log = orvane::core::JoinPath(folder, tool + L".digests.jsonl");
    std::vector<std::string> digests;
    // 600 waits of 50 ms make 30 s. The loop ends early once `count` digests are found; otherwise
    // the result is whatever the last read gave.
    for (int tries = 0; tries < 600 && digests.size() < count; ++tries) {
        ::Sleep(50);
        // The whole log is read again on each pass, so digests kept from the pass before would be
        // counted twice.
        digests.clear();
        std::string text;
        try {
            text = orvane::core::ReadWholeFile(log);
        } catch (const orvane::core::Error&) {
            continue; // not written yet, or being written
        }
        // "sha256":"{64 digits}", or "sha256":null for a file that was gone.
        const std::string key = "\"sha256\":";
        // The key is 9 characters long, so `at + 9` is the first character of the value. That is
        // either the n of null or an opening quote, which the extra 1 skips to reach the 64
        // digits.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            digests.push_back(text.compare(at + key.size(), 4, "null") == 0
                                  ? "null"
                                  : text.substr(at + key.size() + 1, 64));
    }
    return digests;
}

// The fake tool's bytes (its build path is a Linux one, reached through drive Z:).
std::string FakeToolBytes() {
    // For example, /build/tool.exe becomes Z:\build\tool.exe. A path that already has a drive only
    // gets its slashes turned.
    std::wstring path = orvane::core::Utf8ToWide(ORVANE_FAKETOOL);
    if (path.starts_with(L"/")) path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return orvane::core::ReadWholeFile(path);
}

// From its first byte to its end, and after it is finished, until it is let go, nobody else
// can change the file; the system can start a program from it once finished.
TEST(HeldDownload, NobodyChangesTheFileWhileItIsHeld) {
    const ScratchFolder scratch(L"held");
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // Each change gets its own file, because the attempt made after the release succeeds and
        // leaves the path rewritten, replaced or empty.
        const std::wstring path = scratch / (orvane::core::Utf8ToWide(change.name) + L".exe");
        {
            HeldDownload file(path);
            file.Write("MZ", 2);
            EXPECT_NE(change.attempt(path), 0u) << "while written";
            // The download still has its write access here, which OpenToStart does not tolerate.
            EXPECT_NE(OpenToStart(path), 0u) << "no start from a file being written";
            file.Write("-octets", 7);
            file.Finish();
            EXPECT_NE(change.attempt(path), 0u) << "finished";
            EXPECT_EQ(OpenToStart(path), 0u) << "a program can start from it";
            // 2 bytes of "MZ" and 7 of "-octets" make 9. Size and digest must cover both writes in
            // order, not just the last one.
            EXPECT_EQ(file.size(), 9u);
            EXPECT_EQ(orvane::core::DigestHex(file.digest()), Sha256Hex("MZ-octets"));
            EXPECT_EQ(orvane::core::ReadWholeFile(path), "MZ-octets") << "others may read it";
        }
        // The closing brace above destroyed the holder. The same attempt now succeeds, which
        // proves that the earlier refusals came from the hold and not from an attempt that could
        // never work.
        EXPECT_EQ(change.attempt(path), 0u) << "let go";
    }
}

TEST(HeldDownload, AFileAnotherProgramHoldsForWritingIsNotTaken) {
    const ScratchFolder scratch(L"held-other");
    const std::wstring path = scratch / L"Ninite_Brave_Chrome_VLC_Orvane.exe";
    orvane::core::WriteWholeFile(path, "planted");
    // The other handle shares everything, so the refusal must come from HeldDownload. If it
    // accepted the file, this handle could still change the bytes after they were checked.
    const orvane::core::UniqueHandle other(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other);
    // The braces matter: `HeldDownload(path);` as a statement would declare a new variable named
    // `path` instead of building an object from the path.
    EXPECT_THROW(HeldDownload{path}, orvane::core::Error);
}

// Between the download and the start every change fails, and the installer that starts reads
// its own file as the bytes downloaded.
TEST_F(OutsidePrograms, TheStartedInstallerIsTheDownloadUnchanged) {
    // The fake tool's settings and log carry the installer's file name in lower case, without its
    // extension.
    const std::wstring tool = L"ninite_brave_chrome_vlc_orvane";
    orvane::core::WriteWholeFile(scratch / (tool + L".json"), R"({"digests": ["{self}"]})");
    const std::string installer = FakeToolBytes();
    const ScopedVariable fakes(L"ORVANE_FAKE_DIR", scratch.path());
    // The download must be a real program here, because ShellOpen starts it. It must also reach
    // the 30000-byte floor to get that far.
    system.content = installer;
    system.startForReal = true;
    std::vector<std::string> changed;
    bool checked = false;
    system.onStep = [&](const std::wstring& step) {
        // The changes are tried at two moments: when the signature is asked for, just after the
        // download, and when the cursor comes back, just before the installer is opened.
        if (step.rfind(L"signature ", 0) != 0 && step != L"default cursor") return;
        checked = true;
        for (const Change& change : kChanges)
            if (change.attempt(places.downloadedInstaller) == 0) changed.push_back(change.name);
    };
    InstallMySoftware(places, system);
    // Without this, an empty `changed` would prove nothing: it would also be empty if the callback
    // had never matched a step.
    EXPECT_TRUE(checked);
    EXPECT_EQ(changed, std::vector<std::string>{}) << "changed between the download and the start";
    EXPECT_EQ(system.steps.back(), L"status: NINITE LANCÉ   •   Brave, Chrome et VLC (sans PowerToys).");
    EXPECT_EQ(RecordedDigests(scratch.path(), tool, 1), std::vector<std::string>{Sha256Hex(installer)});
}

// The console reads its script late (after its wait): by then the toolbox has shown its status
// and let the window go, yet every change to the script has failed and the console reads the
// checked bytes. When the console has ended, the script is let go.
TEST_F(OutsidePrograms, TheConsoleRunsTheCheckedScriptHowLateItReadsIt) {
    // {arg6} is the script: -NoProfile, -NoExit, -ExecutionPolicy, Bypass and -File are arguments
    // 1 to 5. A new option in ConsoleArguments would shift this number.
    orvane::core::WriteWholeFile(scratch / L"powershell.json",
                                 R"({"delay_ms": 1500, "digests": ["{arg6}"]})");
    places.powershell = scratch / L"powershell.exe";
    orvane::core::WriteWholeFile(places.powershell, FakeToolBytes());
    const ScopedVariable fakes(L"ORVANE_FAKE_DIR", scratch.path());
    // These 53 bytes go through, so the installer's size floor does not apply to the script. The
    // fake answers for the signature, so the block needs no real content.
    const std::string checked = "Write-Host 'WinUtil'\r\n# SIG # Begin signature block\r\n";
    system.content = checked;
    system.startForReal = true;
    std::vector<std::string> changed;
    bool shown = false;
    system.onStep = [&](const std::wstring& step) {
        // This status is shown after RunElevated has returned, so the hold has already left
        // LaunchWinUtil's hands. Changes tried now show that it lives on elsewhere.
        if (step != L"status: KESTRIN   •   WinUtil a été lancé dans PowerShell.") return;
        shown = true;
        for (const Change& change : kChanges)
            if (change.attempt(system.downloaded.at(0)) == 0) changed.push_back(change.name);
    };
    LaunchWinUtil(places, system);
    ASSERT_TRUE(shown);
    EXPECT_EQ(changed, std::vector<std::string>{}) << "changed while the console runs";
    // A script changed or removed during the console's wait of 1500 ms would give another digest,
    // or "null".
    EXPECT_EQ(RecordedDigests(scratch.path(), L"powershell", 1),
              std::vector<std::string>{Sha256Hex(checked)});
    bool letGo = false;
    for (int tries = 0; tries < 600 && !letGo; ++tries) {
        ::Sleep(50);
        // Rewrite serves as the probe because it leaves the file under its name, so it can be
        // repeated. It may spoil the content, since the console's digest is already recorded.
        letGo = Rewrite(system.downloaded.at(0)) == 0;
    }
    EXPECT_TRUE(letGo) << "the script is let go once the console has ended";
}

// The folder name holds a space, so an unquoted path would split in two. The script comes last
// because PowerShell takes everything after -File as the script and its own arguments.
TEST(ConsoleArguments, TheScriptPathIsOneArgument) {
    const std::wstring script = L"C:\\Users\\Zoé Martin\\AppData\\Local\\Temp\\Orvane_WinUtil_ab.ps1";
    const std::wstring line = ConsoleArguments(script);
    EXPECT_EQ(orvane::core::SplitCommandLine(L"powershell.exe " + line),
              (std::vector<std::wstring>{L"powershell.exe", L"-NoProfile", L"-NoExit", L"-ExecutionPolicy",
                                         L"Bypass", L"-File", script}));
}

// The status depends on two values: the result of the check and the error flags of the certificate
// chain. A successful result with an untrusted root or a revoked certificate is still refused.
// Only revocation that could not be looked up is tolerated, so a machine without network access
// can still accept a valid signature.
TEST(SignatureStatus, OnlyACleanSuccessIsValid) {
    const struct {
        LONG result;
        DWORD chain;
        SignatureStatus status;
    } cases[] = {
        {ERROR_SUCCESS, 0, SignatureStatus::Valid},
        {ERROR_SUCCESS, CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION,
         SignatureStatus::Valid},
        {ERROR_SUCCESS, CERT_TRUST_IS_UNTRUSTED_ROOT, SignatureStatus::NotTrusted},
        {ERROR_SUCCESS, CERT_TRUST_IS_PARTIAL_CHAIN, SignatureStatus::NotTrusted},
        {ERROR_SUCCESS, CERT_TRUST_IS_REVOKED, SignatureStatus::Revoked},
        {ERROR_SUCCESS, CERT_TRUST_IS_NOT_SIGNATURE_VALID, SignatureStatus::Invalid},
        {static_cast<LONG>(TRUST_E_NOSIGNATURE), 0, SignatureStatus::NotSigned},
        {static_cast<LONG>(TRUST_E_BAD_DIGEST), 0, SignatureStatus::HashMismatch},
        {static_cast<LONG>(CERT_E_UNTRUSTEDROOT), 0, SignatureStatus::NotTrusted},
        {static_cast<LONG>(CERT_E_CHAINING), 0, SignatureStatus::NotTrusted},
        {static_cast<LONG>(CERT_E_REVOKED), 0, SignatureStatus::Revoked},
        {static_cast<LONG>(CERT_E_EXPIRED), 0, SignatureStatus::Invalid},
        {static_cast<LONG>(TRUST_E_EXPLICIT_DISTRUST), 0, SignatureStatus::NotTrusted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignatureStatusOf(c.result, c.chain), c.status) << std::hex << c.result << " " << c.chain;
}

TEST(SignatureStatus, UnsignedFilesAreNotSigned) {
    const ScratchFolder scratch(L"signature");
    const std::wstring text = scratch / L"script.ps1";
    orvane::core::WriteWholeFile(text, "Write-Host 'bonjour'\r\n");
    EXPECT_EQ(FileSignatureStatus(text), SignatureStatus::NotSigned);
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    EXPECT_EQ(FileSignatureStatus(self), SignatureStatus::NotSigned);
    // For a missing file the exact status is left open; what matters is that it can never pass for
    // a valid one.
    EXPECT_NE(FileSignatureStatus(scratch / L"absent.exe"), SignatureStatus::Valid);
}

TEST(Download, OnlyHttpsAddressesAreFetchedAndFailuresSaySo) {
    const ScratchFolder scratch(L"download");
    const std::wstring target = scratch / L"fichier.exe";
    for (const wchar_t* address :
         {L"http://127.0.0.1:9/ninite.exe", L"ftp://127.0.0.1/x", L"pas une adresse"}) {
        try {
            DownloadFile(address, target);
            ADD_FAILURE() << Utf8(address);
        } catch (const orvane::core::Error& error) {
            // The address must be quoted as it was given, whether it has another scheme or is not
            // an address at all.
            EXPECT_EQ(error.message(),
                      L"Adresse de téléchargement non sécurisée ou invalide : " + std::wstring(address));
        }
    }
    // Nothing listens on port 9 of the loopback.
    try {
        DownloadFile(L"https://127.0.0.1:9/ninite.exe", target);
        ADD_FAILURE() << "downloaded from a closed port";
    } catch (const orvane::core::Error& error) {
        // Only the start is compared, because the rest is the reason for the failed connection.
        EXPECT_EQ(error.message().rfind(L"Téléchargement : ", 0), 0u) << Utf8(error.message());
    }
    EXPECT_FALSE(orvane::core::PathExists(target)) << "no file before the server answers";
}

} // namespace
