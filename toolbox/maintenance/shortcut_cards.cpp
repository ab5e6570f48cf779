/*
 * Connects the card clicks to the code that does the work and shows the results in the window.
 * OpenShortcutCard runs one table row and turns its outcome into a status text or an error box.
 * The other two handlers build a WindowOutsideSystem for the length of one call and pass it to the
 * install or launch routine, which works through that interface.
 */
#include "maintenance/shortcut_cards.h"

#include <utility>

#include "core/error.h"
#include "core/shell.h"
#include "maintenance/download.h"
#include "maintenance/outside_programs.h"
#include "maintenance/shortcuts.h"
#include "ui/cards.h"
#include "ui/widgets.h"

namespace orvane::maintenance {

namespace {

// Cards 05 and 06 as the window and the system carry them out.
class WindowOutsideSystem final : public OutsideProgramSystem {
public:
    explicit WindowOutsideSystem(ui::Host& host) : host_(host) {}
    void SetStatus(const std::wstring& text) override { host_.SetStatus(text); }
    void SetWaiting(bool waiting) override {
        ::SetCursor(::LoadCursorW(nullptr, waiting ? IDC_WAIT : IDC_ARROW));
    }
    bool Ask(const std::wstring& text, const std::wstring& title) override {
        return ui::AskYesNo(text, title);
    }
    void ShowWarning(const std::wstring& text, const std::wstring& title) override {
        ui::ShowOrvaneMessage(text, title, ui::MessageIcon::Warning);
    }
    void ShowError(const std::wstring& text, const std::wstring& title) override {
        ui::ShowOrvaneMessage(text, title, ui::MessageIcon::Error);
    }
    HeldDownload Download(const std::wstring& address, const std::wstring& path) override {
        return DownloadFile(address, path);
    }
    SignatureStatus Signature(const HeldDownload& file) override {
        return FileSignatureStatus(file.path(), file.handle());
    }
    void Open(const std::wstring& path) override { core::ShellOpen(path); }
    // Takes the script by value and moves it on, so the hold on the file passes to
    // RunElevatedHolding and does not stay with the caller.
    void RunElevated(const std::wstring& program, const std::wstring& parameters,
                     HeldDownload script) override {
        RunElevatedHolding(program, parameters, std::move(script));
    }

private:
    // Borrowed: the host must outlive this object, which the handlers below create on their own
    // stack.
    ui::Host& host_;
};

} // namespace

void OpenShortcutCard(const CardShortcut& shortcut, ui::Host& host) {
    if (shortcut.target == ShortcutTarget::None) return;
    ShortcutOutcome outcome;
    try {
        outcome = RunShortcut(shortcut, SystemShortcutPlaces(), SystemShell());
    } catch (const core::Error& error) {
        // When RunShortcut throws, outcome is still as default-constructed, so only the failure
        // text is set here.
        outcome.failure = FailureText(shortcut.failure, error.message());
    }
    if (outcome.status) host.SetStatus(*outcome.status);
    if (outcome.failure) ui::ShowOrvaneMessage(*outcome.failure, shortcut.title, ui::MessageIcon::Error);
}

void InstallMySoftwareCard(ui::Host& host) {
    WindowOutsideSystem system(host);
    InstallMySoftware(SystemOutsidePlaces(), system);
}

void LaunchWinUtilCard(ui::Host& host) {
    WindowOutsideSystem system(host);
    LaunchWinUtil(SystemOutsidePlaces(), system);
}

} // namespace orvane::maintenance
