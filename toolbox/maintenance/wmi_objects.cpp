/*
 * Wraps the WMI COM interfaces: a WmiNamespace connects once, then runs queries and method calls,
 * and the free functions read or set properties on the objects involved. Failed HRESULTs go
 * through Check, which throws a WmiError with a short word for the step that failed. A method call
 * takes its in parameters from a callback, which can use SetWmiText and SetWmiInteger, and its out
 * object can be read with WmiInteger, WmiText and WmiArraySize.
 */
#include "maintenance/wmi_objects.h"

#include <cwchar>

namespace orvane::maintenance {

namespace {

// The limit holds for one wait in Query, not for the whole query: three rows may take up to 15
// seconds each, plus the wait for the end.
constexpr LONG kWmiTimeoutMs = 15000;

void Check(HRESULT result, const wchar_t* what) {
    // FAILED is true only for negative codes. Success codes that carry news, such as
    // WBEM_S_TIMEDOUT, pass through, and Query has to test for them itself.
    if (FAILED(result)) throw WmiError(what, result);
}

std::wstring HexCode(HRESULT code) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%08lX", static_cast<unsigned long>(code));
    return text;
}

// A blanket applies to one proxy only, so the services pointer and each query's enumerator get
// their own. Impersonation lets WMI act with the caller's identity.
void SetBlanket(IUnknown* proxy, bool privacy) {
    ::CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                        privacy ? RPC_C_AUTHN_LEVEL_PKT_PRIVACY : RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

} // namespace

// WmiError(L"appel", WBEM_E_FAILED) reads "WMI : appel (0x80041001)".
WmiError::WmiError(const wchar_t* what, HRESULT code)
    : core::Error(std::wstring(L"WMI : ") + what + L" (0x" + HexCode(code) + L")"), code_(code) {}

// COM must be usable before the locator is created, and the blanket can only be set once
// ConnectServer has filled services_. As com_ is declared before services_, the services pointer
// is released first on destruction.
WmiNamespace::WmiNamespace(const std::wstring& path, bool privacy) : privacy_(privacy) {
    if (!com_.usable()) throw WmiError(L"COM", com_.result());
    // The process's security once; RPC_E_TOO_LATE when someone already chose it.
    ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    core::ComPtr<IWbemLocator> locator;
    Check(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                             locator.putVoid()),
          L"service");
    const core::UniqueBstr space = core::NewBstr(path);
    Check(
        locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services_.put()),
        L"connexion");
    SetBlanket(services_.get(), privacy_);
}

std::vector<WmiObject> WmiNamespace::Query(const std::wstring& wql) {
    const core::UniqueBstr language = core::NewBstr(L"WQL");
    const core::UniqueBstr query = core::NewBstr(wql);
    core::ComPtr<IEnumWbemClassObject> rows;
    // The call returns before the rows are ready, so an error in the query may only show up in the
    // first Next. The enumerator is forward-only and cannot be rewound.
    Check(services_->ExecQuery(language.get(), query.get(),
                               WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.put()),
          L"requête");
    SetBlanket(rows.get(), privacy_);
    std::vector<WmiObject> objects;
    for (;;) {
        WmiObject row;
        ULONG count = 0;
        const HRESULT result = rows->Next(kWmiTimeoutMs, 1, row.put(), &count);
        Check(result, L"lecture");
        // A timeout is a success code with no row. Without this test it would look like the end of
        // the rows, and a cut-off list would pass for a complete one.
        if (result == WBEM_S_TIMEDOUT) throw WmiError(L"lecture", WBEM_E_TIMED_OUT);
        if (count == 0) break;
        objects.push_back(std::move(row));
    }
    return objects;
}

// Fetches the class definition, makes an instance of the method's in parameters from it, lets the
// callback fill that instance, then runs the method on the object path. The class name is needed
// beside the path because GetMethod works on a class definition, not on an instance.
WmiObject WmiNamespace::Call(const std::wstring& objectPath, const std::wstring& className,
                             const std::wstring& method,
                             const std::function<void(IWbemClassObject* in)>& fill) {
    const core::UniqueBstr classBstr = core::NewBstr(className);
    WmiObject definition;
    Check(services_->GetObject(classBstr.get(), 0, nullptr, definition.put(), nullptr), L"classe");
    WmiObject signature, in;
    Check(definition->GetMethod(method.c_str(), 0, signature.put(), nullptr), L"méthode");
    // A method without in parameters has no signature object, so the in pointer stays null; the
    // setters below throw if a callback passes it on.
    if (signature) Check(signature->SpawnInstance(0, in.put()), L"paramètres");
    if (fill) fill(in.get());
    const core::UniqueBstr pathBstr = core::NewBstr(objectPath);
    const core::UniqueBstr methodBstr = core::NewBstr(method);
    WmiObject out;
    Check(services_->ExecMethod(pathBstr.get(), methodBstr.get(), 0, nullptr, in.get(), out.put(), nullptr),
          L"appel");
    // A success without an out object becomes an error, so callers can use the returned pointer
    // without testing it.
    if (!out) throw WmiError(L"appel", WBEM_E_FAILED);
    return out;
}

std::optional<int64_t> WmiInteger(IWbemClassObject* object, const wchar_t* name) {
    core::UniqueVariant value;
    Check(object->Get(name, 0, value.put(), nullptr, nullptr), L"propriété");
    const VARIANT& v = value.get();
    switch (v.vt) {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_UI2:
        return v.uiVal;
    case VT_I4:
        return v.lVal;
    case VT_UI4:
        return v.ulVal;
    case VT_I8:
        return v.llVal;
    case VT_UI8:
        return static_cast<int64_t>(v.ullVal);
    case VT_BOOL:
        // A true VARIANT_BOOL is -1, so it is brought to 1 here.
        return v.boolVal ? 1 : 0;
    case VT_BSTR:
        if (v.bstrVal) {
            wchar_t* end = nullptr;
            const long long number = std::wcstoll(v.bstrVal, &end, 10);
            // The whole text must be a number: "512" gives 512, while "12 GB" and an empty text
            // give nothing.
            if (end != v.bstrVal && *end == L'\0') return number;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::wstring WmiText(IWbemClassObject* object, const wchar_t* name) {
    core::UniqueVariant value;
    Check(object->Get(name, 0, value.put(), nullptr, nullptr), L"propriété");
    // The length comes from the BSTR itself, so a null character inside the text does not cut it
    // short. A property of another type gives an empty text, not an error.
    if (value.get().vt == VT_BSTR && value.get().bstrVal)
        return std::wstring(value.get().bstrVal, ::SysStringLen(value.get().bstrVal));
    return {};
}

size_t WmiArraySize(IWbemClassObject* object, const wchar_t* name) {
    core::UniqueVariant value;
    Check(object->Get(name, 0, value.put(), nullptr, nullptr), L"propriété");
    if (!(value.get().vt & VT_ARRAY) || !value.get().parray) return 0;
    // These bounds describe an empty array, so the size is 0 if neither call below sets them.
    // Bounds 0 and 2 give 3 elements.
    LONG lower = 0, upper = -1;
    ::SafeArrayGetLBound(value.get().parray, 1, &lower);
    ::SafeArrayGetUBound(value.get().parray, 1, &upper);
    return upper >= lower ? static_cast<size_t>(upper - lower + 1) : 0;
}

void SetWmiText(IWbemClassObject* in, const wchar_t* name, const std::wstring& value) {
    if (!in) throw WmiError(L"paramètres", WBEM_E_INVALID_PARAMETER);
    core::UniqueVariant variant;
    VARIANT* v = variant.put();
    v->vt = VT_BSTR;
    // release passes ownership of the string to the variant, so the two wrappers do not both free
    // it.
    v->bstrVal = core::NewBstr(value).release();
    Check(in->Put(name, 0, v, 0), L"paramètre");
}

void SetWmiInteger(IWbemClassObject* in, const wchar_t* name, int32_t value) {
    if (!in) throw WmiError(L"paramètres", WBEM_E_INVALID_PARAMETER);
    // A plain VARIANT is enough, as an integer owns no memory to clear.
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    Check(in->Put(name, 0, &v, 0), L"paramètre");
}

} // namespace orvane::maintenance
