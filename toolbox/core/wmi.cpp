/*
 * Connects to a WMI namespace, runs queries and method calls, and turns the VARIANTs they give
 * into text, integers and booleans. A WmiConnection sets up COM, then process security, then the
 * service proxy, in that order; Query and Call work through that proxy. Query collects its rows
 * with ReadWmiObjects, and the property helpers then read each object through WmiProperty and one
 * converter. Failed calls become WmiError through CheckWmi, and timeouts of the connection or of a
 * row become WmiUnavailable.
 */
#include "core/wmi.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <mutex>

namespace orvane::core {

namespace {

// Eight digits, zero-padded: E_ACCESSDENIED gives "80070005". The cast makes a negative HRESULT
// print as its unsigned bits.
std::wstring HexCode(HRESULT code) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%08lX", static_cast<unsigned long>(code));
    return text;
}

std::wstring BstrText(BSTR text) {
    // The length comes from the BSTR's own prefix, so embedded null characters are kept; a null
    // BSTR is an empty string.
    return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

// Decimal digits with an optional minus sign, nothing else.
std::optional<int64_t> DecimalInteger(const std::wstring& text) {
    const size_t start = !text.empty() && text[0] == L'-' ? 1 : 0;
    // Refuses "" and a lone "-". INT64_MAX has 19 digits, so longer text is refused at once, even
    // when it only has leading zeros.
    if (text.size() == start || text.size() - start > 19) return std::nullopt;
    for (size_t index = start; index < text.size(); ++index)
        if (text[index] < L'0' || text[index] > L'9') return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    const long long number = std::wcstoll(text.c_str(), &end, 10);
    // Nineteen digits can still be too large: 9999999999999999999 passes the length test and is
    // caught here instead of being clamped.
    if (errno == ERANGE) return std::nullopt;
    return number;
}

// The process's COM security, once: impersonation for the calls into the service.
// RPC_E_TOO_LATE when the process already chose it, which is as good.
void InitializeSecurityOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    });
}

void SetBlanket(IUnknown* proxy, WmiPrivacy privacy) {
    // Fails with E_NOINTERFACE for an object that lives in this process: nothing to set.
    ::CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                        privacy == WmiPrivacy::Encrypted ? RPC_C_AUTHN_LEVEL_PKT_PRIVACY
                                                         : RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

LONG Milliseconds(std::chrono::milliseconds timeout) {
    // Next takes a 32-bit LONG: 3,000,000,000 ms is cut to 2,147,483,647 rather than wrapping to a
    // negative number.
    return static_cast<LONG>(std::min<std::chrono::milliseconds::rep>(timeout.count(), LONG_MAX));
}

} // namespace

WmiError::WmiError(const std::wstring& what, HRESULT code)
    : Error(L"WMI : " + what + L" (0x" + HexCode(code) + L")"), code_(code) {}

// For derived classes such as WmiUnavailable, whose message does not follow the usual form with a
// code. A handler for WmiUnavailable must stand before one for WmiError, its base.
WmiError::WmiError(HRESULT code, std::wstring message) : Error(std::move(message)), code_(code) {}

WmiUnavailable::WmiUnavailable(const std::wstring& what)
    : WmiError(static_cast<HRESULT>(WBEM_E_TIMED_OUT), L"WMI : pas de réponse (" + what + L")") {}

void CheckWmi(HRESULT result, const std::wstring& what) {
    // Success codes other than S_OK pass, WBEM_S_TIMEDOUT among them, so a caller that cares about
    // those must test for them first.
    if (FAILED(result)) throw WmiError(what, result);
}

std::optional<std::wstring> VariantText(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return std::nullopt;
    // An empty string is a value and comes back as present but empty, unlike null.
    if (value.vt == VT_BSTR) return BstrText(value.bstrVal);
    // Handled before the general conversion, which would write a boolean as a number.
    if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE ? L"True" : L"False";
    if (value.vt & VT_ARRAY) return std::nullopt;
    UniqueVariant text;
    // Invariant form: a decimal point, no grouping.
    if (FAILED(
            ::VariantChangeTypeEx(text.put(), const_cast<VARIANT*>(&value), LOCALE_INVARIANT, 0, VT_BSTR)) ||
        text.get().vt != VT_BSTR)
        return std::nullopt;
    return BstrText(text.get().bstrVal);
}

// The exact type decides and nothing is rounded: a floating-point value gives nothing, and so does
// the text "1.5", while the text "-12" gives -12.
std::optional<int64_t> VariantInteger(const VARIANT& value) {
    switch (value.vt) {
    case VT_I1:
        return value.cVal;
    case VT_UI1:
        return value.bVal;
    case VT_I2:
        return value.iVal;
    case VT_UI2:
        return value.uiVal;
    case VT_I4:
        return value.lVal;
    case VT_UI4:
        return value.ulVal;
    case VT_INT:
        return value.intVal;
    case VT_UINT:
        return value.uintVal;
    case VT_I8:
        return value.llVal;
    case VT_UI8:
        // The upper half of the unsigned range has no signed equivalent and would turn negative in
        // the cast.
        if (value.ullVal > static_cast<ULONGLONG>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(value.ullVal);
    case VT_BOOL:
        return value.boolVal != VARIANT_FALSE ? 1 : 0;
    case VT_BSTR:
        return DecimalInteger(BstrText(value.bstrVal));
    default:
        return std::nullopt;
    }
}

std::optional<bool> VariantBool(const VARIANT& value) {
    if (value.vt != VT_BOOL) return std::nullopt;
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
    return value.boolVal != VARIANT_FALSE;
}

size_t VariantArraySize(const VARIANT& value) {
    if (!(value.vt & VT_ARRAY) || !value.parray || ::SafeArrayGetDim(value.parray) != 1) return 0;
    LONG lower = 0, upper = -1;
    if (FAILED(::SafeArrayGetLBound(value.parray, 1, &lower)) ||
        FAILED(::SafeArrayGetUBound(value.parray, 1, &upper)))
        return 0;
    // Both bounds are inclusive: 0 to 4 gives 5 elements, and an empty array, 0 to -1, gives 0.
    return upper >= lower ? static_cast<size_t>(upper - lower) + 1 : 0;
}

// The object must not be null. A property that exists but holds null is returned as such; only a
// failed Get throws.
UniqueVariant WmiProperty(IWbemClassObject* object, const std::wstring& name) {
    UniqueVariant value;
    CheckWmi(object->Get(name.c_str(), 0, value.put(), nullptr, nullptr), L"propriété " + name);
    return value;
}

std::optional<std::wstring> WmiText(IWbemClassObject* object, const std::wstring& name) {
    // The text is copied out before the temporary variant is destroyed at the end of the
    // statement.
    return VariantText(WmiProperty(object, name).get());
}

std::optional<int64_t> WmiInteger(IWbemClassObject* object, const std::wstring& name) {
    return VariantInteger(WmiProperty(object, name).get());
}

std::optional<bool> WmiBool(IWbemClassObject* object, const std::wstring& name) {
    return VariantBool(WmiProperty(object, name).get());
}

size_t WmiArraySize(IWbemClassObject* object, const std::wstring& name) {
    return VariantArraySize(WmiProperty(object, name).get());
}

void SetWmiText(IWbemClassObject* in, const std::wstring& name, const std::wstring& value) {
    // Call hands its fill function null when the method takes no in parameters; setting one then
    // ends in an error, not a null dereference.
    if (!in) throw WmiError(L"paramètre " + name, WBEM_E_INVALID_PARAMETER);
    UniqueVariant variant;
    VARIANT* v = variant.put();
    // release() hands the string over to the variant. The type is set only afterwards, so an
    // allocation that throws does not leave a variant claiming a string it lacks.
    v->bstrVal = NewBstr(value).release();
    v->vt = VT_BSTR;
    CheckWmi(in->Put(name.c_str(), 0, v, 0), L"paramètre " + name);
}

void SetWmiInteger(IWbemClassObject* in, const std::wstring& name, int32_t value) {
    if (!in) throw WmiError(L"paramètre " + name, WBEM_E_INVALID_PARAMETER);
    UniqueVariant variant;
    VARIANT* v = variant.put();
    v->vt = VT_I4;
    v->lVal = value;
    CheckWmi(in->Put(name.c_str(), 0, v, 0), L"paramètre " + name);
}

std::vector<WmiObject> ReadWmiObjects(IEnumWbemClassObject* rows, std::chrono::milliseconds timeout,
                                      const std::wstring& what) {
    std::vector<WmiObject> objects;
    for (;;) {
        WmiObject row;
        ULONG count = 0;
        // Asks for one row at a time, so the limit applies to each row and not to the whole query:
        // at 15 seconds, three rows and the final end-of-list read may take up to 60 seconds.
        const HRESULT next = rows->Next(Milliseconds(timeout), 1, row.put(), &count);
        // Must come before CheckWmi: this is a success code, and with no row delivered it would
        // pass for the end of the list and give a short result. The rows already read are dropped
        // with the exception.
        if (next == WBEM_S_TIMEDOUT) throw WmiUnavailable(what);
        CheckWmi(next, L"lecture de " + what);
        if (count == 0 || !row) break;
        objects.push_back(std::move(row));
    }
    return objects;
}

WmiConnection::WmiConnection(const std::wstring& nameSpace, WmiPrivacy privacy,
                             std::chrono::milliseconds timeout)
    : privacy_(privacy), timeout_(timeout) {
    if (!com_.usable()) throw WmiError(L"COM", com_.result());
    // Needs COM ready on this thread, and must precede the first object: COM otherwise picks
    // default security for the process by itself.
    InitializeSecurityOnce();
    ComPtr<IWbemLocator> locator;
    CheckWmi(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator.putVoid()),
             L"service");
    const UniqueBstr space = NewBstr(nameSpace);
    // At most two minutes, the service's own limit for a connection.
    const HRESULT connected =
        locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT,
                               nullptr, nullptr, services_.put());
    if (connected == static_cast<HRESULT>(WBEM_E_TIMED_OUT))
        throw WmiUnavailable(L"connexion à " + nameSpace);
    CheckWmi(connected, L"connexion à " + nameSpace);
    // Must be done before the first query or call through this proxy, so that they use the chosen
    // privacy.
    SetBlanket(services_.get(), privacy_);
}

std::vector<WmiObject> WmiConnection::Query(const std::wstring& wql) {
    const UniqueBstr language = NewBstr(L"WQL");
    const UniqueBstr query = NewBstr(wql);
    ComPtr<IEnumWbemClassObject> rows;
    // The call returns before the rows are ready, so an error in the query may only show up while
    // the rows are read. Forward-only rows can be read just once.
    CheckWmi(services_->ExecQuery(language.get(), query.get(),
                                  WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.put()),
             L"requête " + wql);
    // The enumerator is a proxy of its own and does not take over the settings made on services_,
    // so it gets them before its first read.
    SetBlanket(rows.get(), privacy_);
    return ReadWmiObjects(rows.get(), timeout_, wql);
}

WmiObject WmiConnection::Call(const std::wstring& objectPath, const std::wstring& className,
                              const std::wstring& method,
                              const std::function<void(IWbemClassObject* in)>& fill) {
    const UniqueBstr classBstr = NewBstr(className);
    WmiObject definition;
    // The parameter layout comes from the class definition, while the call itself goes to
    // objectPath, which may name a single instance.
    CheckWmi(services_->GetObject(classBstr.get(), 0, nullptr, definition.put(), nullptr),
             L"classe " + className);
    WmiObject signature, in;
    CheckWmi(definition->GetMethod(method.c_str(), 0, signature.put(), nullptr), L"méthode " + method);
    // A method without in parameters has no signature object; in then stays null and is passed
    // that way to both fill and ExecMethod.
    if (signature) CheckWmi(signature->SpawnInstance(0, in.put()), L"paramètres de " + method);
    if (fill) fill(in.get());
    const UniqueBstr pathBstr = NewBstr(objectPath);
    const UniqueBstr methodBstr = NewBstr(method);
    WmiObject out;
    // Success here means that the service ran the method. The method's own return value is among
    // the out parameters and is left for the caller to check.
    CheckWmi(
        services_->ExecMethod(pathBstr.get(), methodBstr.get(), 0, nullptr, in.get(), out.put(), nullptr),
        L"appel de " + method);
    if (!out) throw WmiError(L"appel de " + method, WBEM_E_FAILED);
    return out;
}

std::wstring WmiTextProperty(const std::wstring& className, const std::wstring& property) {
    WmiConnection connection(L"ROOT\\CIMV2");
    // Both names go into the query text as they are, so they must be valid WQL names. Each call
    // opens a connection of its own, and only the first object is used.
    const std::vector<WmiObject> objects = connection.Query(L"SELECT " + property + L" FROM " + className);
    if (objects.empty()) throw Error(L"WMI : aucune réponse pour " + className);
    const std::optional<std::wstring> text = WmiText(objects.front().get(), property);
    if (!text || text->empty()) throw Error(L"WMI : " + property + L" vide");
    return *text;
}

} // namespace orvane::core
