/*
 * Gets an outside installer or launch script onto the disk, checks it and starts it, reaching the
 * window and the system through OutsideProgramSystem. A download moves through one HeldDownload
 * object: it is created, its signature is checked, its start path is taken from the open handle,
 * and only then is it started. That order and the unbroken hold tie the started file to the
 * checked one. Failures travel as core::Error to the end of each card function, which shows them
 * to the user.
 */
#include "maintenance/outside_programs.h"

#include <windows.h>

#include <array>
#include <optional>
#include <thread>
#include <utility>

#include "core/command_line.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/held_program.h"
#include "core/shell.h"
#include "core/unique_handle.h"
#include "maintenance/outside_addresses.h"
#include "ui/cards.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kCarriedInstaller[] = L"Ninite Brave Chrome VLC Installer.exe";
constexpr wchar_t kDownloadedInstaller[] = L"Ninite_Brave_Chrome_VLC_Orvane.exe";

constexpr wchar_t kDownloading[] = L"NINITE   •   Téléchargement officiel : Brave + Chrome + VLC...";
constexpr wchar_t kInstallerStarted[] = L"NINITE LANCÉ   •   Brave, Chrome et VLC (sans PowerToys).";
constexpr wchar_t kInstallerNotDone[] = L"NINITE   •   Téléchargement/lancement non terminé.";
constexpr wchar_t kTooSmall[] = L"Le fichier téléchargé est anormalement petit.";
constexpr wchar_t kInstallerUnsigned[] =
    L"La signature de l'installateur Ninite n'est pas reconnue comme valide.";
constexpr wchar_t kScriptUnsigned[] = L"la signature du script de lancement n'est pas reconnue comme valide.";
constexpr wchar_t kWinUtilStarted[] = L"KESTRIN   •   WinUtil a été lancé dans PowerShell.";

// The wait cursor for as long as it lives.
class Waiting {
public:
    // Being tied to a scope, the cursor comes back on a throw as well, before the enclosing catch
    // opens its message box.
    explicit Waiting(OutsideProgramSystem& system) : system_(system) { system_.SetWaiting(true); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    ~Waiting() { system_.SetWaiting(false); }

private:
    OutsideProgramSystem& system_;
};

} // namespace

// The result is filled by position and all seven members are strings, so a swapped pair would
// still compile: the order must follow the declaration of OutsidePlaces.
OutsidePlaces SystemOutsidePlaces() {
    const OutsideAddresses addresses = OutsideWebAddresses();
    const std::wstring temporary = core::TempFolder();
    // Beside the file the window holds and starts its workers from (core/held_program.h).
    return {
        core::JoinPath(std::wstring(core::ParentPath(core::ThisProgram().StartPath())), kCarriedInstaller),
        core::JoinPath(temporary, kDownloadedInstaller),
        temporary,
        core::JoinPath(core::SystemFolder(), L"WindowsPowerShell\\v1.0\\powershell.exe"),
        addresses.installer,
        addresses.launchScript,
        std::wstring(kInstallerVendorDomain)};
}

// Each argument is quoted by itself, so a script path with spaces stays one argument. -File has to
// come last, since PowerShell takes whatever follows it as the script and the script's own
// arguments. -NoExit leaves the console open after the script ends, which also prolongs the hold
// on the file.
std::wstring ConsoleArguments(const std::wstring& script) {
    const std::array<std::wstring, 6> arguments{L"-NoProfile", L"-NoExit", L"-ExecutionPolicy",
                                                L"Bypass",     L"-File",   script};
    std::wstring line;
    for (const std::wstring& argument : arguments)
        line += (line.empty() ? L"" : L" ") + core::QuoteArgument(argument);
    return line;
}

void RunElevatedHolding(const std::wstring& program, const std::wstring& parameters, HeldDownload script) {
    // If the start throws, no thread exists yet and `script` is released as the function unwinds.
    core::UniqueHandle console = core::StartThroughShell(
        {.file = program, .parameters = parameters, .verb = L"runas", .keepProcess = true});
    // The thread owns both the file and the process handle, and lets them go when its function
    // ends. Without a process handle there is no end to wait for, so it sleeps and the hold lasts
    // as long as the toolbox.
    std::thread([script = std::move(script), console = std::move(console)]() noexcept {
        if (console)
            ::WaitForSingleObject(console.get(), INFINITE);
        else
            ::Sleep(INFINITE);
    }).detach();
}

void InstallMySoftware(const OutsidePlaces& places, OutsideProgramSystem& system) {
    try {
        // The carried installer is always preferred, and started as it came: held, by the final
        // path of what is held.
        if (core::IsRegularFile(places.carriedInstaller)) {
            // Stays in scope across Open, so the file is still held while the shell starts it.
            const core::HeldProgram carried = core::HeldProgram::Open(places.carriedInstaller);
            system.Open(carried.StartPath());
        } else {
            const std::wstring& installer = places.downloadedInstaller;
            system.SetStatus(kDownloading);
            // Held from its first byte until the installer has started from it.
            std::optional<HeldDownload> held;
            {
                // The window waits through the download and the checks (a signature's revocation
                // lookups can take seconds), until the installer starts.
                const Waiting waiting(system);
                // Built into the optional declared outside this block, so the hold outlives the
                // wait cursor.
                held.emplace(system.Download(places.installerAddress, installer));
                // The cheap test comes before the signature check: 29,999 bytes are refused,
                // 30,000 go on.
                if (held->size() < kInstallerFloor) throw core::Error(kTooSmall);
                // Anything but Valid is refused, so a status that merely could not be settled
                // stops the start too.
                if (system.Signature(*held) != SignatureStatus::Valid) throw core::Error(kInstallerUnsigned);
            }
            // The hold ends with this branch, after Open has returned.
            system.Open(core::StartPathOf(held->handle(), installer));
        }
        // Reached by the carried and the downloaded installer alike, once Open has returned; it
        // does not mean that the installation has finished.
        system.SetStatus(kInstallerStarted);
    } catch (const core::Error& error) {
        system.ShowWarning(L"Impossible de lancer Ninite.\r\n\r\n" + error.message() +
                               L"\r\n\r\nTu peux ouvrir " + places.site +
                               L" (bouton 23) et choisir Brave, Chrome et VLC.",
                           L"Ninite");
        // Replaces the downloading text, which would otherwise stay on the window after a failure.
        system.SetStatus(kInstallerNotDone);
    }
}

void LaunchWinUtil(const OutsidePlaces& places, OutsideProgramSystem& system) {
    // A no returns before anything is downloaded or written.
    if (!system.Ask(
            L"Lancer Kestrin - Windows (WinUtil) ?\r\n\r\nLe programme va télécharger ET exécuter le "
            L"script officiel actuel :\r\n" +
                places.launchScriptAddress +
                L"\r\n\r\nIl demandera les droits administrateur. Le code distant peut évoluer : poursuis "
                L"seulement si tu fais confiance au fournisseur.",
            L"Kestrin - Windows"))
        return;
    try {
        // A new name for each launch: an earlier console may still be open with its script held
        // against deletion, and a fixed name would make the next download fail on it.
        const std::wstring script =
            core::JoinPath(places.temporaryFolder, L"Orvane_WinUtil_" + core::NewGuidText() + L".ps1");
        std::optional<HeldDownload> held;
        {
            const Waiting waiting(system);
            held.emplace(system.Download(places.launchScriptAddress, script));
        }
        if (system.Signature(*held) != SignatureStatus::Valid) throw core::Error(kScriptUnsigned);
        // Taken in a statement of its own, before `held` is moved from: inside the call below, the
        // order in which arguments are evaluated would not be guaranteed.
        const std::wstring checked = core::StartPathOf(held->handle(), script);
        // Ownership of the file passes to the callee here, so leaving this function no longer ends
        // the hold.
        system.RunElevated(places.powershell, ConsoleArguments(checked), std::move(*held));
        system.SetStatus(kWinUtilStarted);
    } catch (const core::Error& error) {
        system.ShowError(L"Impossible de lancer WinUtil : " + error.message(), L"Kestrin");
    }
}

} // namespace orvane::maintenance
