/*
 * Holds the decisions and the wording behind the network, PC summary and system status probes. Raw
 * readings are turned into record fields, and the network and PC records are then turned into
 * panel text. The speed, memory and drive figures pass through RoundHalfEven before FormatNumber
 * writes them with the regional separators. Fallback records supply the text shown until a reading
 * replaces it.
 */
#include "diagnostics/probe_rules.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <regex>

#include "core/error.h"
#include "core/text.h"

namespace orvane::diagnostics {

namespace {

constexpr wchar_t kDash[] = L"\u2014";

std::wstring LocaleText(const std::wstring& locale, LCTYPE type, const wchar_t* fallback) {
    // An empty name would mean the invariant locale to Windows, so it is replaced by the user's
    // default.
    const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
    const int length = ::GetLocaleInfoEx(name, type, nullptr, 0);
    // The length counts the closing null: 0 is a failure and 1 an empty value, and both give the
    // fallback. The null is cut off at the end.
    if (length <= 1) return fallback;
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (::GetLocaleInfoEx(name, type, text.data(), length) != length) return fallback;
    text.resize(static_cast<size_t>(length - 1));
    return text;
}

UINT LocaleNumber(const std::wstring& locale, LCTYPE type, UINT fallback) {
    const std::wstring text = LocaleText(locale, type, L"");
    if (text.empty() || !std::iswdigit(text[0])) return fallback;
    return static_cast<UINT>(std::wcstoul(text.c_str(), nullptr, 10));
}

// LOCALE_SGROUPING ("3;0", "3;2;0", "3") in NUMBERFMTW's form (3, 32, 30).
UINT GroupingOf(const std::wstring& pattern) {
    std::wstring digits;
    for (const wchar_t c : pattern)
        if (std::iswdigit(c)) digits += c;
    // A closing ";0" says the last group repeats, which NUMBERFMTW expresses by having no trailing
    // zero: "3;2;0" collects 320 and drops to 32, while "3" becomes 30.
    if (pattern.size() >= 2 && pattern.ends_with(L";0"))
        digits.pop_back();
    else
        digits += L'0';
    return digits.empty() ? 3 : static_cast<UINT>(std::wcstoul(digits.c_str(), nullptr, 10));
}

bool IsBlankChar(wchar_t c) {
    return core::IsUnicodeSpace(static_cast<char32_t>(c));
}

} // namespace

// ---- numbers ------------------------------------------------------------------------------

double RoundHalfEven(double value, int decimals) {
    // Works on the value scaled to whole units: 0.25 to one decimal is 2.5, whose floor 2 is even,
    // so 0.2; 0.35 is 3.5, whose floor 3 is odd, so 0.4.
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    double whole = std::floor(scaled);
    const double rest = scaled - whole;
    // A tie within what a double can tell apart goes to the even neighbour.
    if (std::fabs(rest - 0.5) < 1e-9) {
        if (std::fmod(whole, 2.0) != 0.0) whole += 1.0;
    } else if (rest > 0.5) {
        whole += 1.0;
    }
    return whole / scale;
}

std::wstring FormatNumber(double value, const NumberStyle& style, const std::wstring& locale) {
    int decimals = style.decimals;
    // Judged on the value as passed in, so a caller that wants 15.96 shown as 16 has to round to
    // one decimal first, as RamText does.
    if (style.dropZeroDecimals && std::fabs(value - std::round(value)) < 1e-9) decimals = 0;
    // GetNumberFormatEx accepts only digits, one period and a leading minus, so the number is
    // printed plain first. That text is also the answer when the call fails.
    wchar_t plain[64];
    ::swprintf(plain, 64, L"%.*f", decimals, value);

    const std::wstring decimal = LocaleText(locale, LOCALE_SDECIMAL, L".");
    const std::wstring thousand = LocaleText(locale, LOCALE_STHOUSAND, L",");
    NUMBERFMTW format{};
    format.NumDigits = static_cast<UINT>(decimals);
    format.LeadingZero = LocaleNumber(locale, LOCALE_ILZERO, 1);
    format.Grouping = style.grouping ? GroupingOf(LocaleText(locale, LOCALE_SGROUPING, L"3;0")) : 0;
    format.lpDecimalSep = const_cast<wchar_t*>(decimal.c_str());
    format.lpThousandSep = const_cast<wchar_t*>(thousand.c_str());
    format.NegativeOrder = LocaleNumber(locale, LOCALE_INEGNUMBER, 1);
    const wchar_t* name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : locale.c_str();
    wchar_t out[96];
    if (::GetNumberFormatEx(name, 0, plain, &format, out, 96) <= 0) return plain;
    return out;
}

// ---- network probe --------------------------------------------------------------------------

std::vector<NetInterface> KeptInterfaces(const std::vector<NetInterface>& all) {
    constexpr unsigned long kLoopback = 24, kTunnel = 131;
    std::vector<NetInterface> kept;
    for (const NetInterface& item : all)
        if (item.up && item.type != kLoopback && item.type != kTunnel) kept.push_back(item);
    return kept;
}

// The result is an index into kept, not into the system's list. The first interface with a real
// gateway wins, since a gateway is the way to other networks; with none, the first interface kept
// is taken.
std::optional<size_t> ChooseAdapter(const std::vector<NetInterface>& kept) {
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i].gateways) continue; // its properties could not be read
        for (const std::wstring& gateway : *kept[i].gateways)
            if (!gateway.empty() && gateway != L"0.0.0.0") return i;
    }
    if (kept.empty()) return std::nullopt;
    return 0;
}

std::optional<std::wstring> SpeedText(int64_t bitsPerSecond, const std::wstring& locale) {
    // None for zero or less lets the record keep its dash; 866700000 gives 866.7, rounded to 867
    // Mb/s.
    if (bitsPerSecond <= 0) return std::nullopt;
    const double megabits = RoundHalfEven(static_cast<double>(bitsPerSecond) / 1e6, 0);
    return FormatNumber(megabits, {.grouping = true}, locale) + L" Mb/s";
}

std::optional<std::wstring> UsableIPv4(const std::vector<std::wstring>& addresses) {
    // Addresses in 169.254 are ones Windows gives itself when no DHCP server answers, so they are
    // passed over.
    for (const std::wstring& address : addresses)
        if (!address.empty() && !address.starts_with(L"169.254.")) return address;
    return std::nullopt;
}

bool IsWifiAdapter(const NetInterface& adapter) {
    constexpr unsigned long kIeee80211 = 71;
    // The interface type settles it when it matches; otherwise the name and description are
    // searched, for adapters that report another type. The patterns are static so that they are
    // compiled once.
    if (adapter.type == kIeee80211) return true;
    static const std::wregex name(L"Wi-?Fi|WLAN|sans.fil", std::regex::icase | std::regex::ECMAScript);
    static const std::wregex description(L"Wireless|Wi-?Fi|802\\.11|WLAN",
                                         std::regex::icase | std::regex::ECMAScript);
    return std::regex_search(adapter.name, name) || std::regex_search(adapter.description, description);
}

std::wstring FindSsid(std::wstring_view output) {
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find(L'\n', start);
        if (end == std::wstring_view::npos) end = output.size();
        std::wstring_view line = output.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && IsBlankChar(line.front()))
            line.remove_prefix(1);
        // Tested after the leading blanks, so a BSSID line does not match. A numbered "SSID 1 :"
        // line is dropped by the colon test below, and only the first colon is removed, so "SSID :
        // a:b" gives a:b.
        if (!line.starts_with(L"SSID")) continue;
        line.remove_prefix(4);
        while (!line.empty() && IsBlankChar(line.front()))
            line.remove_prefix(1);
        if (!line.starts_with(L':')) continue;
        line.remove_prefix(1);
        const std::wstring value = core::TrimUnicodeSpace(line);
        if (!line.empty()) return value;
    }
    return {};
}

std::wstring NetworkMessage(bool online, bool adapterChosen) {
    if (online) return kOnlineText;
    return adapterChosen ? kNoInternetText : kNoNetworkText;
}

NetworkRecord NetworkFallbackRecord() {
    // The values follow the member order of NetworkRecord, so reordering its members would move
    // texts to the wrong fields. The empty SSID makes NetworkPanelFor show the adapter line.
    return NetworkRecord{false, L"Non détecté", L"", kDash, kDash, kDash, kNoNetworkText};
}

NetworkPanel NetworkPanelFor(const NetworkRecord& record) {
    NetworkPanel panel;
    panel.state = record.message;
    // Amber is recognised by comparing the message text, so the worker has to store exactly
    // kCheckUnavailableText when its check fails. Online is tested first and wins over any
    // message.
    panel.colour = record.online                          ? LedColour::Green
                   : panel.state == kCheckUnavailableText ? LedColour::Amber
                                                          : LedColour::Red;
    panel.mode = L"Connexion : " + record.type;
    panel.ssid = record.ssid.empty() ? L"Carte : " + record.adapter : L"Wi-Fi : " + record.ssid;
    panel.speed = L"Vitesse de liaison : " + record.speed;
    panel.ip = L"Adresse IP : " + record.ipv4;
    return panel;
}

// ---- PC summary probe -------------------------------------------------------------------------

std::wstring EditionName(std::wstring_view editionId) {
    struct Rule {
        std::wstring_view start, name;
    };
    static constexpr Rule kRules[] = {
        {L"Professional", L"Pro"},
        {L"Core", L"Famille"},
        {L"Enterprise", L"Entreprise"},
        {L"Education", L"Éducation"},
    };
    // Prefixes also cover the variants of an edition: CoreSingleLanguage gives Famille. An
    // identifier that matches none is shown as it is.
    for (const Rule& rule : kRules)
        if (core::StartsWithIgnoringCase(editionId, rule.start)) return std::wstring(rule.name);
    return std::wstring(editionId);
}

std::wstring WindowsText(std::wstring_view buildNumber, std::wstring_view editionId,
                         std::optional<std::wstring_view> displayVersion) {
    long long build = 0;
    const std::wstring trimmed = core::TrimUnicodeSpace(buildNumber);
    // Anything but digits leaves the build at 0, and more than 12 digits does as well, since
    // std::stoll throws on overflow. Builds from 22000 count as Windows 11: 22631 does, 19045 does
    // not.
    if (!trimmed.empty() &&
        std::all_of(trimmed.begin(), trimmed.end(), [](wchar_t c) { return std::iswdigit(c); }))
        build = trimmed.size() > 12 ? 0 : std::stoll(trimmed);
    const std::wstring system = build >= 22000 ? L"Windows 11" : L"Windows 10";
    const std::wstring version =
        displayVersion && !displayVersion->empty() ? std::wstring(*displayVersion) : L"version inconnue";
    return core::TrimUnicodeSpace(system + L" " + EditionName(editionId) + L" " + kDash + L" " + version);
}

std::wstring CleanProcessorName(std::wstring_view name) {
    // "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz" loses its marks, then everything from CPU on, then
    // the blank left at the end: "Intel Core i7-8700".
    std::wstring text(name);
    // The bracketed marks (R), (TM) and (C), in any letter case.
    for (const std::wstring_view mark : {L"(R)", L"(TM)", L"(C)"}) {
        // at stays put after an erase, because the text that follows has moved into its place.
        for (size_t at = 0; at + mark.size() <= text.size();) {
            if (core::EqualsIgnoringCase(std::wstring_view(text).substr(at, mark.size()), mark))
                text.erase(at, mark.size());
            else
                ++at;
        }
    }
    // "CPU", optional blanks, "@" and the rest of the line.
    for (size_t at = 0; at + 3 <= text.size(); ++at) {
        if (!core::EqualsIgnoringCase(std::wstring_view(text).substr(at, 3), L"CPU")) continue;
        size_t next = at + 3;
        while (next < text.size() && IsBlankChar(text[next]))
            ++next;
        if (next < text.size() && text[next] == L'@') {
            const size_t lineEnd = text.find_first_of(L"\r\n", next);
            text.erase(at, lineEnd == std::wstring::npos ? std::wstring::npos : lineEnd - at);
            break;
        }
    }
    std::wstring collapsed;
    for (const wchar_t c : text) {
        if (IsBlankChar(c)) {
            if (!collapsed.empty() && collapsed.back() != L' ') collapsed += L' ';
        } else {
            collapsed += c;
        }
    }
    collapsed = core::TrimUnicodeSpace(collapsed);
    if (collapsed.size() > 45) collapsed = collapsed.substr(0, 44) + L"\u2026";
    return collapsed;
}

std::wstring RamText(uint64_t bytes, const std::wstring& locale) {
    const double value = RoundHalfEven(static_cast<double>(bytes) / kGibibyte, 1);
    return FormatNumber(value, {.decimals = 1, .dropZeroDecimals = true}, locale) + L" Go de RAM";
}

std::wstring DriveText(uint64_t freeBytes, uint64_t totalBytes, const std::wstring& locale) {
    const auto whole = [&](uint64_t bytes) {
        return FormatNumber(RoundHalfEven(static_cast<double>(bytes) / kGibibyte, 0), {}, locale);
    };
    return whole(freeBytes) + L" Go libres sur " + whole(totalBytes) + L" Go";
}

PCSummaryRecord PCSummaryFallbackRecord() {
    return PCSummaryRecord{L"Vérification...", kDash, kDash, L"Windows", kDash};
}

PCPanel PCPanelFor(const PCSummaryRecord& record) {
    PCPanel panel;
    panel.model = record.model;
    panel.cpu = L"Processeur : " + record.cpu;
    panel.ram = L"Mémoire : " + record.ram;
    panel.windows = record.windows;
    panel.drive = L"Disque C: " + record.drive;
    return panel;
}

// ---- system status probe ----------------------------------------------------------------------

DiskLevel DiskHealthLevel(std::wstring_view health) {
    if (core::EqualsIgnoringCase(health, L"Healthy")) return DiskLevel::Green;
    if (core::EqualsIgnoringCase(health, L"Warning")) return DiskLevel::Amber;
    if (core::EqualsIgnoringCase(health, L"Unhealthy")) return DiskLevel::Red;
    return DiskLevel::Unknown;
}

DiskLevel OverallDiskLevel(const std::vector<PhysicalDisk>& disks) {
    bool red = false, amber = false, unknown = false;
    for (const PhysicalDisk& disk : disks) {
        const DiskLevel level = DiskHealthLevel(disk.health);
        red = red || level == DiskLevel::Red;
        amber = amber || level == DiskLevel::Amber;
        unknown = unknown || level == DiskLevel::Unknown;
    }
    // The worst level wins, whatever the order of the disks. A disk of unknown health rules out
    // green but does not hide a warning: Healthy with Unknown gives Unknown, Warning with Unknown
    // gives Amber. An empty list is Unknown.
    if (red) return DiskLevel::Red;
    if (amber) return DiskLevel::Amber;
    if (!disks.empty() && !unknown) return DiskLevel::Green;
    return DiskLevel::Unknown;
}

std::vector<DiskEntry> DiskEntries(const std::vector<PhysicalDisk>& disks) {
    std::vector<DiskEntry> entries;
    for (const PhysicalDisk& disk : disks)
        entries.push_back(
            {disk.name, RoundHalfEven(static_cast<double>(disk.size) / kGibibyte, 0), disk.health});
    return entries;
}

std::vector<VolumeEntry> VolumeEntries(const std::vector<LogicalVolume>& volumes) {
    std::vector<VolumeEntry> entries;
    for (const LogicalVolume& volume : volumes) {
        // A volume with no size is left out, which also keeps a zero divisor from the division
        // below. The share used comes from the raw bytes rather than the rounded figures: 255 free
        // of 1000 gives 74.5, a tie, so 74.
        if (!volume.size || *volume.size <= 0) continue;
        const double size = static_cast<double>(*volume.size), free = static_cast<double>(volume.free);
        entries.push_back({volume.drive, RoundHalfEven(size / kGibibyte, 1),
                           RoundHalfEven(free / kGibibyte, 1),
                           RoundHalfEven((1.0 - free / size) * 100.0, 0)});
    }
    return entries;
}

RestartLabel RestartLabelFor(RebootState reboot) {
    switch (reboot) {
    case RebootState::Yes:
        return {L"\u25CF Redémarrer", 255, 178, 75};
    case RebootState::No:
        return {L"\u25CF Redémarrage : non", 76, 213, 144};
    default:
        return {L"\u25CF Redémarrage : ?", 160, 171, 186};
    }
}

std::wstring DiskVerdictText(DiskLevel level) {
    // The circles of the first three texts lie beyond U+FFFF and take two wchar_t each on Windows,
    // so the length of these texts is not their number of visible characters.
    switch (level) {
    case DiskLevel::Green:
        return L"\U0001F7E2 Aucun problème signalé";
    case DiskLevel::Amber:
        return L"\U0001F7E0 Attention";
    case DiskLevel::Red:
        return L"\U0001F534 Alerte critique";
    default:
        return L"\u26AA État non vérifiable";
    }
}

std::wstring PlainNumber(std::optional<double> value) {
    if (!value) return {};
    const double number = *value;
    // Whole values go through int64_t so that 512.0 reads 512, and the bound keeps the cast in
    // range. The others use 15 significant digits, which hides binary noise: 237.8 stays 237.8.
    if (number == std::floor(number) && std::fabs(number) < 9e15)
        return std::to_wstring(static_cast<int64_t>(number));
    wchar_t text[64];
    ::swprintf(text, 64, L"%.15g", number);
    return text;
}

} // namespace orvane::diagnostics
