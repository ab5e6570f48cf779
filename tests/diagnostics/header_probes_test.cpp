// The window side of the header probes with a fake host and stand-in processes (events: set
// means the process has ended): what each record paints, what a start failure or a missing
// record shows, and the status record read while its worker runs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>

#include "core/error.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "diagnostics/disk_dialog.h"
#include "diagnostics/header_probes.h"
#include "ui/widgets.h"
#include "../ui/fake_host.h"

namespace orvane::diagnostics {
namespace {

using test::FakeHost;
using ui::HeaderLabel;
using ui::Rgb;

// A stand-in for a probe process: an event, set once "the process has ended".
struct StandIn {
    std::vector<std::pair<core::Mode, std::wstring>> started;
    std::string record; // written to the result path at the start, when not empty
    bool ended = true;  // the process has ended at once
    bool fails = false; // the start fails
    HANDLE lastEvent = nullptr;
    // These are plain copies of handles that the probes own. They may be signalled only until the
    // probes close them, so a test has to do it before the shutdown.
    std::vector<HANDLE> events; // every stand-in's, while the probes hold them

    ProbeStarter Starter() {
        return [this](core::Mode kind, const std::wstring& resultPath) {
            // The error is thrown before the start is noted, so a failed attempt does not appear
            // in started.
            if (fails) throw core::Error(L"Le fichier spécifié est introuvable.");
            started.push_back({kind, resultPath});
            if (!record.empty()) core::WriteWholeFile(resultPath, record);
            // The event is of the manual-reset kind: once set it stays set, like the handle of a
            // process that has ended, however often it is tested.
            core::UniqueHandle event(::CreateEventW(nullptr, TRUE, ended ? TRUE : FALSE, nullptr));
            lastEvent = event.get();
            events.push_back(event.get());
            return event;
        };
    }
};

TEST(HeaderProbes, NetworkRecordPaintsThePanel) {
    FakeHost host;
    StandIn probe;
    probe.record =
        "\xEF\xBB\xBF{\"Online\":true,\"Type\":\"Wi-Fi\",\"SSID\":\"Maison\",\"Adapter\":\"Wi-Fi\","
        "\"Speed\":\"300 Mb/s\",\"IPv4\":\"192.168.1.20\",\"Message\":\"Internet connecté\"}\r\n";
    HeaderProbes probes(host, probe.Starter());
    probes.BeginNetworkCheck();
    probes.BeginNetworkCheck(); // one probe at a time
    ASSERT_EQ(probe.started.size(), 1u);
    EXPECT_EQ(probe.started[0].first, core::Mode::Network);
    const std::wstring path = probe.started[0].second;
    // The last 37 characters are cut off: 5 are ".json" and the 32 before them vary from one file
    // to the next. What remains must be the temporary folder and the fixed prefix.
    EXPECT_EQ(core::JoinPath(core::TempFolder(), L"Orvane_Net_"), path.substr(0, path.size() - 37));
    EXPECT_TRUE(path.ends_with(L".json"));
    EXPECT_EQ(host.timers.at(HeaderProbes::kNetPollingTimer), 600u);

    // The tick finds the process ended, so it reads the record, paints the labels, stops its own
    // timer and deletes the file. A true result means that the timer was one of the probes' own.
    EXPECT_TRUE(probes.OnTimer(HeaderProbes::kNetPollingTimer));
    EXPECT_EQ(host.texts[HeaderLabel::NetState], L"Internet connecté");
    EXPECT_EQ(host.texts[HeaderLabel::NetMode], L"Connexion : Wi-Fi");
    EXPECT_EQ(host.texts[HeaderLabel::NetSSID], L"Wi-Fi : Maison");
    EXPECT_EQ(host.texts[HeaderLabel::NetSpeed], L"Vitesse de liaison : 300 Mb/s");
    EXPECT_EQ(host.texts[HeaderLabel::NetIp], L"Adresse IP : 192.168.1.20");
    EXPECT_EQ(host.led, ui::COL_GREEN);
    EXPECT_EQ(host.colours[HeaderLabel::NetState], ui::COL_GREEN);
    EXPECT_FALSE(host.timers.contains(HeaderProbes::kNetPollingTimer));
    EXPECT_FALSE(core::PathExists(path)) << "the result file is removed";

    // The next check runs; without a record only the LED and the state label change.
    probe.record.clear();
    // Collecting the first result has freed the probe, so a new check can start. No record is
    // written this time, which stands for a process that ended without giving a result.
    probes.BeginNetworkCheck();
    ASSERT_EQ(probe.started.size(), 2u);
    probes.OnTimer(HeaderProbes::kNetPollingTimer);
    EXPECT_EQ(host.texts[HeaderLabel::NetState], L"Contrôle indisponible");
    EXPECT_EQ(host.led, ui::C(245, 179, 79));
    // The label keeps the green of the previous success, since only its text is replaced, while
    // the LED does turn orange.
    EXPECT_EQ(host.colours[HeaderLabel::NetState], ui::COL_GREEN);
    EXPECT_EQ(host.texts[HeaderLabel::NetSSID], L"Wi-Fi : Maison");
}

// The start-up sequence: nothing runs before its timers; each of them starts its probe once,
// the network probe's tick brings the status probe's 3 s later, and the repeating timers follow.
TEST(HeaderProbes, StartUpTimersStartEachProbeOnceInTurn) {
    FakeHost host;
    StandIn probe;
    probe.ended = false;
    HeaderProbes probes(host, probe.Starter());
    probes.Start();
    EXPECT_TRUE(probe.started.empty());
    // The map is compared whole, so an unexpected extra timer fails the test as surely as a
    // missing one.
    EXPECT_EQ(host.timers, (std::map<UINT_PTR, UINT>{{HeaderProbes::kPcDelayTimer, 1400},
                                                     {HeaderProbes::kStartChecksTimer, 450}}));

    // The steps follow the order in which the timers fall due: 450 ms, 1400 ms, then 3000 ms after
    // the first. Each tick removes its own one-shot timer and adds the polling timer of the probe
    // it starts. The network and status steps also add a repeating interval, but the PC summary,
    // which is read once, does not.
    struct Step {
        UINT_PTR tick;
        core::Mode started;
        std::map<UINT_PTR, UINT> timers; // the window's timers after the tick
    } steps[] = {
        {HeaderProbes::kStartChecksTimer,
         core::Mode::Network,
         {{HeaderProbes::kPcDelayTimer, 1400},
          {HeaderProbes::kDelayedStatusTimer, 3000},
          {HeaderProbes::kNetPollingTimer, 600},
          {HeaderProbes::kNetIntervalTimer, 45000}}},
        {HeaderProbes::kPcDelayTimer,
         core::Mode::PCSummary,
         {{HeaderProbes::kDelayedStatusTimer, 3000},
          {HeaderProbes::kNetPollingTimer, 600},
          {HeaderProbes::kNetIntervalTimer, 45000},
          {HeaderProbes::kPcTimer, 850}}},
        {HeaderProbes::kDelayedStatusTimer,
         core::Mode::SystemStatus,
         {{HeaderProbes::kNetPollingTimer, 600},
          {HeaderProbes::kNetIntervalTimer, 45000},
          {HeaderProbes::kPcTimer, 850},
          {HeaderProbes::kStatusTimer, 500},
          {HeaderProbes::kStatusIntervalTimer, 180000}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        // Comparing the count before and after shows that the tick started exactly one probe, and
        // the last entry tells which one.
        const size_t before = probe.started.size();
        EXPECT_TRUE(probes.OnTimer(step.tick));
        ASSERT_EQ(probe.started.size(), before + 1);
        EXPECT_EQ(probe.started.back().first, step.started);
        EXPECT_EQ(host.timers, step.timers);
    }
    // Five timers are still set here, three for polling and two intervals, and all of them have to
    // go.
    probes.Shutdown();
    EXPECT_TRUE(host.timers.empty());
}

// A shutdown before the start-up ticks leaves none of them running.
TEST(HeaderProbes, ShutdownStopsTheStartUpTimers) {
    FakeHost host;
    StandIn probe;
    HeaderProbes probes(host, probe.Starter());
    // Two one-shot timers are now pending. The shutdown has to drop both without starting what
    // they were waiting for.
    probes.Start();
    probes.Shutdown();
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(probe.started.empty());
}

TEST(HeaderProbes, RunningProbeIsLeftAlone) {
    FakeHost host;
    StandIn probe;
    probe.ended = false;
    HeaderProbes probes(host, probe.Starter());
    probes.BeginNetworkCheck();
    // The event is not set, so the tick paints nothing and leaves the timer for a later try.
    probes.OnTimer(HeaderProbes::kNetPollingTimer);
    EXPECT_TRUE(host.texts.empty());
    EXPECT_TRUE(host.timers.contains(HeaderProbes::kNetPollingTimer));
    probes.Shutdown();
    EXPECT_TRUE(host.timers.empty());
}

TEST(HeaderProbes, StartFailures) {
    FakeHost host;
    StandIn probe;
    probe.fails = true;
    HeaderProbes probes(host, probe.Starter());
    probes.BeginNetworkCheck();
    // This text promises another attempt because the interval timer will retry. It differs from
    // the one shown when a process ran but left no record.
    EXPECT_EQ(host.texts[HeaderLabel::NetState], L"Contrôle indisponible (réessai automatique)");
    EXPECT_EQ(host.led, ui::C(245, 179, 79));
    probes.BeginOrvanePCCheck();
    EXPECT_EQ(host.texts[HeaderLabel::PCModel], L"Informations momentanément indisponibles");
    EXPECT_TRUE(host.tips.empty()) << "a text saying the PC is unknown leaves the tooltips as they were";
    probes.BeginOrvaneStatusCheck();
    // The two texts are those of the network and PC failures, so the status check has added none.
    EXPECT_EQ(host.texts.size(), 2u) << "a status start failure is silent";
    // No process was started, so there is nothing to poll and no polling timer may remain.
    EXPECT_TRUE(host.timers.empty());
    // The interval tick tries again.
    probe.fails = false;
    // The interval tick goes through the same start as the first check, and one entry in started
    // proves that the earlier failure did not leave the probe marked as busy.
    EXPECT_TRUE(probes.OnTimer(HeaderProbes::kNetIntervalTimer));
    EXPECT_EQ(probe.started.size(), 1u);
}

TEST(HeaderProbes, PCRecordFillsTheColumn) {
    FakeHost host;
    StandIn probe;
    probe.record =
        "{\"Model\":\"Dell Latitude 7490\",\"CPU\":\"Intel Core i7-8650U\",\"RAM\":\"16 Go de RAM\","
        "\"Windows\":\"Windows 11 Pro — 23H2\",\"Drive\":\"120 Go libres sur 476 Go\"}";
    HeaderProbes probes(host, probe.Starter());
    probes.BeginOrvanePCCheck();
    EXPECT_EQ(host.timers.at(HeaderProbes::kPcTimer), 850u);
    probes.OnTimer(HeaderProbes::kPcTimer);
    EXPECT_EQ(host.texts[HeaderLabel::PCModel], L"Dell Latitude 7490");
    EXPECT_EQ(host.texts[HeaderLabel::PCCpu], L"Processeur : Intel Core i7-8650U");
    EXPECT_EQ(host.texts[HeaderLabel::PCRam], L"Mémoire : 16 Go de RAM");
    EXPECT_EQ(host.texts[HeaderLabel::PCWin], L"Windows 11 Pro \u2014 23H2");
    EXPECT_EQ(host.texts[HeaderLabel::PCDrive], L"Disque C: 120 Go libres sur 476 Go");
    // Comparing the two maps covers all five labels at once, and would also catch a tooltip on a
    // label that received no text.
    EXPECT_EQ(host.tips, host.texts) << "each PC label's tooltip takes its new text";

    FakeHost other;
    // The record stops in the middle, which makes it invalid JSON. The column then shows one
    // message in the model label and leaves the other labels alone.
    probe.record = "{\"Model\":";
    HeaderProbes broken(other, probe.Starter());
    broken.BeginOrvanePCCheck();
    broken.OnTimer(HeaderProbes::kPcTimer);
    EXPECT_EQ(other.texts[HeaderLabel::PCModel], L"Informations PC indisponibles");
    EXPECT_EQ(other.texts.size(), 1u);
    EXPECT_TRUE(other.tips.empty()) << "an unreadable record leaves the tooltips as they were";
}

TEST(HeaderProbes, StatusRecordIsReadWhileTheWorkerRuns) {
    FakeHost host;
    StandIn probe;
    probe.ended = false;
    probe.record = "{\"Disk\":\"red\",\"Reboot\":\"unknown\",\"Disks\":[],\"Volumes\":[]}";
    HeaderProbes probes(host, probe.Starter());
    probes.BeginOrvaneStatusCheck();
    EXPECT_EQ(host.timers.at(HeaderProbes::kStatusTimer), 500u);
    // The process has not ended, yet the record is painted: unlike the network result, the status
    // is taken at each tick as it stands, so the user sees the first findings early.
    probes.OnTimer(HeaderProbes::kStatusTimer);
    EXPECT_EQ(host.indicators[14], ui::Indicator::Red);
    EXPECT_EQ(host.texts[HeaderLabel::Restart], L"\u25CF Redémarrage : ?");
    // This is an ASSERT because the lines further down read through the optional, which must not
    // be done when it is empty.
    ASSERT_TRUE(probes.SystemData().has_value());
    const std::wstring path = probe.started[0].second;

    // Caught half written: skipped, read again later.
    core::WriteWholeFile(path, "{\"Disk\":\"green\",\"Reb");
    // A record that cannot be parsed leaves the light and the stored data at their last good
    // values, so the display does not flicker while the worker is writing.
    probes.OnTimer(HeaderProbes::kStatusTimer);
    EXPECT_EQ(host.indicators[14], ui::Indicator::Red);

    // A state the window does not know gives the grey light; the record is kept for the dialog.
    core::WriteWholeFile(path, "{\"Disk\":\"violet\",\"Reboot\":\"no\",\"Disks\":[],\"Volumes\":[]}");
    probes.OnTimer(HeaderProbes::kStatusTimer);
    EXPECT_EQ(host.indicators[14], ui::Indicator::Unknown);
    EXPECT_EQ(probes.SystemData()->disk, DiskLevel::Unknown);

    // The final record is written before the event is set. The tick that sees the end reads the
    // file one last time and then deletes it, so content arriving later would be lost.
    core::WriteWholeFile(path, "{\"Disk\":\"green\",\"Reboot\":\"yes\",\"Disks\":[],\"Volumes\":[]}");
    ::SetEvent(probe.lastEvent);
    // After the last read the polling timer and the file are gone, but the data stays in memory
    // and still answers SystemData.
    probes.OnTimer(HeaderProbes::kStatusTimer);
    EXPECT_EQ(host.indicators[14], ui::Indicator::Green);
    EXPECT_EQ(host.texts[HeaderLabel::Restart], L"\u25CF Redémarrer");
    EXPECT_EQ(host.colours[HeaderLabel::Restart], ui::C(255, 178, 75));
    EXPECT_FALSE(host.timers.contains(HeaderProbes::kStatusTimer));
    EXPECT_FALSE(core::PathExists(path));
    EXPECT_EQ(probes.SystemData()->reboot, RebootState::Yes);
}

// Probes still running when the window closes leave no result file in %TEMP%: neither the
// record nor the side file of one being written.
TEST(HeaderProbes, ShutdownRemovesTheResultFilesOfRunningProbes) {
    FakeHost host;
    StandIn probe;
    probe.ended = false;
    probe.record = "{\"Disk\":\"red\",\"Reboot\":\"unknown\",\"Disks\":[],\"Volumes\":[]}";
    HeaderProbes probes(host, probe.Starter());
    // The three kinds of probe do not block one another: the rule of one at a time holds within
    // each kind.
    probes.BeginNetworkCheck();
    probes.BeginOrvanePCCheck();
    probes.BeginOrvaneStatusCheck();
    ASSERT_EQ(probe.started.size(), 3u);
    const std::wstring statusSide = probe.started[2].second + L".writing";
    core::WriteWholeFile(statusSide, "{\"Disk\":");
    for (const auto& [kind, path] : probe.started)
        ASSERT_TRUE(core::PathExists(path)) << core::WideToUtf8(path);
    // The stand-ins end with the window (a killed process has gone before its files are removed).
    for (HANDLE event : probe.events)
        ::SetEvent(event);

    probes.Shutdown();
    for (const auto& [kind, path] : probe.started)
        EXPECT_FALSE(core::PathExists(path)) << core::WideToUtf8(path);
    EXPECT_FALSE(core::PathExists(statusSide));
    EXPECT_TRUE(host.timers.empty());
}

// The card only hands a job to the host and starts no probe of its own. The folder is empty
// because the network test has no target.
TEST(HeaderProbes, NetworkTestCardStartsTheJob) {
    FakeHost host;
    NetworkTestCard(host);
    ASSERT_EQ(host.jobs.size(), 1u);
    EXPECT_EQ(host.jobs[0].kind, core::Mode::NetworkTest);
    EXPECT_EQ(host.jobs[0].folder, L"");
}

} // namespace
} // namespace orvane::diagnostics

namespace orvane::diagnostics {
namespace {

// What the disk dialog's lists hold, read from inside its modal loop, which is then closed.
struct ListContents {
    std::vector<std::vector<std::wstring>> disks, volumes;
    std::vector<std::wstring> labels;
};
// A timer callback receives no pointer from the caller, so what it reads has to pass through a
// global.
ListContents g_seen;

std::vector<std::vector<std::wstring>> Rows(HWND list) {
    std::vector<std::vector<std::wstring>> rows;
    // The number of columns is asked of the header control, so a column added to the dialog shows
    // up in the comparison without a change here.
    const int columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            // The buffer is cleared for each cell, so an empty cell cannot show the text of the
            // one before. Longer texts would be cut at 127 characters.
            wchar_t text[128] = {};
            ListView_GetItemText(list, row, column, text, 128);
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

void CALLBACK ReadAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    // The timer is stopped first because it would otherwise repeat. The dialog is then found by
    // its exact title, so a change of title has to be made here too.
    const HWND dialog = ::FindWindowW(nullptr, L"Orvane - État des disques");
    if (!dialog) return;
    std::vector<HWND> lists;
    // The children come in their stacking order, which decides which list is lists[0]. The test
    // relies on the disk list coming before the volume list.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, 64);
        if (std::wstring(name) == WC_LISTVIEWW)
            lists.push_back(child);
        else if (std::wstring(name) == L"Static")
            g_seen.labels.push_back(ui::WindowText(child));
    }
    // Unless there are exactly two lists, the rows stay empty and the comparisons in the test
    // fail. The close request is posted in both cases, so the modal loop ends.
    if (lists.size() == 2) {
        g_seen.disks = Rows(lists[0]);
        g_seen.volumes = Rows(lists[1]);
    }
    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
}

TEST(DiskDialog, ListsTheDisksAndVolumesOfTheRecord) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    FakeHost host;
    DiskDialog dialog;
    // The null between the two disks is deliberate: the reader has to skip it and keep both
    // neighbours, which gives two rows and not three.
    dialog.status = ReadSystemStatusRecord(core::ParseRecord(
        R"({"Disk":"amber","Reboot":"no","Disks":[{"Name":"Samsung SSD 970","Size":466,"Health":"Healthy"},null,)"
        R"({"Name":"HDD","Size":932,"Health":"Warning"}],"Volumes":[{"Drive":"C:","Size":237.8,"Free":94.2,"Used":60}]})"));
    // The global is emptied before the timer is set, and the timer is set before Show, because
    // Show does not return until the dialog is closed. The dialog's own message loop then delivers
    // the tick.
    g_seen = {};
    ::SetTimer(nullptr, 0, 300, ReadAndClose);
    dialog.Show(host);
    const std::vector<std::vector<std::wstring>> disks = {{L"Samsung SSD 970", L"466 Go", L"Healthy"},
                                                          {L"HDD", L"932 Go", L"Warning"}};
    EXPECT_EQ(g_seen.disks, disks);
    // The sizes keep the decimal of the record, so 237.8 is not rounded, and the unit is added by
    // the dialog.
    const std::vector<std::vector<std::wstring>> volumes = {{L"C:", L"237.8 Go", L"94.2 Go", L"60 %"}};
    EXPECT_EQ(g_seen.volumes, volumes);
    // The amber level appears as a label with a coloured circle. It is searched among all the
    // static texts, so its position in the dialog does not matter.
    EXPECT_NE(std::find(g_seen.labels.begin(), g_seen.labels.end(), L"\U0001F7E0 Attention"),
              g_seen.labels.end());
}

} // namespace
} // namespace orvane::diagnostics
