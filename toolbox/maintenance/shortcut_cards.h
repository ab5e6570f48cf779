// The click handlers of the shortcut cards: each starts its target through the shell, writes
// its status text or shows its failure box, and changes nothing else; cards 05 and 06 fetch
// and check their file first.
#pragma once

#include "ui/cards.h"
#include "ui/host.h"

namespace orvane::maintenance {

// The click of a shortcut card (07, 08, 13, 17, 18, 19, 21, 22, 23, 25, 29): what its row of
// the card table starts, then its status text or its failure box.
void OpenShortcutCard(const ui::CardShortcut& shortcut, ui::Host& host);

// Card 06: the installer for Brave, Chrome and VLC, carried or downloaded and checked.
void InstallMySoftwareCard(ui::Host& host);

// Card 05: the outside utility's verified launch script in an elevated console.
void LaunchWinUtilCard(ui::Host& host);

} // namespace orvane::maintenance
