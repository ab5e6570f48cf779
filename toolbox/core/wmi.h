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
