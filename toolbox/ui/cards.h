// The 29 cards of the main window: what one row of the card table says about a card, and the
// grid that places the cards on their pages. The window is handed the table and builds its
// cards, their tooltips and their clicks from it; it hands each card's button the symbol,
// description and short caption it draws (CardFace); the shortcut cards' clicks are handed the
// row of what they start.
//
// The table itself names every feature's handler, so it is defined where every feature is
// visible: by the executable (card_table.h at the top of the toolbox), not by this layer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/card_text.h"
#include "ui/theme.h"

namespace orvane::ui {

class Host;

// What the executable hands every card's click beside the window (the backup destination,
// among others). The window only passes it on: it is defined where the card table is.
struct CardBindings;

enum class Page { Main, Advanced, Utilities };

// What a click on a card does.
using CardAction = void (*)(Host& host, CardBindings& bindings);

// What a shortcut card starts through the shell, without waiting.
enum class ShortcutTarget {
    None,       // not a shortcut card
    SystemFile, // a file of the folder System32 of the Windows folder ("devmgmt.msc")
    Address,    // an address with its handler ("ms-settings:windowsupdate")
    Explorer,   // explorer.exe of the Windows folder with one argument
    VendorHome, // the installer vendor's home page, in the default browser
    LogFolder,  // the log folder, created when missing, opened by explorer.exe
};

struct CardShortcut {
    ShortcutTarget target = ShortcutTarget::None;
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

// One row of the card table.
struct Card {
    int number;
    std::wstring_view handle; // the name other parts of the toolbox use for the card
    std::wstring_view caption;
    std::wstring_view shortCaption; // drawn instead of the caption on a narrow card; empty: none
    Rgb base;
    Rgb hover;
    Page page;
    // The symbol tile and the description line: the card drawing's V5Descriptions (V5 is the
    // card drawing's style generation, as in V5Tint and V5RoundedPath).
    wchar_t symbol;
    std::wstring_view description;
    // The second tooltip's explanation; empty: the card has only its caption tooltip.
    std::wstring_view help;
    CardAction action;
    CardShortcut shortcut = {};
};

// The card whose indicator shows the disks' health, set by the header probes (card 14).
inline constexpr int kDiskHealthCard = 14;

// The row of that number in the table, or null.
const Card* FindCard(std::span<const Card> cards, int number) noexcept;

// What the card's button draws beside its number and caption.
CardFace CardFaceOf(const Card& card) noexcept;

// The card's text: two-digit number, three spaces, caption. It is also its first tooltip.
std::wstring CardButtonText(const Card& card);

// Position of a card on its page (756 x 279).
struct CardBounds {
    int x, y, width, height;
};
CardBounds CardGridBounds(int number) noexcept;

// The window's control ids of the cards: kCardIdBase + number.
inline constexpr int kCardIdBase = 1000;

} // namespace orvane::ui
