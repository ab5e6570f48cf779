#include "diagnostics/missing_drivers.h"

#include <array>

#include "core/error.h"
#include "diagnostics/instances.h"

namespace orvane::diagnostics {

namespace {

class WmiDeviceSource final : public DeviceSource {
public:
    std::vector<Device> Devices() override {
        const std::array<std::wstring, 2> properties{L"Name", L"ConfigManagerErrorCode"};
        std::vector<Device> devices;
        for (const Instance& instance : ClassInstances(L"ROOT\\CIMV2", L"Win32_PnPEntity", properties)) {
            // A device without a code reports none: it counts as working.
            const auto code = NumberOf(instance.at(1)).value_or(0);
            devices.push_back({instance.at(0).value_or(L""), static_cast<uint32_t>(code)});
        }
        return devices;
    }
};

} // namespace

DeviceSource& SystemDeviceSource() {
    static WmiDeviceSource source;
    return source;
}

DevicesMessage MissingDriversMessage(const std::vector<Device>& devices) {
    size_t count = 0;
    std::wstring lines;
    for (const Device& device : devices) {
        if (device.configManagerErrorCode == 0) continue;
        if (count++ >= kListedDevices) continue;
        if (!lines.empty()) lines += L"\r\n";
        lines += device.name + L" \u2014 code " + std::to_wstring(device.configManagerErrorCode);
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
    try {
        devices = source.Devices();
    } catch (const core::Error& error) {
        return DeviceQueryFailure(error.message());
    }
    return MissingDriversMessage(devices);
}

} // namespace orvane::diagnostics
