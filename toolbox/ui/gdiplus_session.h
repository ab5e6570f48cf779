// GDI+ for as long as this object lives: GdiplusStartup when made, GdiplusShutdown when
// destroyed, only if the start-up succeeded. Every GDI+ object (bitmaps, fonts, brushes,
// paths) must be gone before the session ends.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace orvane::ui {

class GdiplusSession {
public:
    GdiplusSession() noexcept {
        const Gdiplus::GdiplusStartupInput input;
        status_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    ~GdiplusSession() {
        if (status_ == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token_);
    }

    // Gdiplus::Ok when GDI+ started; nothing can be drawn with GDI+ otherwise.
    Gdiplus::Status status() const noexcept { return status_; }
    explicit operator bool() const noexcept { return status_ == Gdiplus::Ok; }

private:
    ULONG_PTR token_ = 0;
    Gdiplus::Status status_ = Gdiplus::GenericError;
};

} // namespace orvane::ui
