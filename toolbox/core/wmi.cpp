#include "core/wmi.h"

#include <windows.h>
#include <wbemidl.h>

#include "core/com.h"
#include "core/error.h"

namespace orvane::core {

namespace {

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
    const ComInitialization com; // S_FALSE or RPC_E_CHANGED_MODE: COM is already there
    ComPtr<IWbemLocator> locator;
    Check(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             locator.putVoid()),
          L"service");
    ComPtr<IWbemServices> services;
    const UniqueBstr space = NewBstr(L"ROOT\\CIMV2");
    Check(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put()),
          L"connexion");
    ::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    const UniqueBstr language = NewBstr(L"WQL");
    const UniqueBstr query = NewBstr(L"SELECT " + property + L" FROM " + className);
    ComPtr<IEnumWbemClassObject> rows;
    Check(services->ExecQuery(language.get(), query.get(),
                              WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.put()),
          L"requête");
    ComPtr<IWbemClassObject> row;
    ULONG count = 0;
    Check(rows->Next(kWmiTimeoutMs, 1, row.put(), &count), L"lecture");
    if (count == 0) throw Error(L"WMI : aucune réponse pour " + className);
    UniqueVariant value;
    Check(row->Get(property.c_str(), 0, value.put(), nullptr, nullptr), L"propriété");
    std::wstring text;
    if (value.get().vt == VT_BSTR && value.get().bstrVal)
        text.assign(value.get().bstrVal, ::SysStringLen(value.get().bstrVal));
    if (text.empty()) throw Error(L"WMI : " + property + L" vide");
    return text;
}

} // namespace orvane::core

namespace orvane::core {

namespace {

std::optional<std::wstring> VariantText(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return std::nullopt;
    if (value.vt == VT_BSTR)
        return value.bstrVal ? std::wstring(value.bstrVal, ::SysStringLen(value.bstrVal)) : std::wstring();
    if (value.vt == VT_BOOL) return value.boolVal ? L"True" : L"False";
    UniqueVariant text;
    // Invariant form: a decimal point, no grouping.
    if (FAILED(
            ::VariantChangeTypeEx(text.put(), const_cast<VARIANT*>(&value), LOCALE_INVARIANT, 0, VT_BSTR)) ||
        !text.get().bstrVal)
        return std::nullopt;
    return std::wstring(text.get().bstrVal, ::SysStringLen(text.get().bstrVal));
}

} // namespace

std::vector<WmiRow> WmiQuery(const std::wstring& nameSpace, const std::wstring& wql,
                             std::span<const std::wstring> properties, std::chrono::milliseconds timeout) {
    const ComInitialization com;
    ComPtr<IWbemLocator> locator;
    Check(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             locator.putVoid()),
          L"service");
    ComPtr<IWbemServices> services;
    const UniqueBstr space = NewBstr(nameSpace);
    Check(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                                 nullptr, nullptr, services.put()),
          L"connexion");
    ::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    const UniqueBstr language = NewBstr(L"WQL");
    const UniqueBstr query = NewBstr(wql);
    ComPtr<IEnumWbemClassObject> rows;
    Check(services->ExecQuery(language.get(), query.get(),
                              WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.put()),
          L"requête");
    const LONG wait = static_cast<LONG>(timeout.count());
    std::vector<WmiRow> result;
    for (;;) {
        ComPtr<IWbemClassObject> row;
        ULONG count = 0;
        const HRESULT next = rows->Next(wait, 1, row.put(), &count);
        if (next == WBEM_S_TIMEDOUT) throw Error(L"WMI : délai dépassé pour " + wql);
        Check(next, L"lecture");
        if (count == 0) break;
        WmiRow values;
        for (const std::wstring& property : properties) {
            UniqueVariant value;
            Check(row->Get(property.c_str(), 0, value.put(), nullptr, nullptr), L"propriété");
            values[property] = VariantText(value.get());
        }
        result.push_back(std::move(values));
    }
    return result;
}

} // namespace orvane::core
