// The system's management instrumentation (WMI): a connection to any namespace, queries that
// give every instance, method calls with in and out parameters, and the one place where what
// WMI answers (VARIANTs) becomes text, numbers and booleans.
//
// Callers read objects (WmiConnection::Query) and their properties (WmiText, WmiInteger, WmiBool):
// there is no second face of text rows to parse again.
//
// Every wait on the service has a time limit: the connection, and each instance a query gives
// (queries are semi-synchronous). A call that exceeds it throws WmiUnavailable: the answer is
// unknown, never empty. Method calls are synchronous.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/error.h"

namespace orvane::core {

// How long one call into the service may keep its caller waiting.
inline constexpr std::chrono::milliseconds kWmiTimeout{15000};

// A failed WMI call: "WMI : {what} (0x{code})", with its HRESULT.
class WmiError : public Error {
public:
    WmiError(const std::wstring& what, HRESULT code);
    HRESULT code() const noexcept { return code_; }

protected:
    // The whole message given.
    WmiError(HRESULT code, std::wstring message);

private:
    HRESULT code_;
};

// The service gave no answer in time: "WMI : pas de réponse ({what})", code WBEM_E_TIMED_OUT.
class WmiUnavailable : public WmiError {
public:
    explicit WmiUnavailable(const std::wstring& what);
};

// Throws WmiError when the call failed.
void CheckWmi(HRESULT result, const std::wstring& what);

using WmiObject = ComPtr<IWbemClassObject>;

// What a VARIANT holds, as WMI hands properties over. Null and empty give nothing.
// Text: a string as it is, a boolean as "True" or "False", a number in its invariant decimal
// form. Integer: any integer type, a boolean as 1 or 0, or decimal text (WMI gives 64-bit
// values as text); nothing for other types. Boolean: a boolean only. Array size: the number of
// elements of a one-dimension array; 0 for null or anything else.
std::optional<std::wstring> VariantText(const VARIANT& value);
std::optional<int64_t> VariantInteger(const VARIANT& value);
std::optional<bool> VariantBool(const VARIANT& value);
size_t VariantArraySize(const VARIANT& value);

// A property of an object; throws WmiError "propriété {name}" when the object has none.
UniqueVariant WmiProperty(IWbemClassObject* object, const std::wstring& name);
std::optional<std::wstring> WmiText(IWbemClassObject* object, const std::wstring& name);
std::optional<int64_t> WmiInteger(IWbemClassObject* object, const std::wstring& name);
std::optional<bool> WmiBool(IWbemClassObject* object, const std::wstring& name);
size_t WmiArraySize(IWbemClassObject* object, const std::wstring& name);

// Sets an in parameter of a method call.
void SetWmiText(IWbemClassObject* in, const std::wstring& name, const std::wstring& value);
void SetWmiInteger(IWbemClassObject* in, const std::wstring& name, int32_t value);

// Every object an enumerator gives, to its end, each awaited at most `timeout`; the enumerator
// is read out before any of its objects is looked at. Throws WmiUnavailable when one does not
// come in time and WmiError when the reading fails; `what` names the query in the message.
std::vector<WmiObject> ReadWmiObjects(IEnumWbemClassObject* rows, std::chrono::milliseconds timeout,
                                      const std::wstring& what);

// Whether calls are encrypted: the volume encryption namespace refuses the others.
enum class WmiPrivacy { Default, Encrypted };

// One connection to a namespace ("ROOT\\CIMV2", "ROOT\\WMI", "ROOT\\DEFAULT"), for the thread
// that makes it and as long as it lives: COM for the thread (the multithreaded apartment, or
// the model the thread chose before), the service, its security settings.
class WmiConnection {
public:
    explicit WmiConnection(const std::wstring& nameSpace, WmiPrivacy privacy = WmiPrivacy::Default,
                           std::chrono::milliseconds timeout = kWmiTimeout);
    WmiConnection(const WmiConnection&) = delete;
    WmiConnection& operator=(const WmiConnection&) = delete;

    // Every instance the WQL query gives.
    std::vector<WmiObject> Query(const std::wstring& wql);

    // Calls a method of an object (its path, or the class name for a static method). `fill`
    // sets the in parameters (it receives null when the method has none). Returns the out
    // parameters.
    WmiObject Call(const std::wstring& objectPath, const std::wstring& className, const std::wstring& method,
                   const std::function<void(IWbemClassObject* in)>& fill = {});

private:
    ComInitialization com_; // first made, last gone: the service is released while COM is there
    ComPtr<IWbemServices> services_;
    WmiPrivacy privacy_;
    std::chrono::milliseconds timeout_;
};

// The text of one property of the first instance of a class of root\cimv2
// ("Win32_ComputerSystem", "Model"). Throws WmiError when there is no instance or the text is
// empty.
std::wstring WmiTextProperty(const std::wstring& className, const std::wstring& property);

} // namespace orvane::core
