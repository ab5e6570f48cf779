// What a click on each card does. Each feature adds its card's handler to the table when it
// joins the executable; a card without one does nothing yet.
#pragma once

#include "ui/host.h"

namespace orvane::ui {

using CardAction = void (*)(Host& host);

// The handler of a card, by number; null when the card has none.
CardAction FindCardAction(int number) noexcept;

} // namespace orvane::ui
