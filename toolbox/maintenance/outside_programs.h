// Cards 05 and 06: the outside utility's launch script and the installer for Brave, Chrome and
// VLC. The carried installer is started at once; otherwise the file is downloaded over HTTPS,
// and started only when it passes every check (size, Authenticode signature). A file that
// fails a check is never started. What the cards ask of the window and of the system goes
// through one interface, which tests replace.
#pragma once

#include <string>

#include "maintenance/download.h"
#include "maintenance/signature.h"

namespace orvane::maintenance {

class OutsideProgramSystem {
public:
    virtual ~OutsideProgramSystem() = default;
    virtual void SetStatus(const std::wstring& text) = 0;
    // The wait cursor on the window, or the default one back.
    virtual void SetWaiting(bool waiting) = 0;
    virtual bool Ask(const std::wstring& text, const std::wstring& title) = 0;
    virtual void ShowWarning(const std::wstring& text, const std::wstring& title) = 0;
    virtual void ShowError(const std::wstring& text, const std::wstring& title) = 0;
    // The file downloaded, finished and held (maintenance/download.h).
    virtual HeldDownload Download(const std::wstring& address, const std::wstring& path) = 0;
    // The signature of the bytes the held file holds.
    virtual SignatureStatus Signature(const HeldDownload& file) = 0;
    // The shell's default action for the file; elevated through the consent prompt.
    virtual void Open(const std::wstring& path) = 0;
    // The program started elevated; `script` stays held until the program has ended.
    virtual void RunElevated(const std::wstring& program, const std::wstring& parameters,
                             HeldDownload script) = 0;
};

// The system's side: WinHTTP, WinVerifyTrust and the shell, with the window's boxes.
struct OutsidePlaces {
    std::wstring carriedInstaller;    // {toolbox folder}\Ninite Brave Chrome VLC Installer.exe
    std::wstring downloadedInstaller; // {temporary folder}\Ninite_Brave_Chrome_VLC_Orvane.exe
    std::wstring temporaryFolder;     // where the launch script is written
    std::wstring powershell;          // powershell.exe of the Windows PowerShell folder
    std::wstring installerAddress;
    std::wstring launchScriptAddress;
    std::wstring site; // the installer vendor's site name, as card 23 shows it
};

// The places of this toolbox and system, and the addresses in use.
OutsidePlaces SystemOutsidePlaces();

// Downloads smaller than this are refused.
inline constexpr unsigned long long kInstallerFloor = 30000;

// Card 06.
void InstallMySoftware(const OutsidePlaces& places, OutsideProgramSystem& system);

// Card 05: the question, the launch script downloaded into a new .ps1 file and checked, then
// Windows PowerShell elevated in a visible console running it, the file held without write or
// delete sharing from its first byte until that console has ended.
void LaunchWinUtil(const OutsidePlaces& places, OutsideProgramSystem& system);

// The system's RunElevated: the program started through the consent prompt in a normal visible
// window, and `script` held by a thread of its own until that process has ended (held until
// the toolbox ends when the shell hands back no process), so that the console reads only the
// bytes that were checked and the window waits for nothing.
void RunElevatedHolding(const std::wstring& program, const std::wstring& parameters, HeldDownload script);

// The arguments of the console: -NoProfile -NoExit -ExecutionPolicy Bypass -File "{script}".
std::wstring ConsoleArguments(const std::wstring& script);

} // namespace orvane::maintenance
