// The instances of a WMI class, read for the battery and device cards.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::diagnostics {

// One instance: the asked properties in their order, as text (numbers in decimal), none when null.
using Instance = std::vector<std::optional<std::wstring>>;

// Every instance of a class in a namespace ("ROOT\\CIMV2", "ROOT\\WMI") with those properties.
// Each call into the service answers within 15 s or the read fails. Throws core::Error("WMI :
// ...") when the namespace, the class or a property cannot be read.
std::vector<Instance> ClassInstances(const std::wstring& nameSpace, const std::wstring& className,
                                     std::span<const std::wstring> properties);

// A property's text as an unsigned number; none when empty, not a number, or too large.
std::optional<unsigned long long> NumberOf(const std::optional<std::wstring>& text);

} // namespace orvane::diagnostics
