// The shortcut cards that only open something: a management console, a settings page, a shell
// folder, the log folder or the installer vendor's web page, started through the shell without
// waiting. The card table (ui/cards.h) says, per card, what is started, the status text on
// success and the box shown on failure; this is what is done with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/cards.h"

namespace orvane::maintenance {

using ui::CardShortcut;
using ui::ShortcutTarget;

// Where the targets are: the system's Windows folder (never %WINDIR%), the log folder and the
// vendor's home page.
struct ShortcutPlaces {
    std::wstring windowsFolder;
    std::wstring logFolder;
    std::wstring vendorHome;
};

// The places of this system and its settings.
ShortcutPlaces SystemShortcutPlaces();

// One start through the shell: a file, program or address, and its parameters.
struct ShellStart {
    std::wstring file;
    std::wstring parameters;
    bool operator==(const ShellStart&) const = default;
};

// The starts a card tries, in order: the first that succeeds ends the card. None for a card
// that is no shortcut.
std::vector<ShellStart> ShortcutStarts(const CardShortcut& shortcut, const ShortcutPlaces& places);

// The shell as the cards use it; tests pass a fake. Open throws core::Error with the shell's
// failure text.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void Open(const ShellStart& start) = 0;
};

// The system's shell (core::ShellOpen).
Shell& SystemShell();

// What a card's click leads to: the status text to write, or the failure box to show.
struct ShortcutOutcome {
    std::optional<std::wstring> status;
    std::optional<std::wstring> failure; // the box's text; its title is the card's
};

// A card's start: the log folder made first for card 29, then each start in turn. Every
// failure ends in the outcome, never in an exception.
ShortcutOutcome RunShortcut(const CardShortcut& shortcut, const ShortcutPlaces& places, Shell& shell);

// "{message}" of a failure text replaced by the failure's message.
std::wstring FailureText(std::wstring_view pattern, std::wstring_view message);

} // namespace orvane::maintenance
