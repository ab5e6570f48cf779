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

// The texts are the system's own; "Impossible d ouvrir" is written without an apostrophe.
constexpr ShortcutCard kShortcutCards[] = {
    {7, SystemFile, L"devmgmt.msc", L"", L"PÉRIPHÉRIQUES   •   Gestionnaire ouvert.",
     L"Impossible d ouvrir le Gestionnaire : {message}", L"Périphériques"},
    {8, Address, L"ms-settings:windowsupdate", L"", L"WINDOWS UPDATE   •   Paramètres Windows ouverts.",
     L"Impossible d ouvrir Windows Update : {message}", L"Windows Update"},
    {13, SystemFile, L"diskmgmt.msc", L"", L"", L"Gestion des disques : {message}", L"Erreur"},
    {17, Address, L"ms-settings:activation", L"", L"", L"Activation Windows : {message}", L"Erreur"},
    {18, SystemFile, L"ncpa.cpl", L"", L"", L"Connexions réseau : {message}", L"Erreur"},
    {19, Explorer, L"shell:::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}", L"", L"",
     L"Explorateur réseau : {message}", L"Réseau"},
    {21, Address, L"ms-settings:printers", L"", L"", L"{message}", L"Imprimantes"},
    {22, Address, L"windowsdefender:", L"ms-settings:windowsdefender", L"", L"Sécurité Windows : {message}",
     L"Erreur"},
    {23, VendorHome, L"", L"", L"", L"Impossible d ouvrir le site : {message}", L"Navigateur"},
    {25, Address, L"ms-settings:startupapps", L"", L"", L"{message}", L"Démarrage"},
    {29, LogFolder, L"", L"", L"", L"Journal : {message}", L"Erreur"},
};

std::wstring ExplorerPath(const ShortcutPlaces& places) {
    return core::JoinPath(places.windowsFolder, L"explorer.exe");
}

class SystemShellStarter final : public Shell {
public:
    void Open(const ShellStart& start) override { core::ShellOpen(start.file, start.parameters); }
};

} // namespace

std::span<const ShortcutCard> ShortcutCards() noexcept {
    return kShortcutCards;
}

const ShortcutCard* FindShortcutCard(int number) noexcept {
    for (const ShortcutCard& card : kShortcutCards)
        if (card.number == number) return &card;
    return nullptr;
}

ShortcutPlaces SystemShortcutPlaces() {
    return {core::WindowsFolder(), core::OrvaneLogFolder(), OutsideWebAddresses().vendorHome};
}

std::vector<ShellStart> ShortcutStarts(const ShortcutCard& card, const ShortcutPlaces& places) {
    switch (card.target) {
    case SystemFile:
        return {{core::JoinPath(core::JoinPath(places.windowsFolder, L"System32"), card.what), L""}};
    case Address: {
        std::vector<ShellStart> starts{{std::wstring(card.what), L""}};
        if (!card.fallback.empty()) starts.push_back({std::wstring(card.fallback), L""});
        return starts;
    }
    case Explorer:
        return {{ExplorerPath(places), std::wstring(card.what)}};
    case VendorHome:
        return {{places.vendorHome, L""}};
    case LogFolder:
        return {{ExplorerPath(places), L"\"" + places.logFolder + L"\""}};
    }
    return {};
}

std::wstring FailureText(std::wstring_view pattern, std::wstring_view message) {
    constexpr std::wstring_view kMessage = L"{message}";
    std::wstring text(pattern);
    if (const size_t at = text.find(kMessage); at != std::wstring::npos)
        text.replace(at, kMessage.size(), message);
    return text;
}

ShortcutOutcome RunShortcut(const ShortcutCard& card, const ShortcutPlaces& places, Shell& shell) {
    try {
        if (card.target == LogFolder) {
            core::CreateDirectories(places.logFolder);
            // Something else under the folder's name is no folder to open.
            if (!core::IsDirectory(places.logFolder))
                core::ThrowFileError(L"créer", places.logFolder, ERROR_ALREADY_EXISTS);
        }
        const std::vector<ShellStart> starts = ShortcutStarts(card, places);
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
        return {std::nullopt, FailureText(card.failure, error.message())};
    }
    ShortcutOutcome outcome;
    if (!card.status.empty()) outcome.status = std::wstring(card.status);
    return outcome;
}

Shell& SystemShell() {
    static SystemShellStarter shell;
    return shell;
}

} // namespace orvane::maintenance
