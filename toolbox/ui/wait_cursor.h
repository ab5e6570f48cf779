// The wait cursor while the window's own thread does something it waits for (a query, a
// download): shown when made, the previous cursor back when it goes, however the work ends.
#pragma once

#include <windows.h>

namespace orvane::ui {

class WaitCursor {
public:
    WaitCursor() noexcept : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { ::SetCursor(previous_ ? previous_ : ::LoadCursorW(nullptr, IDC_ARROW)); }

private:
    HCURSOR previous_;
};

} // namespace orvane::ui
