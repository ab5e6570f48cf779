#include "core/wmi.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include "core/error.h"

namespace orvane::core {

namespace {

template <typename Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (pointer_) pointer_->Release();
    }
    Interface** put() noexcept { return &pointer_; }
    Interface* operator->() const noexcept { return pointer_; }
    Interface* get() const noexcept { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

class Bstr {
public:
    explicit Bstr(const std::wstring& text) : value_(::SysAllocString(text.c_str())) {}
    ~Bstr() { ::SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const noexcept { return value_; }

private:
    BSTR value_;
};

struct ComApartment {
    HRESULT result = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComApartment() {
        if (SUCCEEDED(result)) ::CoUninitialize();
    }
};

// A query that has not answered by then counts as failed.
constexpr LONG kWmiTimeoutMs = 15000;

void Check(HRESULT result, const wchar_t* what) {
    if (FAILED(result)) {
        wchar_t code[16];
        ::swprintf(code, 16, L"%08lX", static_cast<unsigned long>(result));
        throw Error(std::wstring(L"WMI : ") + what + L" (0x" + code + L")");
    }
}

} // namespace

std::wstring WmiTextProperty(const std::wstring& className, const std::wstring& property) {
    ComApartment apartment; // S_FALSE or RPC_E_CHANGED_MODE: COM is already there
    ComPtr<IWbemLocator> locator;
    Check(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             reinterpret_cast<void**>(locator.put())),
          L"service");
    ComPtr<IWbemServices> services;
    Bstr space(L"ROOT\\CIMV2");
    Check(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put()),
          L"connexion");
    ::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    Bstr language(L"WQL");
    Bstr query(L"SELECT " + property + L" FROM " + className);
    ComPtr<IEnumWbemClassObject> rows;
    Check(services->ExecQuery(language.get(), query.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                              nullptr, rows.put()),
          L"requête");
    ComPtr<IWbemClassObject> row;
    ULONG count = 0;
    Check(rows->Next(kWmiTimeoutMs, 1, row.put(), &count), L"lecture");
    if (count == 0) throw Error(L"WMI : aucune réponse pour " + className);
    VARIANT value;
    ::VariantInit(&value);
    Check(row->Get(property.c_str(), 0, &value, nullptr, nullptr), L"propriété");
    std::wstring text;
    if (value.vt == VT_BSTR && value.bstrVal) text.assign(value.bstrVal, ::SysStringLen(value.bstrVal));
    ::VariantClear(&value);
    if (text.empty()) throw Error(L"WMI : " + property + L" vide");
    return text;
}

} // namespace orvane::core
