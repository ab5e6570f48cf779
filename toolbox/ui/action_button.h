// The one button of the toolbox: a real Win32 button (keyboard, BM_CLICK and accessibility
// work as usual; clicks reach the parent as WM_COMMAND / BN_CLICKED) that paints itself as a
// rounded tile with a vertical gradient, a lighter outline and a hover colour. A text that
// begins with a two-digit number makes it a card (card_text.h): symbol tile, number,
// caption, description, and a chevron or a status LED at its right end.
//
// GDI+ must be started before the first button is made and stay started while buttons exist.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/card_text.h"
#include "ui/theme.h"

namespace orvane::ui {

// Makes a visible child button of `parent` with that text, position, size and control id,
// in the colour `base` and, while the mouse is over it, `hover`; a card draws `face` (which
// the button copies). It shows the hand cursor and is clipped to NewRoundedRegion(width,
// height, 12). Throws core::SystemError when the window cannot be made. The parent destroys
// it (its state goes with it).
HWND NewActionButton(HWND parent, std::wstring_view text, int x, int y, int width, int height, Rgb base,
                     Rgb hover, int id, const CardFace& face = {});

// Changes the normal colour of an action button (the hover colour stays) and repaints it.
// Does nothing to other windows.
void SetActionButtonColor(HWND button, Rgb normal);

// Gives a card an indicator state and repaints it: the card then shows an LED in that state's
// colour (IndicatorColour) instead of its chevron.
void SetCardIndicator(HWND button, Indicator state);

// Moves and resizes a button, clips it to a new NewRoundedRegion(width, height, 12) (the
// system disposes of the old one) and repaints it.
void SetOrvaneCardBounds(HWND button, int x, int y, int width, int height);

// Releases the fonts the buttons keep between paints. Call before GDI+ shuts down.
void ReleaseButtonFonts() noexcept;

} // namespace orvane::ui
