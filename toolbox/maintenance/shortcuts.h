// The shortcut cards that only open something: a management console, a settings page, a shell
// folder, the log folder or the installer vendor's web page, started through the shell without
// waiting. One table says, per card, what is started, the status text on success and the box
// shown on failure.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::maintenance {

// What a card starts.
enum class ShortcutTarget {
    SystemFile, // a file of the folder System32 of the Windows folder ("devmgmt.msc")
    Address,    // an address with its handler ("ms-settings:windowsupdate")
    Explorer,   // explorer.exe of the Windows folder with one argument
    VendorHome, // the installer vendor's home page, in the default browser
    LogFolder,  // the log folder, created when missing, opened by explorer.exe
};

struct ShortcutCard {
    int number;
    ShortcutTarget target;
    // The file, the address or explorer's argument; a second address is tried when the first
    // fails (card 22), without a message.
    std::wstring_view what;
    std::wstring_view fallback;
    // Written into the footer's status line once started; empty: the line stays as it is.
    std::wstring_view status;
    // The failure box: its text, where {message} stands for the shell's failure, its title.
    std::wstring_view failure;
    std::wstring_view title;
};

// The simple shortcut cards (07, 08, 13, 17, 18, 19, 21, 22, 23, 25, 29), in number order.
std::span<const ShortcutCard> ShortcutCards() noexcept;
const ShortcutCard* FindShortcutCard(int number) noexcept;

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

// The starts a card tries, in order: the first that succeeds ends the card.
std::vector<ShellStart> ShortcutStarts(const ShortcutCard& card, const ShortcutPlaces& places);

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
ShortcutOutcome RunShortcut(const ShortcutCard& card, const ShortcutPlaces& places, Shell& shell);

// "{message}" of a failure text replaced by the failure's message.
std::wstring FailureText(std::wstring_view pattern, std::wstring_view message);

} // namespace orvane::maintenance
