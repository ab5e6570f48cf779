// The toolbox executable: the main window (no -Action, or -Action GUI) and, started by
// the window as separate processes, every worker mode.
#include <windows.h>

#include <span>
#include <string>

#include "core/command_line.h"
#include "core/error.h"
#include "core/held_program.h"
#include "core/mitigation.h"
#include "core/parameters.h"
#include "core/password_file.h"
#include "core/process.h"
#include "core/text.h"
#include "core/user_rights.h"
#include "card_table.h"
#include "destination/backup_destination.h"
#include "diagnostics/header_probes.h"
#include "ui/main_window.h"
#include "workers.h"

namespace {

constexpr int kRefusedExitCode = 2;

// One line on standard error (the start-up log when the launcher started us).
void ReportOnStandardError(const std::wstring& message) noexcept {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE) return;
    const std::string line = orvane::core::WideToUtf8(message) + "\r\n";
    DWORD written = 0;
    ::WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The window with the executable's cards bound to the destination, the header probes, the
// destination's footer line, and the sweep of leftover password files once it shows.
orvane::ui::WindowParts ToolboxWindowParts(orvane::ui::CardBindings& bindings,
                                           orvane::destination::RememberedDestination& destination) {
    using namespace orvane;
    return {ui::Cards(), &bindings,
            [](ui::ProbeHost& host) { return std::make_unique<diagnostics::HeaderProbes>(host); },
            &destination,
            // the password files of a window that ended without removing them
            [] { core::RemoveLeftoverPasswordFiles(); }};
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First thing: every DLL loaded from now on comes from System32, never from the run folder
    // in %TEMP% (the import tables name only KnownDLLs; the others are delay-loaded).
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    using namespace orvane;

    const auto arguments = core::ProcessArguments();
    core::WorkerRequest parameters;
    try {
        parameters = core::WorkerRequest::Parse(std::span(arguments).subspan(arguments.empty() ? 0 : 1));
    } catch (const core::Error& error) {
        ReportOnStandardError(L"OrvaneToolbox : " + error.message());
        return kRefusedExitCode;
    }

    if (parameters.action == core::Mode::GUI) {
        // A failure while the window is built ends the run before the ready file exists;
        // the launcher then reports it with the start-up log, where this line lands.
        try {
            // Held before anything is shown: the workers and probes start this very file.
            core::ThisProgram();
            // Read before the window exists (see RememberedDestination).
            destination::RememberedDestination destination;
            ui::CardBindings bindings{destination};
            return ui::RunMainWindow(parameters.readyPath, ToolboxWindowParts(bindings, destination));
        } catch (const std::exception& error) {
            ReportOnStandardError(L"OrvaneToolbox : " + core::Utf8ToWide(error.what()));
            return 1;
        }
    }

    // An elevated worker follows no junction that a non-administrator made, where the system
    // offers that.
    if (core::TurnsOnRedirectionTrust(parameters.action, core::TestOrvaneAdmin()))
        core::EnforceRedirectionTrust();

    // A worker that cannot tell whose rights to use, or that was elevated for a mode the window
    // never elevates, writes nothing at all (no result, no log) and ends: the window then shows
    // its unknown-result outcome.
    if (!core::WorkerMayRun(core::UserRights::OfThisWorker().choice(),
                            core::NeedsElevation(parameters.action, parameters.selections)))
        return 1;

    const WorkerEntry worker = FindWorker(parameters.action);
    if (!worker) {
        ReportOnStandardError(L"OrvaneToolbox : Mode inconnu : " +
                              std::wstring(core::ModeName(parameters.action)));
        return kRefusedExitCode;
    }
    return worker(parameters);
}
