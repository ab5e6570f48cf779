// The header probes' records: each read back as written, through its bytes and through its file;
// the bytes the window read before the records had a type; damaged or unexpected records read
// as none (network, PC) or as unknown (status), never as a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files.h"
#include "core/records.h"
#include "diagnostics/probe_records.h"
#include "scratch.h"

namespace orvane::diagnostics {
namespace {

NetworkRecord SampleNetwork() {
    return {true,          L"Wi-Fi",        L"Maison « 5G »",    L"Wi-Fi 2",
            L"1 200 Mb/s", L"192.168.1.20", L"Internet connecté"};
}

PCSummaryRecord SamplePC() {
    return {L"Dell Latitude 7490", L"Intel Core i7-8650U", L"15,9 Go de RAM", L"Windows 11 Pro \u2014 23H2",
            L"120 Go libres sur 476 Go"};
}

SystemStatusRecord SampleStatus(DiskLevel disk, RebootState reboot) {
    return {disk,
            reboot,
            {{L"Samsung SSD 970", 466, L"Healthy"}, {L"HDD", 932, L"Warning"}},
            {{L"C:", 237.8, 94.2, 60}, {L"D:", 1, 0.5, 50}}};
}

TEST(ProbeRecords, EachRecordReadsBackAsWritten) {
    const NetworkRecord offline = {false,     L"Non détecté",       L"", L"\u2014", L"\u2014",
                                   L"\u2014", L"Réseau non détecté"};
    for (const NetworkRecord& network : {SampleNetwork(), offline, NetworkRecord{}})
        EXPECT_EQ(ParseNetworkRecord(core::RecordBytes(RecordOf(network))), network)
            << RecordOf(network).dump();
    for (const PCSummaryRecord& pc : {SamplePC(), PCSummaryRecord{}})
        EXPECT_EQ(ParsePCSummaryRecord(core::RecordBytes(RecordOf(pc))), pc) << RecordOf(pc).dump();
    for (const DiskLevel disk : {DiskLevel::Green, DiskLevel::Amber, DiskLevel::Red, DiskLevel::Unknown})
        for (const RebootState reboot : {RebootState::Yes, RebootState::No, RebootState::Unknown}) {
            const SystemStatusRecord status = SampleStatus(disk, reboot);
            EXPECT_EQ(ParseSystemStatusRecord(core::RecordBytes(RecordOf(status))), status)
                << RecordOf(status).dump();
        }
    EXPECT_EQ(ParseSystemStatusRecord(core::RecordBytes(RecordOf(SystemStatusRecord{}))),
              SystemStatusRecord{});
}

// The words and numbers as the files have always held them, so that a record written before
// the types reads the same.
TEST(ProbeRecords, TheirBytesKeepTheirWordsKeysAndNumbers) {
    EXPECT_EQ(
        RecordOf(SampleNetwork()).dump(),
        R"({"Online":true,"Type":"Wi-Fi","SSID":"Maison « 5G »","Adapter":"Wi-Fi 2","Speed":"1 200 Mb/s",)"
        R"("IPv4":"192.168.1.20","Message":"Internet connecté"})");
    EXPECT_EQ(RecordOf(SamplePC()).dump(),
              R"({"Model":"Dell Latitude 7490","CPU":"Intel Core i7-8650U","RAM":"15,9 Go de RAM",)"
              R"("Windows":"Windows 11 Pro — 23H2","Drive":"120 Go libres sur 476 Go"})");
    const struct {
        DiskLevel disk;
        RebootState reboot;
        const char* start;
    } words[] = {
        {DiskLevel::Green, RebootState::Yes, R"({"Disk":"green","Reboot":"yes",)"},
        {DiskLevel::Amber, RebootState::No, R"({"Disk":"amber","Reboot":"no",)"},
        {DiskLevel::Red, RebootState::Unknown, R"({"Disk":"red","Reboot":"unknown",)"},
        {DiskLevel::Unknown, RebootState::Yes, R"({"Disk":"unknown","Reboot":"yes",)"},
    };
    for (const auto& w : words)
        EXPECT_EQ(
            RecordOf(SampleStatus(w.disk, w.reboot)).dump(),
            std::string(w.start) +
                R"("Disks":[{"Name":"Samsung SSD 970","Size":466,"Health":"Healthy"},{"Name":"HDD","Size":932,)"
                R"("Health":"Warning"}],"Volumes":[{"Drive":"C:","Size":237.8,"Free":94.2,"Used":60},)"
                R"({"Drive":"D:","Size":1,"Free":0.5,"Used":50}]})");
    // A worker's file: byte-order mark, one line, CR LF.
    const std::string bytes = core::RecordBytes(RecordOf(SamplePC()));
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF{\"Model\":"));
    EXPECT_TRUE(bytes.ends_with("}\r\n"));
}

TEST(ProbeRecords, AFileIsWrittenThroughASideFileAndReadBack) {
    const test::ScratchFolder scratch(L"probe-records");
    const std::wstring path = scratch / L"Orvane_Status_1.json";
    const SystemStatusRecord status = SampleStatus(DiskLevel::Red, RebootState::No);
    SaveProbeRecord(path, status);
    EXPECT_EQ(ParseSystemStatusRecord(core::ReadWholeFile(path)), status);
    SaveProbeRecord(path, SamplePC());
    EXPECT_EQ(ParsePCSummaryRecord(core::ReadWholeFile(path)), SamplePC());
    SaveProbeRecord(path, SampleNetwork());
    EXPECT_EQ(ParseNetworkRecord(core::ReadWholeFile(path)), SampleNetwork());
    EXPECT_FALSE(core::PathExists(path + core::kWritingSuffix));
    SaveProbeRecord(L"", SampleNetwork()); // no path: nothing written, no failure
}

// Read whole or not at all: a key missing or of another type, another shape, no JSON.
TEST(ProbeRecords, ADamagedNetworkOrPCRecordReadsAsNone) {
    const std::string network = RecordOf(SampleNetwork()).dump();
    const std::string pc = RecordOf(SamplePC()).dump();
    const std::string damagedNetwork[] = {
        "",
        "{\"Online\":",
        "[]",
        "null",
        "42",
        "\"Online\"",
        network.substr(0, network.size() - 1),
        R"({"Online":"true","Type":"Wi-Fi","SSID":"","Adapter":"a","Speed":"s","IPv4":"i","Message":"m"})",
        R"({"Online":true,"Type":"Wi-Fi","SSID":null,"Adapter":"a","Speed":"s","IPv4":"i","Message":"m"})",
        R"({"Online":true,"Type":"Wi-Fi","SSID":"","Adapter":"a","Speed":"s","Message":"m"})",
        pc};
    for (const std::string& bytes : damagedNetwork)
        EXPECT_EQ(ParseNetworkRecord(bytes), std::nullopt) << bytes;
    const std::string damagedPC[] = {"",
                                     "{\"Model\":",
                                     "[{}]",
                                     R"({"Model":"x"})",
                                     R"({"Model":"x","CPU":"c","RAM":16,"Windows":"w","Drive":"d"})",
                                     network};
    for (const std::string& bytes : damagedPC)
        EXPECT_EQ(ParsePCSummaryRecord(bytes), std::nullopt) << bytes;
}

// A status record is read as far as it goes: what is not as written reads as unknown or absent
// (card 14's light then grey, the restart label "?"); bytes that are no JSON read as none.
TEST(ProbeRecords, AnUnexpectedStatusRecordReadsAsUnknown) {
    for (const char* bytes : {"", "{\"Disk\":\"green\",\"Reb", "\xEF\xBB\xBF", "{]"})
        EXPECT_EQ(ParseSystemStatusRecord(bytes), std::nullopt) << bytes;
    const SystemStatusRecord unknown;
    const char* strangers[] = {
        "[]",
        "null",
        "3",
        R"({})",
        R"({"Disk":"Green","Reboot":"Yes"})",
        R"({"Disk":3,"Reboot":true,"Disks":"none","Volumes":{}})",
        R"({"Disk":"green ","Reboot":"peut-être","Disks":[null,5,"HDD"],"Volumes":[[]]})",
    };
    for (const char* bytes : strangers)
        EXPECT_EQ(ParseSystemStatusRecord(bytes), unknown) << bytes;

    // Entries keep what they hold of their type; the rest is absent.
    const std::optional<SystemStatusRecord> partial =
        ParseSystemStatusRecord(R"({"Disk":"amber","Disks":[{"Name":7,"Size":"466","Health":"Healthy"},{}],)"
                                R"("Volumes":[{"Drive":"C:","Size":237.8,"Free":null},null]})");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->disk, DiskLevel::Amber);
    EXPECT_EQ(partial->reboot, RebootState::Unknown);
    EXPECT_EQ(partial->disks,
              (std::vector<DiskEntry>{{L"", std::nullopt, L"Healthy"}, {L"", std::nullopt, L""}}));
    EXPECT_EQ(partial->volumes, (std::vector<VolumeEntry>{{L"C:", 237.8, std::nullopt, std::nullopt}}));
}

} // namespace
} // namespace orvane::diagnostics
