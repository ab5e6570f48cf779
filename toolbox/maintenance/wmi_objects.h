// The management instrumentation (WMI) beyond core's one-property read: any namespace, all
// instances of a query, and methods of classes and instances with their in and out
// parameters. Used for restore points (root\default) and BitLocker volumes.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/error.h"

namespace orvane::maintenance {

// A failed WMI call: "WMI : {what} (0x{code})", with its HRESULT.
class WmiError : public core::Error {
public:
    WmiError(const wchar_t* what, HRESULT code);
    HRESULT code() const noexcept { return code_; }

private:
    HRESULT code_;
};

using WmiObject = core::ComPtr<IWbemClassObject>;

// One connection to a namespace, for the thread that makes it. `privacy` asks for encrypted
// calls (the volume encryption namespace refuses the others).
class WmiNamespace {
public:
    explicit WmiNamespace(const std::wstring& path, bool privacy = false);

    // Every instance the WQL query returns; each answer is awaited at most 15 seconds.
    std::vector<WmiObject> Query(const std::wstring& wql);

    // Calls a method of an object (its path, or the class name for a static method). `fill`
    // sets the in parameters (it receives null when the method has none). Returns the out
    // parameters.
    WmiObject Call(const std::wstring& objectPath, const std::wstring& className, const std::wstring& method,
                   const std::function<void(IWbemClassObject* in)>& fill = {});

private:
    core::ComInitialization com_;
    core::ComPtr<IWbemServices> services_;
    bool privacy_;
};

// A property as an integer (any integer type, or its decimal text, as WMI gives 64-bit
// values); nothing when it is null or missing.
std::optional<int64_t> WmiInteger(IWbemClassObject* object, const wchar_t* name);
// A property as text; empty when it is null.
std::wstring WmiText(IWbemClassObject* object, const wchar_t* name);
// The number of elements of an array property; 0 when it is null.
size_t WmiArraySize(IWbemClassObject* object, const wchar_t* name);

// Sets an in parameter.
void SetWmiText(IWbemClassObject* in, const wchar_t* name, const std::wstring& value);
void SetWmiInteger(IWbemClassObject* in, const wchar_t* name, int32_t value);

} // namespace orvane::maintenance
