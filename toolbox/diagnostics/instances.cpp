/*
 * Reads a WMI class by building a WQL query, running it over a fresh connection and turning each
 * row's values into optional text. Any failed step that is checked ends the whole read with an
 * exception, so a caller gets the full list or none of it. Numbers travel as text too, and
 * NumberOf turns them back for callers that need to calculate.
 */
#include "diagnostics/instances.h"

#include <windows.h>
#include <wbemidl.h>

#include <cwchar>

#include "core/com.h"
#include "core/error.h"

namespace orvane::diagnostics {

namespace {

constexpr LONG kTimeoutMs = 15000;

void Check(HRESULT result, const wchar_t* what) {
    if (FAILED(result)) {
        wchar_t code[16];
        ::swprintf(code, 16, L"%08lX", static_cast<unsigned long>(result));
        throw core::Error(std::wstring(L"WMI : ") + what + L" (0x" + code + L")");
    }
}

// Null and empty variants give none, but a null BSTR gives an empty string, since COM treats the
// two as equal. Other types are converted with the invariant locale, so the text does not depend
// on the user's regional settings; a value that cannot be converted gives none.
std::optional<std::wstring> Text(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return std::nullopt;
    if (value.vt == VT_BSTR)
        return value.bstrVal ? std::wstring(value.bstrVal, ::SysStringLen(value.bstrVal)) : std::wstring();
    core::UniqueVariant text;
    if (FAILED(
            ::VariantChangeTypeEx(text.put(), const_cast<VARIANT*>(&value), LOCALE_INVARIANT, 0, VT_BSTR)) ||
        !text.get().bstrVal)
        return std::nullopt;
    return std::wstring(text.get().bstrVal, ::SysStringLen(text.get().bstrVal));
}

} // namespace

std::vector<Instance> ClassInstances(const std::wstring& nameSpace, const std::wstring& className,
                                     std::span<const std::wstring> properties) {
    // Must stay declared before the COM pointers: locals are destroyed in reverse order, so the
    // interfaces are released before COM is left.
    const core::ComInitialization com; // S_FALSE or RPC_E_CHANGED_MODE: COM is already there
    core::ComPtr<IWbemLocator> locator;
    Check(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             locator.putVoid()),
          L"service");
    core::ComPtr<IWbemServices> services;
    const core::UniqueBstr space = core::NewBstr(nameSpace);
    Check(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                                 nullptr, nullptr, services.put()),
          L"connexion");
    ::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    std::wstring wql = L"SELECT ";
    for (size_t index = 0; index < properties.size(); ++index)
        wql += (index ? L", " : L"") + properties[index];
    wql += L" FROM " + className;
    const core::UniqueBstr language = core::NewBstr(L"WQL");
    const core::UniqueBstr query = core::NewBstr(wql);
    core::ComPtr<IEnumWbemClassObject> rows;
    // With immediate return, a bad class or property name may only show up at the first Next, and
    // is then reported as a reading error.
    Check(services->ExecQuery(language.get(), query.get(),
                              WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.put()),
          L"requête");
    std::vector<Instance> instances;
    for (;;) {
        core::ComPtr<IWbemClassObject> row;
        ULONG count = 0;
        const HRESULT next = rows->Next(kTimeoutMs, 1, row.put(), &count);
        // The time-out is a success code, so Check would let it through, and the zero count would
        // then pass for the end of the rows. The limit applies to each row, not to the whole read.
        if (next == WBEM_S_TIMEDOUT) throw core::Error(L"WMI : pas de réponse pour " + className);
        Check(next, L"lecture");
        if (count == 0) break;
        Instance instance;
        for (const std::wstring& property : properties) {
            core::UniqueVariant value;
            Check(row->Get(property.c_str(), 0, value.put(), nullptr, nullptr),
                  (L"propriété " + property).c_str());
            // A null is stored as none instead of being skipped, so instance[i] stays the value of
            // properties[i].
            instance.push_back(Text(value.get()));
        }
        instances.push_back(std::move(instance));
    }
    return instances;
}

std::optional<unsigned long long> NumberOf(const std::optional<std::wstring>& text) {
    // Nineteen digits at most reach 9,999,999,999,999,999,999, which fits in 64 bits, so the loop
    // cannot overflow. Longer text is refused even when its value would fit, and so is a sign or a
    // space.
    if (!text || text->empty() || text->size() > 19) return std::nullopt;
    unsigned long long value = 0;
    for (const wchar_t digit : *text) {
        if (digit < L'0' || digit > L'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(digit - L'0');
    }
    return value;
}

} // namespace orvane::diagnostics
