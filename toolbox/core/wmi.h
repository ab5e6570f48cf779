// Reading from the system's management instrumentation (WMI, namespace root\cimv2).
#pragma once

#include <string>

namespace orvane::core {

// The text of one property of the first instance of a class ("Win32_ComputerSystem",
// "Model"). Throws Error when the service, the query or the property fails or is empty,
// or when no answer came within 15 seconds.
// The calling thread must not have initialised COM for a single-threaded apartment
// differently; a worker's main thread is fine.
std::wstring WmiTextProperty(const std::wstring& className, const std::wstring& property);

} // namespace orvane::core

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace orvane::core {

// One instance of a WMI query's answer: each asked property as text (numbers in their plain
// decimal form, as WMI gives 64-bit values), none when the property is null.
using WmiRow = std::map<std::wstring, std::optional<std::wstring>>;

// Runs a WQL query in a namespace ("ROOT\\CIMV2") and reads the properties of every instance.
// Each call into the service (connection, query, each next instance) is bounded by `timeout`.
// Throws Error when the namespace, the query or the reading fails or times out.
std::vector<WmiRow> WmiQuery(const std::wstring& nameSpace, const std::wstring& wql,
                             std::span<const std::wstring> properties, std::chrono::milliseconds timeout);

} // namespace orvane::core
