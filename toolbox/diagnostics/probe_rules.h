// The decisions of the header probes (network, PC summary, system status) as plain functions
// of plain data: what each worker writes into its record, and what the window shows of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/probe_records.h"

namespace orvane::diagnostics {

// ---- numbers ------------------------------------------------------------------------------

// `value` rounded to `decimals` decimal places, halves to the even neighbour.
double RoundHalfEven(double value, int decimals);

// How a number is written for the user.
struct NumberStyle {
    int decimals = 0;              // at most this many decimals...
    bool dropZeroDecimals = false; // ...and none when they are all zero ("0.#")
    bool grouping = false;         // the locale's digit grouping ("N0")
};

// The number (already rounded) in the regional settings of `locale` (a locale name such as
// "fr-FR"; empty: the user's own).
std::wstring FormatNumber(double value, const NumberStyle& style, const std::wstring& locale = {});

// Bytes in "Go" (2^30).
inline constexpr double kGibibyte = 1073741824.0;

// ---- network probe --------------------------------------------------------------------------

inline constexpr wchar_t kOnlineText[] = L"Internet connecté";
inline constexpr wchar_t kNoNetworkText[] = L"Réseau non détecté";
inline constexpr wchar_t kNoInternetText[] = L"Internet non détecté";
inline constexpr wchar_t kCheckUnavailableText[] = L"Vérification indisponible";

// One network interface as the system lists it.
struct NetInterface {
    std::wstring name;        // the connection name
    std::wstring description; // the adapter's description
    unsigned long type = 0;   // IF_TYPE_* (6 Ethernet, 24 loopback, 71 IEEE 802.11, 131 tunnel)
    bool up = false;
    int64_t speed = 0; // bits per second; 0 or negative: unknown
    // IPv4 gateways; none when the interface's IP properties cannot be read.
    std::optional<std::vector<std::wstring>> gateways;
    // Unicast addresses of the IPv4 family, dotted; none when they cannot be read.
    std::optional<std::vector<std::wstring>> ipv4;
};

// The interfaces a network check looks at: up, neither loopback nor tunnel, in the order given.
std::vector<NetInterface> KeptInterfaces(const std::vector<NetInterface>& all);

// The chosen adapter among the kept ones: the first with an IPv4 gateway other than 0.0.0.0,
// else the first one; none when the list is empty.
std::optional<size_t> ChooseAdapter(const std::vector<NetInterface>& kept);

// "1 000 Mb/s" (grouped in the locale), none for a speed of 0 or less.
std::optional<std::wstring> SpeedText(int64_t bitsPerSecond, const std::wstring& locale = {});

// The first IPv4 address that is not link-local (169.254.0.0/16).
std::optional<std::wstring> UsableIPv4(const std::vector<std::wstring>& addresses);

// A wireless interface by its type, its name or its description.
bool IsWifiAdapter(const NetInterface& adapter);

// The SSID of the first "SSID : name" line of `netsh wlan show interfaces` (a BSSID line does
// not count); empty when there is none.
std::wstring FindSsid(std::wstring_view netshOutput);

// The verdict of a network check.
std::wstring NetworkMessage(bool online, bool adapterChosen);

// The fallback network record: nothing detected.
NetworkRecord NetworkFallbackRecord();

// What the header's network panel shows of a network record.
enum class LedColour { Green, Amber, Red };
struct NetworkPanel {
    LedColour colour = LedColour::Amber;
    std::wstring state, mode, ssid, speed, ip;
};
NetworkPanel NetworkPanelFor(const NetworkRecord& record);

// ---- PC summary probe -------------------------------------------------------------------------

// "Windows 11 Pro — 23H2" from the registry's CurrentBuildNumber, EditionID and DisplayVersion.
std::wstring WindowsText(std::wstring_view buildNumber, std::wstring_view editionId,
                         std::optional<std::wstring_view> displayVersion);

// The edition's French name by the first rule matching the start of EditionID.
std::wstring EditionName(std::wstring_view editionId);

// The processor name without its marks, its "CPU @ clock" end and repeated blanks, cut to 45.
std::wstring CleanProcessorName(std::wstring_view name);

// "14,9 Go de RAM" (no decimal when zero), in the locale.
std::wstring RamText(uint64_t bytes, const std::wstring& locale = {});

// "{free} Go libres sur {total} Go", whole numbers in the locale.
std::wstring DriveText(uint64_t freeBytes, uint64_t totalBytes, const std::wstring& locale = {});

// The PC summary record before any reading.
PCSummaryRecord PCSummaryFallbackRecord();

// The five labels of the header's PC column from a PC summary record.
struct PCPanel {
    std::wstring model, cpu, ram, windows, drive;
};
PCPanel PCPanelFor(const PCSummaryRecord& record);

// ---- system status probe ----------------------------------------------------------------------

// One physical disk as the storage provider reports it.
struct PhysicalDisk {
    std::wstring name;
    uint64_t size = 0;
    std::wstring health; // Healthy, Warning, Unhealthy, Unknown ...
};

// Green, amber, red or unknown for one health status text (whole word, any case).
DiskLevel DiskHealthLevel(std::wstring_view health);

// The overall level of all disks: red, then amber, then green when every disk is green,
// else unknown (no disk at all too).
DiskLevel OverallDiskLevel(const std::vector<PhysicalDisk>& disks);

// The record's disk entries: sizes in whole Go.
std::vector<DiskEntry> DiskEntries(const std::vector<PhysicalDisk>& disks);

// One fixed volume as WMI reports it; size none when absent.
struct LogicalVolume {
    std::wstring drive;
    std::optional<int64_t> size;
    int64_t free = 0;
};

// The record's volume entries: volumes with a size above 0, in order; sizes in Go to a tenth,
// the part used in whole percent.
std::vector<VolumeEntry> VolumeEntries(const std::vector<LogicalVolume>& volumes);

// The restart label of the footer for a Reboot state.
struct RestartLabel {
    std::wstring text;
    unsigned char r, g, b;
};
RestartLabel RestartLabelFor(RebootState reboot);

// The verdict line of the disk dialog.
std::wstring DiskVerdictText(DiskLevel level);

// A number of the record as the disk dialog writes it: invariant, no grouping, no decimal
// part for whole values (237.8, 512); empty for none.
std::wstring PlainNumber(std::optional<double> value);

} // namespace orvane::diagnostics
