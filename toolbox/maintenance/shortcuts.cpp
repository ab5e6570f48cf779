/*
 * Turns a card's shortcut into shell starts and runs them until one succeeds. RunShortcut gets the
 * ordered list from ShortcutStarts, hands the entries one by one to the Shell it was given, and
 * reduces the result to a status or a failure text. ShortcutStarts only builds values, so what a
 * card would open can be checked without opening it.
 */
#include "maintenance/shortcuts.h"

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/shell.h"
#include "core/tool.h"
#include "maintenance/outside_addresses.h"

namespace orvane::maintenance {

namespace {

using enum ShortcutTarget;

std::wstring ExplorerPath(const ShortcutPlaces& places) {
    return core::JoinPath(places.windowsFolder, L"explorer.exe");
}

class SystemShellStarter final : public Shell {
public:
    void Open(const ShellStart& start) override { core::ShellOpen(start.file, start.parameters); }
};

} // namespace

ShortcutPlaces SystemShortcutPlaces() {
    return {core::WindowsFolder(), core::OrvaneLogFolder(), OutsideWebAddresses().vendorHome};
}

std::vector<ShellStart> ShortcutStarts(const CardShortcut& shortcut, const ShortcutPlaces& places) {
    switch (shortcut.target) {
    case None:
        return {};
    case SystemFile:
        // A full path, so nothing is searched for: with C:\Windows and devmgmt.msc the start is
        // C:\Windows\System32\devmgmt.msc.
        return {{core::JoinPath(core::JoinPath(places.windowsFolder, L"System32"), shortcut.what), L""}};
    case Address: {
        std::vector<ShellStart> starts{{std::wstring(shortcut.what), L""}};
        // Without a fallback the list has one entry, so RunShortcut treats its failure as the last
        // one and reports it.
        if (!shortcut.fallback.empty()) starts.push_back({std::wstring(shortcut.fallback), L""});
        return starts;
    }
    case Explorer:
        return {{ExplorerPath(places), std::wstring(shortcut.what)}};
    case VendorHome:
        return {{places.vendorHome, L""}};
    case LogFolder:
        // The quotes keep a path with spaces together as one argument for Explorer.
        return {{ExplorerPath(places), L"\"" + places.logFolder + L"\""}};
    }
    return {};
}

std::wstring FailureText(std::wstring_view pattern, std::wstring_view message) {
    constexpr std::wstring_view kMessage = L"{message}";
    std::wstring text(pattern);
    // Only the first placeholder is replaced, and a pattern without one comes back unchanged.
    if (const size_t at = text.find(kMessage); at != std::wstring::npos)
        text.replace(at, kMessage.size(), message);
    return text;
}

ShortcutOutcome RunShortcut(const CardShortcut& shortcut, const ShortcutPlaces& places, Shell& shell) {
    try {
        // This runs inside the outer try, so a folder that cannot be made ends in the card's
        // failure text and Explorer is not started.
        if (shortcut.target == LogFolder) {
            core::CreateDirectories(places.logFolder);
            // Something else under the folder's name is no folder to open.
            if (!core::IsDirectory(places.logFolder))
                core::ThrowFileError(L"créer", places.logFolder, ERROR_ALREADY_EXISTS);
        }
        const std::vector<ShellStart> starts = ShortcutStarts(shortcut, places);
        for (size_t index = 0; index < starts.size(); ++index) {
            try {
                shell.Open(starts[index]);
                break;
            } catch (const core::Error&) {
                // A failed first address leaves the fallback to try, without a message.
                if (index + 1 == starts.size()) throw;
            }
        }
    } catch (const core::Error& error) {
        return {std::nullopt, FailureText(shortcut.failure, error.message())};
    }
    // An empty list of starts also ends here: nothing is opened, yet the card's status text is
    // still given. Without a status text both fields stay empty.
    ShortcutOutcome outcome;
    if (!shortcut.status.empty()) outcome.status = std::wstring(shortcut.status);
    return outcome;
}

Shell& SystemShell() {
    static SystemShellStarter shell;
    return shell;
}

} // namespace orvane::maintenance
