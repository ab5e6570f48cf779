// Owners for COM: interface pointers, memory from the COM allocator, BSTRs, VARIANTs and a
// thread's COM initialisation. Nothing here is released by hand anywhere else.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <new>
#include <string_view>
#include <utility>

#include "core/unique_handle.h"

namespace orvane::core {

template <typename T> struct CoTaskMemTraits {
    using Type = T*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static bool Close(Type p) noexcept {
        ::CoTaskMemFree(p);
        return true;
    }
};

// Memory a callee allocated with CoTaskMemAlloc: UniqueCoTaskMem<wchar_t> for the text of
// SHGetKnownFolderPath or IShellItem::GetDisplayName, UniqueCoTaskMem<ITEMIDLIST_ABSOLUTE>
// for SHBrowseForFolderW's item list. put() is the out parameter.
template <typename T> using UniqueCoTaskMem = UniqueResource<CoTaskMemTraits<T>>;

template <typename Interface> struct ComTraits {
    using Type = Interface*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static bool Close(Type p) noexcept {
        p->Release();
        return true;
    }
};

// One reference to a COM interface. The constructor and reset() take over a reference the
// caller already holds (as every out parameter hands one over); the owner releases it once.
template <typename Interface> class ComPtr : public UniqueResource<ComTraits<Interface>> {
public:
    using UniqueResource<ComTraits<Interface>>::UniqueResource;

    Interface* operator->() const noexcept { return this->get(); }

    // The out parameter of CoCreateInstance and QueryInterface-like calls (void**).
    void** putVoid() noexcept { return reinterpret_cast<void**>(this->put()); }

    // Another interface of the same object, through QueryInterface; empty when the object
    // does not offer it (or this pointer is empty).
    template <typename Other> ComPtr<Other> as() const noexcept {
        ComPtr<Other> other;
        if (this->get()) this->get()->QueryInterface(__uuidof(Other), other.putVoid());
        return other;
    }
};

struct BstrTraits {
    using Type = BSTR;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static bool Close(Type p) noexcept {
        ::SysFreeString(p);
        return true;
    }
};

using UniqueBstr = UniqueResource<BstrTraits>;

// A BSTR holding the text. Throws std::bad_alloc when the system has no memory for it.
inline UniqueBstr NewBstr(std::wstring_view text) {
    BSTR value = ::SysAllocStringLen(text.empty() ? L"" : text.data(), static_cast<UINT>(text.size()));
    if (!value) throw std::bad_alloc();
    return UniqueBstr(value);
}

// A VARIANT, cleared (VariantClear) when replaced or destroyed: what it holds (a BSTR, an
// interface, an array) is freed once.
class UniqueVariant {
public:
    UniqueVariant() noexcept { ::VariantInit(&value_); }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;
    UniqueVariant(UniqueVariant&& other) noexcept : value_(other.value_) { ::VariantInit(&other.value_); }
    UniqueVariant& operator=(UniqueVariant&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = other.value_;
            ::VariantInit(&other.value_);
        }
        return *this;
    }
    ~UniqueVariant() { reset(); }

    const VARIANT& get() const noexcept { return value_; }

    // Clears what is held and gives the VARIANT to a call that fills it.
    VARIANT* put() noexcept {
        reset();
        return &value_;
    }

    // Clears what is held (the VARIANT becomes VT_EMPTY); false when VariantClear failed.
    bool reset() noexcept {
        const bool cleared = SUCCEEDED(::VariantClear(&value_));
        ::VariantInit(&value_);
        return cleared;
    }

private:
    VARIANT value_;
};

// COM for the thread that makes this object, for as long as it lives. CoUninitialize is
// called only when this CoInitializeEx succeeded (S_OK, or S_FALSE when COM was already
// initialised the same way); after RPC_E_CHANGED_MODE COM is still usable, in the model the
// thread chose before, and is left to whoever initialised it. Destroy it on the same thread.
class ComInitialization {
public:
    explicit ComInitialization(DWORD model = COINIT_MULTITHREADED) noexcept
        : result_(::CoInitializeEx(nullptr, model)) {}
    ComInitialization(const ComInitialization&) = delete;
    ComInitialization& operator=(const ComInitialization&) = delete;
    ~ComInitialization() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }

    HRESULT result() const noexcept { return result_; }

    // COM can be used on this thread, in this model or the one chosen before.
    bool usable() const noexcept { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

} // namespace orvane::core
