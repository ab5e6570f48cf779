/*
 * Turns the device list into the one message the card shows. The source reads the devices through
 * WMI, the formatter counts and lists those in error, and a failed read becomes an error message
 * instead. The formatter takes plain data, so its result depends on the list alone.
 */
#include "diagnostics/missing_drivers.h"

#include "core/error.h"
#include "core/wmi.h"

namespace orvane::diagnostics {

namespace {

// A configuration-manager code as WMI gives it; none when it is null or out of range.
std::optional<uint32_t> ErrorCode(const std::optional<int64_t>& code) {
    // WMI integers arrive as signed 64-bit values; checking the range first keeps the cast from
    // wrapping, as 4,294,967,296 would otherwise become 0 and read as a working device.
    if (!code || *code < 0 || *code > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
    return static_cast<uint32_t>(*code);
}

class WmiDeviceSource final : public DeviceSource {
public:
    std::vector<Device> Devices() override {
        core::WmiConnection connection(L"ROOT\\CIMV2");
        std::vector<Device> devices;
        for (const core::WmiObject& object :
             connection.Query(L"SELECT Name, ConfigManagerErrorCode FROM Win32_PnPEntity")) {
            const std::optional<uint32_t> code =
                ErrorCode(core::WmiInteger(object.get(), L"ConfigManagerErrorCode"));
            // A device without a name is kept with an empty one, so that it still counts.
            devices.push_back({core::WmiText(object.get(), L"Name").value_or(L""), code});
        }
        return devices;
    }
};

} // namespace

DeviceSource& SystemDeviceSource() {
    // Built at the first call and kept until the process ends, so the returned reference stays
    // valid.
    static WmiDeviceSource source;
    return source;
}

DevicesMessage MissingDriversMessage(const std::vector<Device>& devices) {
    size_t count = 0;
    std::wstring lines;
    for (const Device& device : devices) {
        // An empty optional never equals 0, so a device without a code goes on to be counted.
        if (device.configManagerErrorCode == 0u) continue;
        // The count rises before the device is skipped: with 32 devices in error, the first 30 are
        // listed and the message still says 32.
        if (count++ >= kListedDevices) continue;
        if (!lines.empty()) lines += L"\r\n";
        lines += device.name + L" \u2014 code " +
                 (device.configManagerErrorCode ? std::to_wstring(*device.configManagerErrorCode) : L"");
    }
    if (count == 0)
        return {L"Aucun périphérique avec code d'erreur détecté.", L"Pilotes manquants",
                DevicesMessage::Icon::Information};
    return {std::to_wstring(count) + L" périphérique(s) avec erreur :\r\n\r\n" + lines +
                L"\r\n\r\nOuvre Gestionnaire de périphériques pour plus de détails.",
            L"Périphériques à vérifier", DevicesMessage::Icon::Warning};
}

DevicesMessage DeviceQueryFailure(const std::wstring& message) {
    return {L"Impossible de lire les périphériques : " + message, L"Erreur", DevicesMessage::Icon::Error};
}

DevicesMessage ReadMissingDrivers(DeviceSource& source) {
    std::vector<Device> devices;
    // Only core::Error becomes a message; any other exception passes to the caller.
    try {
        devices = source.Devices();
    } catch (const core::Error& error) {
        return DeviceQueryFailure(error.message());
    }
    return MissingDriversMessage(devices);
}

} // namespace orvane::diagnostics
