// Card 27's devices in error: the message from a fake device list, and the system's own
// Win32_PnPEntity under the test platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/text.h"
#include "diagnostics/missing_drivers.h"

namespace {

using namespace orvane::diagnostics;

std::string Utf8(std::wstring_view text) {
    return orvane::core::WideToUtf8(text);
}

class FakeDevices final : public DeviceSource {
public:
    std::vector<Device> Devices() override {
        if (failing) throw orvane::core::Error(L"WMI : connexion (0x80041003)");
        return devices;
    }
    bool failing = false;
    std::vector<Device> devices;
};

TEST(MissingDrivers, FortyFiveInErrorAreCountedAndThirtyListed) {
    FakeDevices source;
    for (int index = 1; index <= 60; ++index) {
        // Every fourth device works; the others carry an error code.
        const uint32_t code = index % 4 == 0 ? 0 : 28;
        source.devices.push_back({L"Périphérique " + std::to_wstring(index), code});
    }
    const DevicesMessage message = ReadMissingDrivers(source);
    EXPECT_EQ(message.title, L"Périphériques à vérifier");
    EXPECT_EQ(message.icon, DevicesMessage::Icon::Warning);
    std::wstring lines;
    int listed = 0;
    for (int index = 1; listed < 30; ++index) {
        if (index % 4 == 0) continue;
        lines +=
            (listed++ ? L"\r\n" : L"") + (L"Périphérique " + std::to_wstring(index) + L" \u2014 code 28");
    }
    EXPECT_EQ(Utf8(message.text), Utf8(L"45 périphérique(s) avec erreur :\r\n\r\n" + lines +
                                       L"\r\n\r\nOuvre Gestionnaire de périphériques pour plus de détails."));
}

TEST(MissingDrivers, ADisabledDeviceIsListedWithItsCode) {
    FakeDevices source;
    source.devices = {{L"Processeur", 0}, {L"Intel(R) Ethernet Connection I219-V", 22}, {L"Clavier", 0}};
    EXPECT_EQ(
        Utf8(ReadMissingDrivers(source).text),
        Utf8(L"1 périphérique(s) avec erreur :\r\n\r\nIntel(R) Ethernet Connection I219-V \u2014 code 22"
             L"\r\n\r\nOuvre Gestionnaire de périphériques pour plus de détails."));
}

// Windows giving no code is no sign that the device works: it is kept, with its code empty.
TEST(MissingDrivers, ADeviceWithoutACodeIsNotCountedAsWorking) {
    FakeDevices source;
    source.devices = {{L"Souris", 0}, {L"Périphérique inconnu", std::nullopt}, {L"Clavier", 0}};
    const DevicesMessage message = ReadMissingDrivers(source);
    EXPECT_EQ(message.icon, DevicesMessage::Icon::Warning);
    EXPECT_EQ(Utf8(message.text),
              Utf8(L"1 périphérique(s) avec erreur :\r\n\r\nPériphérique inconnu \u2014 code "
                   L"\r\n\r\nOuvre Gestionnaire de périphériques pour plus de détails."));
}

TEST(MissingDrivers, NoneInErrorOrAFailedQuery) {
    FakeDevices source;
    for (const auto& devices : {std::vector<Device>{}, std::vector<Device>{{L"Souris", 0}}}) {
        source.devices = devices;
        const DevicesMessage none = ReadMissingDrivers(source);
        EXPECT_EQ(none.text, L"Aucun périphérique avec code d'erreur détecté.");
        EXPECT_EQ(none.title, L"Pilotes manquants");
        EXPECT_EQ(none.icon, DevicesMessage::Icon::Information);
    }
    source.failing = true;
    const DevicesMessage failed = ReadMissingDrivers(source);
    EXPECT_EQ(Utf8(failed.text),
              Utf8(L"Impossible de lire les périphériques : WMI : connexion (0x80041003)"));
    EXPECT_EQ(failed.title, L"Erreur");
    EXPECT_EQ(failed.icon, DevicesMessage::Icon::Error);
}

// The query runs for real. The test platform's Win32_PnPEntity has no ConfigManagerErrorCode:
// there the card says that the devices cannot be read; a system with the property lists them.
TEST(MissingDrivers, TheSystemsDevicesAreRead) {
    const DevicesMessage message = ReadMissingDrivers(SystemDeviceSource());
    if (message.icon == DevicesMessage::Icon::Error) {
        EXPECT_EQ(
            Utf8(message.text),
            "Impossible de lire les périphériques : WMI : propriété ConfigManagerErrorCode (0x80041002)");
        return;
    }
    const std::vector<Device> devices = SystemDeviceSource().Devices();
    EXPECT_FALSE(devices.empty());
    EXPECT_EQ(message.text, MissingDriversMessage(devices).text);
}

} // namespace
