// Card 24's battery diagnosis: the lines and their rounding, the card's steps with a fake
// battery source and a fake window, the report made by a fake powercfg.exe installed in the
// system folder, and the system's own classes under the test platform (which has no battery).
#include <gtest/gtest.h>

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "diagnostics/battery.h"
#include "scratch.h"

namespace {

using namespace orvane::diagnostics;
using orvane::core::Utf8ToWide;
using orvane::core::WideToUtf8;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

std::string Utf8(std::wstring_view text) {
    return WideToUtf8(text);
}

// The input is a whole number of thousandths, so ties are exact: 41250 is 41.25 and goes down to
// 41.2, 41350 goes up to 41.4, and 41251 is past the tie and gives 41.3. A zero decimal is
// dropped, so 950 rounds to 1.0 and reads "1".
TEST(BatteryLines, CapacitiesAreRoundedToOneDecimalWithTiesToEven) {
    const struct {
        uint64_t thousandths;
        const char* text;
    } cases[] = {
        {50000, "50"}, {41250, "41.2"}, {41350, "41.4"}, {41251, "41.3"}, {82500, "82.5"},
        {0, "0"},      {949, "0.9"},    {950, "1"},      {1050, "1"},     {99999, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(ThousandthsText(c.thousandths)), c.text) << c.thousandths;
}

// The charge is text without its unit; BatteryLines adds the " %".
const Battery kMain{L"DELL 7FHHV9", L"87", L"OK"};

TEST(BatteryLines, OneBatteryWithItsCapacities) {
    EXPECT_EQ(BatteryLines({kMain}, {50000}, {41250}),
              (std::vector<std::wstring>{L"Modèle : DELL 7FHHV9", L"Charge restante : 87 %", L"État : OK",
                                         L"Capacité de conception : 50 Wh", L"Capacité actuelle : 41.2 Wh",
                                         L"Santé estimée : 82.5 %"}));
}

// The ratio must be rounded once, from the exact quotient. 100001 / 1600000 is 6.2500625 %, which
// gives 6.3; cutting it to 6.25 first would make a tie and give 6.2.
TEST(BatteryLines, HealthIsRoundedFromTheExactRatio) {
    const struct {
        uint64_t design, full;
        const wchar_t* health;
    } cases[] = {
        {16, 1, L"Santé estimée : 6.2 %"},              // 6.25 exactly: to the even digit
        {16, 3, L"Santé estimée : 18.8 %"},             // 18.75 exactly
        {1600000, 100001, L"Santé estimée : 6.3 %"},    // just above 6.25
        {3, 1, L"Santé estimée : 33.3 %"},              // 33.33...
        {3, 2, L"Santé estimée : 66.7 %"},              // 66.66...
        {40000, 44000, L"Santé estimée : 110 %"},       // a full charge above the design
        {60000000, 59999999, L"Santé estimée : 100 %"}, // large values stay exact
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(BatteryLines({kMain}, {c.design}, {c.full}).back()), Utf8(c.health)) << c.design;
}

TEST(BatteryLines, WithoutUsableCapacitiesOneHealthLine) {
    const std::wstring unknown = L"Santé : non disponible via Windows (voir rapport complet).";
    // The two tables are read in pairs by index: a design of zero, no design instance, no
    // full-charge instance, then a design and a full charge without a number.
    const std::vector<std::vector<Capacity>> designs{{0}, {}, {50000}, {std::nullopt}, {50000}};
    const std::vector<std::vector<Capacity>> fulls{{41250}, {41250}, {}, {41250}, {std::nullopt}};
    for (size_t index = 0; index < designs.size(); ++index) {
        const auto lines = BatteryLines({kMain}, designs[index], fulls[index]);
        // Three lines describe the battery and the fourth replaces the three capacity lines, so a
        // capacity that is known is not shown alone.
        ASSERT_EQ(lines.size(), 4u) << index;
        EXPECT_EQ(lines.back(), unknown) << index;
    }
}

// The first instance is taken, then judged: one without a number is not skipped for the next.
TEST(BatteryLines, AFirstCapacityWithoutANumberIsNotReplacedByTheNext) {
    const std::wstring unknown = L"Santé : non disponible via Windows (voir rapport complet).";
    EXPECT_EQ(BatteryLines({kMain}, {std::nullopt, 50000}, {41250}).back(), unknown);
    EXPECT_EQ(BatteryLines({kMain}, {50000}, {std::nullopt, 41250}).back(), unknown);
    // Zero is a number but can't serve as the divisor, and it too is judged in first place: the
    // 50000 behind it is not used.
    EXPECT_EQ(BatteryLines({kMain}, {0, 50000}, {41250}).back(), unknown);
}

// Capacities are not matched to batteries or added up. The second instances, 90000 and 10000,
// leave no trace in the nine lines: three for each battery, then 50 Wh, 41.2 Wh and 82.5 % from
// the first instances.
TEST(BatteryLines, TwoBatteriesThenTheFirstInstancesCapacitiesOnce) {
    const Battery second{L"Batterie 2", L"12", L"Degraded"};
    const auto lines = BatteryLines({kMain, second}, {50000, 90000}, {41250, 10000});
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{L"Modèle : DELL 7FHHV9", L"Charge restante : 87 %", L"État : OK",
                                         L"Modèle : Batterie 2", L"Charge restante : 12 %",
                                         L"État : Degraded", L"Capacité de conception : 50 Wh",
                                         L"Capacité actuelle : 41.2 Wh", L"Santé estimée : 82.5 %"}));
}

// ---- the card's steps ----------------------------------------------------------------------

class FakeSource final : public BatterySource {
public:
    std::vector<Battery> Batteries() override {
        // The throw plays a failed WMI query. RunBatteryDiagnosis has to turn it into the same box
        // as an empty list, not into the error box.
        if (failing) throw orvane::core::Error(L"WMI : requête (0x80041010)");
        return batteries;
    }
    std::vector<Capacity> DesignedCapacities() override {
        if (failing) throw orvane::core::Error(L"WMI : requête");
        return designed;
    }
    // Does not look at failing, so it returns its list even while the other two queries throw.
    std::vector<Capacity> FullChargedCapacities() override { return full; }
    bool failing = false;
    std::vector<Battery> batteries;
    std::vector<Capacity> designed, full;
};

// The window's part, recorded; the report is made as the test says.
class FakeWindow final : public BatteryCardSystem {
public:
    void Inform(const std::wstring& text, const std::wstring& title, bool warning) override {
        // Title, kind and text are joined into one string, so comparing the vector checks the
        // boxes' wording and their order together.
        shown.push_back(title + L"|" + (warning ? L"avertissement" : L"information") + L"|" + text);
    }
    void ShowError(const std::wstring& text, const std::wstring& title) override {
        shown.push_back(title + L"|erreur|" + text);
    }
    bool Ask(const std::wstring& text, const std::wstring& title) override {
        shown.push_back(title + L"|question|" + text);
        return answer;
    }
    // The path is recorded before the throw, so reports counts attempts and not files made. With
    // reportMade false it returns normally and leaves no file, like a tool that ends without
    // writing.
    void MakeReport(const std::wstring& path) override {
        reports.push_back(path);
        if (reportFails) throw orvane::core::Error(L"démarrer powercfg.exe : Fichier introuvable.");
        if (reportMade) orvane::core::WriteWholeFile(path, "<html></html>");
    }
    // Looks at the disk and not at reportMade, so a file left by an earlier run in the same test
    // still counts as a report.
    bool ReportExists(const std::wstring& path) override { return orvane::core::IsRegularFile(path); }
    void OpenReport(const std::wstring& path) override { opened.push_back(path); }

    // By default the user answers yes and the report is written; a test changes just the flag it
    // is about.
    bool answer = true, reportMade = true, reportFails = false;
    std::vector<std::wstring> shown, reports, opened;
};

class BatteryCard : public ::testing::Test {
protected:
    ScratchFolder scratch{L"batterie"};
    // Built from scratch, which must stay declared above it: members are initialised in the order
    // of their declaration.
    std::wstring report = scratch / L"Orvane_Batterie_0123456789abcdef0123456789abcdef.html";
    FakeSource source;
    FakeWindow window;
};

TEST_F(BatteryCard, NoBatteryOrAFailedQueryTellsSoAndMakesNoReport) {
    // With failing false the source still has no battery, as the fixture leaves the list empty.
    // Both passes must give the same information box.
    for (const bool failing : {false, true}) {
        source.failing = failing;
        window.shown.clear();
        RunBatteryDiagnosis(source, window, report);
        EXPECT_EQ(window.shown,
                  std::vector<std::wstring>{L"Batterie|information|Aucune batterie détectée. Cet "
                                            L"ordinateur est peut-être un PC fixe."});
        EXPECT_TRUE(window.reports.empty());
        EXPECT_FALSE(orvane::core::PathExists(report));
    }
}

TEST_F(BatteryCard, TheLinesAreAskedAboutAndTheReportOpenedOnYes) {
    source.batteries = {kMain};
    source.designed = {50000};
    source.full = {41250};
    RunBatteryDiagnosis(source, window, report);
    EXPECT_EQ(window.reports, std::vector<std::wstring>{report});
    // The question is the lines joined by CRLF, then an empty line, then the offer to open the
    // report.
    EXPECT_EQ(window.shown,
              std::vector<std::wstring>{
                  L"Diagnostic batterie|question|Modèle : DELL 7FHHV9\r\nCharge restante : 87 %\r\n"
                  L"État : OK\r\nCapacité de conception : 50 Wh\r\nCapacité actuelle : 41.2 Wh\r\n"
                  L"Santé estimée : 82.5 %\r\n\r\nOuvrir le rapport détaillé Windows ?"});
    EXPECT_EQ(window.opened, std::vector<std::wstring>{report});
}

TEST_F(BatteryCard, NoLeavesTheReportUnopenedAndAMissingReportIsSaidOnYes) {
    source.batteries = {kMain};
    window.answer = false;
    RunBatteryDiagnosis(source, window, report);
    // The single box is the question itself; answering no adds no further message.
    EXPECT_EQ(window.shown.size(), 1u);
    EXPECT_TRUE(window.opened.empty());

    // The first run wrote this file. Left in place, it would make ReportExists true in the second
    // run, and the warning would not appear.
    orvane::core::DeleteIfPresent(report);
    window.answer = true;
    window.reportMade = false;
    window.shown.clear();
    RunBatteryDiagnosis(source, window, report);
    // The missing report is told after the yes, so the question comes first and the warning
    // second. No capacities were set, hence the line without a health figure.
    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_NE(window.shown[0].find(L"Santé : non disponible via Windows (voir rapport complet)."),
              std::wstring::npos);
    EXPECT_EQ(window.shown[1], L"Batterie|avertissement|Rapport Windows non disponible.");
    EXPECT_TRUE(window.opened.empty());
}

// A throw from MakeReport is not swallowed like a failed battery query: its message is shown after
// "Batterie : ", and the question is not asked.
TEST_F(BatteryCard, AnyOtherFailureEndsInTheErrorBox) {
    source.batteries = {kMain};
    window.reportFails = true;
    RunBatteryDiagnosis(source, window, report);
    EXPECT_EQ(window.shown, std::vector<std::wstring>{
                                L"Erreur|erreur|Batterie : démarrer powercfg.exe : Fichier introuvable."});
}

// The card's two halves, as the window runs them on two threads, give what the whole gives.
TEST_F(BatteryCard, GatheredFindingsShownLaterGiveTheSameBoxes) {
    source.batteries = {kMain};
    source.designed = {50000};
    source.full = {41250};
    const BatteryFindings findings = GatherBatteryFindings(source, window, report);
    EXPECT_FALSE(findings.noBattery);
    EXPECT_EQ(window.reports, std::vector<std::wstring>{report});
    // Gathering may run off the window's thread, so it must show no box; it queries the source and
    // makes the report, and leaves the question and the opening to ShowBatteryFindings.
    EXPECT_TRUE(window.shown.empty());
    ShowBatteryFindings(findings, window, report);
    const std::vector<std::wstring> split = window.shown;

    // A second window starts with empty records, so its boxes can be compared with those of the
    // split run. Both runs use the same report path, and the file is simply written again.
    FakeWindow whole;
    RunBatteryDiagnosis(source, whole, report);
    EXPECT_EQ(split, whole.shown);
    EXPECT_EQ(window.opened, whole.opened);

    // The capacities are still set here: an empty battery list alone decides noBattery.
    source.batteries.clear();
    EXPECT_TRUE(GatherBatteryFindings(source, window, report).noBattery);
}

TEST(BatteryReport, PathIsANewHtmlFileInTheTemporaryFolder) {
    const std::wstring first = NewBatteryReportPath(), second = NewBatteryReportPath();
    const std::wstring prefix = orvane::core::JoinPath(orvane::core::TempFolder(), L"Orvane_Batterie_");
    for (const std::wstring& path : {first, second}) {
        // The 32 are lower-case hexadecimal digits and the 5 are ".html". The size is asserted
        // first because the substr calls below rely on it.
        ASSERT_EQ(path.size(), prefix.size() + 32 + 5) << Utf8(path);
        EXPECT_EQ(path.substr(0, prefix.size()), prefix);
        EXPECT_EQ(path.substr(path.size() - 5), L".html");
        for (const wchar_t c : path.substr(prefix.size(), 32))
            EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')) << Utf8(path);
    }
    // Two calls in a row must differ, or a second report would take the place of the first.
    EXPECT_NE(first, second);
}

// A fake powercfg.exe in the system folder (the test platform has none): the report is made
// by the system's tool, by full path, with the exact arguments.
class FakePowercfg : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves installed false. TearDown still runs after a skip, and that flag is
        // what keeps it from deleting the system's own tool.
        if (orvane::core::PathExists(tool)) GTEST_SKIP() << "this system has its own powercfg.exe";
        std::wstring faketool = Utf8ToWide(ORVANE_FAKETOOL);
        // The path may come with forward slashes: "/b/tool.exe" becomes "Z:\b\tool.exe", the form
        // passed to CopyFileW.
        if (faketool.starts_with(L"/")) faketool = L"Z:" + faketool;
        for (wchar_t& c : faketool)
            if (c == L'/') c = L'\\';
        // TRUE makes the copy fail if the target exists, so a tool already there is not
        // overwritten. On failure the assertion leaves SetUp before installed is set.
        ASSERT_TRUE(::CopyFileW(faketool.c_str(), tool.c_str(), TRUE)) << ::GetLastError();
        installed = true;
        orvane::core::CreateDirectories(fakes);
        // Files left by an interrupted run would otherwise be read as this test's scenario or
        // counted among its calls.
        ClearScenario();
    }
    void ClearScenario() {
        for (const wchar_t* name : {L"\\powercfg.json", L"\\powercfg.calls.jsonl"})
            ::DeleteFileW((fakes + name).c_str());
    }
    void TearDown() override {
        ClearScenario();
        if (installed) ::DeleteFileW(tool.c_str());
    }
    void Scenario(const std::string& json) { orvane::core::WriteWholeFile(fakes + L"\\powercfg.json", json); }
    // Reads the log as one JSON object per line. A missing log means no call and gives an empty
    // array. Lines of fewer than two characters are skipped, and text after the last line break is
    // not read.
    nlohmann::json Calls() {
        nlohmann::json calls = nlohmann::json::array();
        const std::wstring log = fakes + L"\\powercfg.calls.jsonl";
        if (!orvane::core::PathExists(log)) return calls;
        const std::string text = orvane::core::ReadWholeFile(log);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            if (end > start + 1) calls.push_back(nlohmann::json::parse(text.substr(start, end - start)));
        return calls;
    }

    ScratchFolder scratch{L"powercfg"};
    // Started with administrator rights, the tool gets a clean environment: the fake reads its
    // scenario from its default folder, not from a variable of this process.
    const std::wstring fakes = L"C:\\orvane-fakes";
    std::wstring tool = orvane::core::JoinPath(orvane::core::SystemFolder(), L"powercfg.exe");
    bool installed = false;
};

TEST_F(FakePowercfg, TheReportIsWrittenByTheSystemsToolWithTheExactArguments) {
    // {arg3} is the third argument of the call, the report's path, so the file appears where the
    // test expects it only if the arguments arrive in the right order.
    Scenario(
        R"({"stdout": "Rapport de batterie enregistré.", "files": [{"path": "{arg3}", "text": "<html/>"}]})");
    // The space and the accent test the quoting and the encoding: a path split at the space would
    // show up as extra arguments in the log.
    const std::wstring report = scratch / L"Rapport Zoé\\Orvane_Batterie_x.html";
    orvane::core::CreateDirectories(scratch / L"Rapport Zoé");
    MakeBatteryReport(report);
    EXPECT_EQ(orvane::core::ReadWholeFile(report), "<html/>");
    const nlohmann::json calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["args"], (nlohmann::json{"/batteryreport", "/output", Utf8(report)}));
    EXPECT_EQ(Utf8ToWide(calls[0]["path"].get<std::string>()).size(), tool.size());
    // The path must be the full one in the system folder; case is ignored because Windows may
    // spell it differently.
    EXPECT_TRUE(orvane::core::EqualsIgnoringCase(Utf8ToWide(calls[0]["path"].get<std::string>()), tool));
}

// MakeBatteryReport does not throw on exit code 1; the missing file is the sign of failure, which
// the card then finds through ReportExists. The one logged call shows that the tool did run.
TEST_F(FakePowercfg, AToolThatWritesNoReportLeavesItMissing) {
    Scenario(R"({"exit": 1, "stderr": "Impossible d'effectuer l'opération."})");
    const std::wstring report = scratch / L"Orvane_Batterie_y.html";
    MakeBatteryReport(report);
    EXPECT_FALSE(orvane::core::PathExists(report));
    EXPECT_EQ(Calls().size(), 1u);
}

// Here the real source is used with the fake window. The expected box depends on a machine without
// a battery; the diagnosis stops there, before MakeReport.
TEST(SystemBattery, TheTestPlatformReportsNoBatteryAndNoReportIsMade) {
    FakeWindow window;
    const ScratchFolder scratch(L"batterie-systeme");
    RunBatteryDiagnosis(SystemBatterySource(), window, scratch / L"rapport.html");
    EXPECT_EQ(window.shown, std::vector<std::wstring>{L"Batterie|information|Aucune batterie détectée. Cet "
                                                      L"ordinateur est peut-être un PC fixe."});
    EXPECT_TRUE(window.reports.empty());
}

} // namespace
