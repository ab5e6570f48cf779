// Move-only owners for Win32 handles. No handle is closed by hand anywhere else.
// (COM pointers, COM memory, BSTRs, VARIANTs and COM initialisation: core/com.h.)
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <utility>

namespace orvane::core {

template <typename Traits> class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Type value) noexcept : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    Type get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::IsValid(value_); }

    Type release() noexcept { return std::exchange(value_, Traits::Invalid()); }

    // Closes the current value; returns false when the close itself failed.
    bool reset(Type value = Traits::Invalid()) noexcept {
        Type old = std::exchange(value_, value);
        return Traits::IsValid(old) ? Traits::Close(old) : true;
    }

    Type* put() noexcept {
        reset();
        return &value_;
    }

private:
    Type value_ = Traits::Invalid();
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool Close(Type h) noexcept { return ::CloseHandle(h) != FALSE; }
};

struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool Close(Type h) noexcept { return ::FindClose(h) != FALSE; }
};

struct LocalMemoryTraits {
    using Type = HLOCAL;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return ::LocalFree(h) == nullptr; }
};

// A handle that is empty when null, closed by a function that returns FALSE on failure.
template <typename T, BOOL(WINAPI* CloseFunction)(T)> struct BoolClosedTraits {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return CloseFunction(h) != FALSE; }
};

using WindowTraits = BoolClosedTraits<HWND, ::DestroyWindow>;
using IconTraits = BoolClosedTraits<HICON, ::DestroyIcon>;

// A key opened or created under one of the predefined roots (never a root itself).
struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return ::RegCloseKey(h) == ERROR_SUCCESS; }
};

// A SID made by AllocateAndInitializeSid.
struct SidTraits {
    using Type = PSID;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return ::FreeSid(h) == nullptr; }
};

// Fonts, brushes, pens, bitmaps and regions.
template <typename T> struct GdiObjectTraits {
    using Type = T;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return ::DeleteObject(h) != FALSE; }
};

// CNG: an algorithm provider, a hash or HMAC object, a key object.
struct AlgorithmProviderTraits {
    using Type = BCRYPT_ALG_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return BCRYPT_SUCCESS(::BCryptCloseAlgorithmProvider(h, 0)); }
};

struct HashObjectTraits {
    using Type = BCRYPT_HASH_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return BCRYPT_SUCCESS(::BCryptDestroyHash(h)); }
};

struct KeyObjectTraits {
    using Type = BCRYPT_KEY_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static bool Close(Type h) noexcept { return BCRYPT_SUCCESS(::BCryptDestroyKey(h)); }
};

// Any kernel object: files, processes, threads, events, waitable timers.
using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueFind = UniqueResource<FindHandleTraits>;
using UniqueLocal = UniqueResource<LocalMemoryTraits>;
using UniqueWindow = UniqueResource<WindowTraits>;
using UniqueIcon = UniqueResource<IconTraits>;
using UniqueFont = UniqueResource<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueResource<GdiObjectTraits<HBRUSH>>;
using UniqueRegion = UniqueResource<GdiObjectTraits<HRGN>>;
using UniqueBitmap = UniqueResource<GdiObjectTraits<HBITMAP>>;
using UniqueRegKey = UniqueResource<RegKeyTraits>;
using UniqueSid = UniqueResource<SidTraits>;
using UniqueAlgorithmProvider = UniqueResource<AlgorithmProviderTraits>;
using UniqueHashObject = UniqueResource<HashObjectTraits>;
using UniqueKeyObject = UniqueResource<KeyObjectTraits>;

// A window's (or, for no window, the screen's) device context from GetDC, given back with
// ReleaseDC to the window it came from.
class UniqueWindowDC {
public:
    UniqueWindowDC() noexcept = default;
    // Takes over a DC that GetDC(window) returned.
    UniqueWindowDC(HWND window, HDC dc) noexcept : window_(window), dc_(dc) {}
    UniqueWindowDC(const UniqueWindowDC&) = delete;
    UniqueWindowDC& operator=(const UniqueWindowDC&) = delete;
    UniqueWindowDC(UniqueWindowDC&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
    UniqueWindowDC& operator=(UniqueWindowDC&& other) noexcept {
        if (this != &other) {
            reset();
            window_ = std::exchange(other.window_, nullptr);
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    ~UniqueWindowDC() { reset(); }

    // GetDC(window); empty when the system gave none.
    static UniqueWindowDC Get(HWND window) noexcept { return UniqueWindowDC(window, ::GetDC(window)); }

    HDC get() const noexcept { return dc_; }
    HWND window() const noexcept { return window_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

    // Gives the DC back; returns false when ReleaseDC reported that it was not released.
    bool reset() noexcept {
        const HDC dc = std::exchange(dc_, nullptr);
        const HWND window = std::exchange(window_, nullptr);
        return dc ? ::ReleaseDC(window, dc) != 0 : true;
    }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

} // namespace orvane::core
