// Card 27: the Plug and Play devices that Windows reports in error (a device without its
// driver, a disabled device, any other configuration-manager error code). The device list
// comes through a small interface (the system's Win32_PnPEntity, or a fake in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::diagnostics {

struct Device {
    std::wstring name;
    // None when Windows gives no code (null, or not a number): not a sign that the device works.
    std::optional<uint32_t> configManagerErrorCode;
};

class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    // Every Win32_PnPEntity in the order returned; throws core::Error when the query fails.
    virtual std::vector<Device> Devices() = 0;
};

DeviceSource& SystemDeviceSource();

// The message, title and icon the card shows.
struct DevicesMessage {
    std::wstring text;
    std::wstring title;
    enum class Icon { Information, Warning, Error } icon;
};

// At most this many devices are listed; the count names them all.
inline constexpr size_t kListedDevices = 30;

// Show-OrvaneMissingDrivers's answer from the devices read, or from the query's failure. A
// device is in error unless its code is 0; one without a code is listed with an empty code.
DevicesMessage MissingDriversMessage(const std::vector<Device>& devices);
DevicesMessage DeviceQueryFailure(const std::wstring& message);

// Reads the source and gives the answer; a failed query gives its failure message.
DevicesMessage ReadMissingDrivers(DeviceSource& source);

} // namespace orvane::diagnostics
