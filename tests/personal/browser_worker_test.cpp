// The browser worker: its decisions as plain functions, and whole runs of
// Invoke-OrvaneBrowserWorker in this process on real folders (a scratch local application data
// folder, a scratch PC folder), the running browsers and the clock given by the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <string_view>
#include <vector>

#include "../core/scratch.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/records.h"
#include "core/text.h"
#include "destination/catalogue.h"
#include "personal/browser_rules.h"
#include "personal/browser_worker.h"
#include "helpers.h"

namespace {

using namespace orvane;
using namespace orvane::personal;
using test::ScratchFolder;

// The browser list is the catalogue's browser items, in its order, with their receipts and
// backup folders.
TEST(BrowserRules, TheCatalogueBrowsersInItsOrder) {
    // The expected list is gathered from the catalogue itself, so a browser added there but not to
    // KnownBrowsers(), or listed in another order, fails the comparison below.
    std::vector<std::wstring_view> catalogue;
    for (const destination::CatalogueItem& item : destination::kCatalogue)
        if (item.kind == destination::ItemKind::Browser) catalogue.push_back(item.key);
    std::vector<std::wstring_view> listed;
    for (const BrowserInfo& browser : KnownBrowsers()) {
        listed.push_back(browser.name);
        const destination::CatalogueItem* item = destination::FindCatalogueItem(browser.name);
        // ASSERT rather than EXPECT: the next two lines dereference item, so a name the catalogue
        // lacks must end the test here.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(BrowserReceiptCategory(browser.name), item->receipt);
        EXPECT_EQ(core::JoinPath(std::wstring(kBrowsersFolder), browser.name), item->folder);
    }
    EXPECT_EQ(listed, catalogue);
    // "Bureau" is not one of the browsers, and asking for its receipt category must throw instead
    // of giving back an empty or made-up name.
    EXPECT_THROW(BrowserReceiptCategory(L"Bureau"), core::Error);
}

// A saved profile is "Default", or "Profile", exactly one ordinary space and one or more ASCII
// digits to the end of the name, in any letter case. Leading zeros pass ("profile 007"). A
// no-break space (U+00A0), a full-width digit (U+FF11), a doubled space or a trailing space is
// refused.
TEST(BrowserRules, SavedProfileNames) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Default", true},         {L"default", true},        {L"Profile 1", true},
        {L"Profile 12", true},      {L"PROFILE 3", true},      {L"profile 007", true},
        {L"System Profile", false}, {L"Guest Profile", false}, {L"Profile A", false},
        {L"Profile", false},        {L"Profile ", false},      {L"Profile  1", false},
        {L"Profile 1 ", false},     {L"Profile 1a", false},    {L"Profile\u00A01", false},
        {L"Profile \uFF11", false}, {L"Defaults", false},      {L"Crashpad", false},
    };
    for (const auto& [name, saved] : cases)
        EXPECT_EQ(IsSavedProfileName(name), saved) << core::WideToUtf8(name);
}

TEST(BrowserRules, ChosenBrowsersKeepTheGivenOrderWithoutRepeats) {
    const auto known = GetOrvaneBrowserSpec(L"C:\\Users\\Léa\\AppData\\Local");
    // Names are matched without regard to case and come out in the catalogue's spelling, in the
    // order of the selection. "brave,EDGE,edge,Chrome" gives Brave, Edge, Chrome: the second
    // "edge" is a repeat. In "Firefox, edge ,,Opera" the spaces around "edge" are trimmed, the
    // empty piece is dropped and the two unknown names are ignored, which leaves Edge.
    const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
        {L"Chrome,Edge,Brave", {L"Chrome", L"Edge", L"Brave"}},
        {L"brave,EDGE,edge,Chrome", {L"Brave", L"Edge", L"Chrome"}},
        {L"Firefox, edge ,,Opera", {L"Edge"}},
    };
    for (const auto& [selection, names] : cases) {
        std::vector<std::wstring> chosen;
        for (const BrowserSpec& browser : ChosenBrowsers(selection, known))
            chosen.push_back(browser.name);
        EXPECT_EQ(chosen, names) << core::WideToUtf8(selection);
    }
    // The positions rest on the catalogue order: 0 is Chrome, 1 is Edge and 2 is Brave. The
    // accented user name checks that the local folder is carried into the path unchanged.
    EXPECT_EQ(known[1].userData, L"C:\\Users\\Léa\\AppData\\Local\\Microsoft\\Edge\\User Data");
    EXPECT_EQ(known[2].processName, L"brave");
    // Unknown names are ignored only while at least one known browser remains. With none left,
    // whether the selection is empty, all unknown or just separators and spaces, the call throws.
    for (const wchar_t* selection : {L"", L"Firefox", L" , "}) {
        try {
            ChosenBrowsers(selection, known);
            ADD_FAILURE() << core::WideToUtf8(selection);
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(), L"Aucun navigateur choisi.");
        }
    }
}

TEST(BrowserRules, ProcessNamesAndSummary) {
    // The extension is optional, case is ignored and a single ".exe" is taken off. "brave.exe.exe"
    // therefore still ends in ".exe" and does not match, and "chrome_proxy.exe" shows that a
    // common beginning is not enough.
    EXPECT_TRUE(ProcessNameMatches(L"msedge.exe", L"msedge"));
    EXPECT_TRUE(ProcessNameMatches(L"MSEdge.EXE", L"msedge"));
    EXPECT_TRUE(ProcessNameMatches(L"chrome", L"chrome"));
    EXPECT_FALSE(ProcessNameMatches(L"chrome_proxy.exe", L"chrome"));
    EXPECT_FALSE(ProcessNameMatches(L"brave.exe.exe", L"brave"));
    // Without warnings the summary is one sentence. Otherwise the warnings follow it in the order
    // given, joined by "; ", with no full stop at the end.
    EXPECT_EQ(BrowserSummary(3, {}), L"3 profil(s) de favoris traité(s).");
    EXPECT_EQ(
        BrowserSummary(0, {L"Chrome absent sur ce PC", L"Aucun favori détecté : Edge"}),
        L"0 profil(s) de favoris traité(s). Avertissements : Chrome absent sur ce PC; Aucun favori détecté "
        L": Edge");
}

TEST(BrowserProcesses, TheSystemListFindsThisProgramWhateverTheCase) {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The running test program is the one process sure to exist, so its own name is the positive
    // case. The folder part goes first, then the last four characters, which takes the file to end
    // in ".exe".
    std::wstring name = path;
    name = name.substr(name.find_last_of(L'\\') + 1);
    name = name.substr(0, name.size() - 4);
    // Upper case makes the name differ from the one the system lists, as long as the program's
    // file name has a lower-case letter, so an exact comparison would fail.
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_FALSE(IsProcessRunning(L"orvane-aucun-processus-de-ce-nom"));
}

// Each test gets a fresh scratch folder, a request filled in by SetUp, and small builders for the
// paths on the PC side and on the backup side. A test lays out files, adjusts the request, the
// running set or the stamp, calls Run and then checks the record and the folders.
class BrowserWorker : public testing::Test {
protected:
    // Declared before local and target because members are initialised in declaration order and
    // both paths are built from it.
    ScratchFolder scratch{L"browser-worker"};
    const std::wstring local = scratch / L"AppData\\Local";
    const std::wstring target = scratch / L"Sauvegarde Tools Orvane\\PC de Zoé";
    // Process names without ".exe", as the worker asks for them. The lookup is exact, so a test
    // must write the name in the same case as the browser's specification, for example "msedge".
    std::set<std::wstring> running;
    std::wstring stamp = L"20260315-101112";
    core::WorkerRequest p;

    // Only the local folder is created. The target is left missing on purpose, so a test can tell
    // whether a run made it.
    void SetUp() override {
        core::CreateDirectories(local);
        p.action = core::Mode::BrowserBackup;
        p.target = target;
        p.selections = L"Chrome,Edge,Brave";
        p.logPath = scratch / L"Orvane_BrowserBackup_test.log";
        p.resultPath = scratch / L"Orvane_Result_test.json";
        p.stopPath = scratch / L"Orvane_Stop_test.flag";
    }

    // Runs the worker in this process on the current request and returns the record it wrote. Each
    // run also checks that the exit code agrees with the record: 0 when Success is true, 1
    // otherwise, which includes runs that end with warnings only.
    core::Record Run() {
        // The environment is handed over as a function that builds it. Its two callbacks read
        // running and stamp through this, so a test can change either between two runs and the
        // next run sees the new value.
        const int code = RunBrowserWorker(p, [this] {
            return BrowserEnvironment{
                local, [this](std::wstring_view name) { return running.count(std::wstring(name)) > 0; },
                [this] { return stamp; }};
        });
        core::Record record = core::ReadRecord(p.resultPath);
        EXPECT_EQ(code, record["Success"].get<bool>() ? 0 : 1);
        return record;
    }
    static std::wstring Message(const core::Record& record) {
        return core::Utf8ToWide(record["Message"].get<std::string>());
    }
    // The log holds exactly the message, as one line after a byte-order mark.
    void ExpectLogIs(const core::Record& record) {
        // The whole file is compared, not just its end. When a test runs the worker twice on the
        // same log path, this also proves that the second run replaced the first one's line
        // instead of adding to it.
        EXPECT_EQ(core::ReadWholeFile(p.logPath),
                  "\xEF\xBB\xBF" + record["Message"].get<std::string>() + "\r\n");
    }

    // Builds a path and creates nothing. The folder appears only when a test or the worker writes
    // there.
    std::wstring Profile(const std::wstring& userData, const std::wstring& profile) {
        return core::JoinPath(core::JoinPath(local, userData), profile);
    }
    std::wstring Chrome(const std::wstring& profile) {
        return Profile(L"Google\\Chrome\\User Data", profile);
    }
    std::wstring Edge(const std::wstring& profile) { return Profile(L"Microsoft\\Edge\\User Data", profile); }
    std::wstring Brave(const std::wstring& profile) {
        return Profile(L"BraveSoftware\\Brave-Browser\\User Data", profile);
    }
    std::wstring Saved(const std::wstring& browser, const std::wstring& profile) {
        return target + L"\\Navigateurs\\" + browser + L"\\" + profile;
    }
    // The parent folders need not exist beforehand: the tests call this on profiles that have not
    // been created and rely on the helper to make them.
    static void Bookmarks(const std::wstring& profileFolder, const std::string& content) {
        test::WriteFileAt(profileFolder + L"\\Bookmarks", content);
    }
    std::wstring Receipt(const std::wstring& browser) {
        return target + L"\\.Orvane-Controles\\Navigateur-" + browser + L".json";
    }
};

// Chrome receives nine visible profiles with favourites, and five have a name that qualifies:
// Default, Profile 1, Profile 12, PROFILE 3 and Profile 8. Edge adds one, hence the count of 6.
TEST_F(BrowserWorker, BackupTakesTheNamedProfilesAndWarnsAboutAMissingBrowser) {
    for (const wchar_t* profile : {L"Default", L"Profile 1", L"Profile 12", L"PROFILE 3", L"System Profile",
                                   L"Guest Profile", L"Profile A", L"Profile", L"Profile 8"})
        Bookmarks(Chrome(profile), "{\"profil\": \"" + core::WideToUtf8(profile) + "\"}");
    // The name qualifies and the favourites exist, so the hidden attribute alone must keep this
    // profile out of the backup.
    Bookmarks(Chrome(L"Profile 7"), "caché");
    ::SetFileAttributesW(Chrome(L"Profile 7").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    core::CreateDirectories(Chrome(L"Profile 9"));             // no Bookmarks
    core::CreateDirectories(Chrome(L"Profile 10\\Bookmarks")); // a folder, not favourites
    // The neighbouring file must stay behind: further down, each saved profile folder may contain
    // nothing but Bookmarks.
    test::WriteFileAt(Chrome(L"Profile 8") + L"\\Bookmarks.bak", "ancien");
    Bookmarks(Edge(L"Default"), "{\"edge\": 1}");

    const core::Record record = Run();
    // A missing browser is a warning, not a stop. The other browsers are still copied and counted,
    // yet one warning is enough to make the whole run unsuccessful.
    EXPECT_FALSE(record["Success"].get<bool>());
    EXPECT_EQ(Message(record), L"6 profil(s) de favoris traité(s). Avertissements : Brave absent sur ce PC");
    EXPECT_EQ(record["Count"], 6);
    EXPECT_EQ(record["Action"], "BrowserBackup");
    EXPECT_EQ(core::Utf8ToWide(record["Target"].get<std::string>()), target);
    EXPECT_EQ(core::Utf8ToWide(record["Log"].get<std::string>()), p.logPath);
    ExpectLogIs(record);

    std::vector<std::wstring> chrome = test::NamesIn(target + L"\\Navigateurs\\Chrome");
    // Sorted because the listing order is not under test. The comparison is by character code, so
    // "PROFILE 3" comes before "Profile 1": upper-case R sorts before lower-case r.
    std::sort(chrome.begin(), chrome.end());
    EXPECT_EQ(chrome, (std::vector<std::wstring>{L"Default", L"PROFILE 3", L"Profile 1", L"Profile 12",
                                                 L"Profile 8"}));
    for (const std::wstring& profile : chrome) {
        EXPECT_EQ(test::NamesIn(Saved(L"Chrome", profile)), std::vector<std::wstring>{L"Bookmarks"});
        EXPECT_EQ(test::Digest(Saved(L"Chrome", profile) + L"\\Bookmarks"),
                  test::Digest(Chrome(profile) + L"\\Bookmarks"));
    }
    EXPECT_EQ(test::Digest(Saved(L"Edge", L"Default") + L"\\Bookmarks"),
              test::Digest(Edge(L"Default") + L"\\Bookmarks"));
    EXPECT_FALSE(core::PathExists(target + L"\\Navigateurs\\Brave"));

    // A receipt speaks for one browser only. Chrome's says success and verified although the run
    // as a whole is reported as failed because of Brave, and Brave, for which nothing was copied,
    // gets no receipt.
    const core::Record chromeReceipt = core::ReadRecord(Receipt(L"Chrome"));
    EXPECT_EQ(chromeReceipt["Category"], "Navigateur-Chrome");
    EXPECT_TRUE(chromeReceipt["Success"].get<bool>());
    EXPECT_TRUE(chromeReceipt["Verified"].get<bool>());
    EXPECT_EQ(core::Utf8ToWide(chromeReceipt["Notice"].get<std::string>()), L"5 profils vérifiés");
    EXPECT_EQ(core::Utf8ToWide(core::ReadRecord(Receipt(L"Edge"))["Notice"].get<std::string>()),
              L"1 profils vérifiés");
    EXPECT_FALSE(core::PathExists(Receipt(L"Brave")));
}

TEST_F(BrowserWorker, BackupReplacesAnEarlierOneAndWarnsWhenNoProfileHasFavourites) {
    Bookmarks(Chrome(L"Default"), "première version");
    p.selections = L"Chrome";
    EXPECT_TRUE(Run()["Success"].get<bool>());
    // The new content is shorter than the old one, so a copy written over the old file without
    // cutting it would leave a tail and fail the check.
    Bookmarks(Chrome(L"Default"), "seconde");
    test::WriteFileAt(Saved(L"Chrome", L"Default") + L"\\Bookmarks.partial", "reste d'une copie interrompue");
    // Edge is installed but has nothing to save: Default has no Bookmarks file and the favourites
    // of Guest Profile do not count. That gives a different warning from the one for an absent
    // browser.
    core::CreateDirectories(Edge(L"Default"));
    core::CreateDirectories(Edge(L"Guest Profile"));
    Bookmarks(Edge(L"Guest Profile"), "invité");
    // Edge comes first so that its warning is raised before Chrome's turn. The run must go on and
    // still replace Chrome's backup.
    p.selections = L"Edge,chrome";

    const core::Record record = Run();
    EXPECT_FALSE(record["Success"].get<bool>());
    EXPECT_EQ(Message(record),
              L"1 profil(s) de favoris traité(s). Avertissements : Aucun favori détecté : Edge");
    EXPECT_EQ(core::ReadWholeFile(Saved(L"Chrome", L"Default") + L"\\Bookmarks"), "seconde");
    // The leftover .partial file must be gone after a successful copy, so an interrupted run
    // leaves no trace once the next one has passed.
    EXPECT_EQ(test::NamesIn(Saved(L"Chrome", L"Default")), std::vector<std::wstring>{L"Bookmarks"});
    EXPECT_FALSE(core::PathExists(Receipt(L"Edge")));
    ExpectLogIs(record);
}

TEST_F(BrowserWorker, FavouritesRoundTripByDigest) {
    std::string unicode = "{\"roots\": {\"bookmark_bar\": {\"name\": \"Barre de favoris – été ☕ 𝄞 日本\"}}}";
    // 48 MiB, large enough that the copy is unlikely to fit in a single buffer.
    std::string large(48u << 20, '\0');
    // Each byte depends on its position, so lost or shifted data changes the digest. It is bits 13
    // to 20 of the product: position 0 gives 0, position 1 gives 187. The pattern repeats every
    // 2^21 bytes, that is 2 MiB.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 2654435761u) >> 13);
    Bookmarks(Chrome(L"Default"), unicode);
    Bookmarks(Chrome(L"Profile 2"), large);
    // An empty Bookmarks file still counts as favourites: it is saved, restored and included in
    // the total of 3.
    Bookmarks(Brave(L"Default"), "");
    p.selections = L"Chrome,Brave";
    // The digests are taken now because the source files are deleted before the restore, which
    // leaves nothing else to compare with.
    const std::vector<std::pair<std::wstring, std::string>> files = {
        {Chrome(L"Default"), test::Digest(Chrome(L"Default") + L"\\Bookmarks")},
        {Chrome(L"Profile 2"), test::Digest(Chrome(L"Profile 2") + L"\\Bookmarks")},
        {Brave(L"Default"), test::Digest(Brave(L"Default") + L"\\Bookmarks")},
    };
    // The test must stop here if the backup failed, since the next step deletes the originals.
    ASSERT_TRUE(Run()["Success"].get<bool>());

    // The PC loses its browsers; the restore brings every profile back with only its favourites.
    ASSERT_TRUE(core::RemoveTree(local));
    // Only the action changes. The target and the selection stay those of the backup, so the
    // restore reads exactly what was just written.
    p.action = core::Mode::BrowserRestore;
    const core::Record record = Run();
    EXPECT_TRUE(record["Success"].get<bool>()) << core::WideToUtf8(Message(record));
    EXPECT_EQ(Message(record), L"3 profil(s) de favoris traité(s).");
    for (const auto& [profile, digest] : files) {
        // No safety copy is expected here, because there was no current Bookmarks file to set
        // aside.
        EXPECT_EQ(test::NamesIn(profile), std::vector<std::wstring>{L"Bookmarks"});
        EXPECT_EQ(test::Digest(profile + L"\\Bookmarks"), digest);
    }
    EXPECT_EQ(core::ReadWholeFile(Brave(L"Default") + L"\\Bookmarks"), "");
}

TEST_F(BrowserWorker, RestoreKeepsASafetyCopyAndStopsAtARunningBrowser) {
    for (const std::wstring browser : {L"Chrome", L"Edge", L"Brave"}) {
        Bookmarks(Saved(browser, L"Default"), "sauvegarde " + core::WideToUtf8(browser));
        Bookmarks(Saved(browser, L"Profile 4"), "profil 4 " + core::WideToUtf8(browser));
    }
    // Neither this hidden folder nor the empty one below may be created on the PC by the restore.
    Bookmarks(Saved(L"Chrome", L"Profil caché"), "caché");
    ::SetFileAttributesW(Saved(L"Chrome", L"Profil caché").c_str(),
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    core::CreateDirectories(Saved(L"Chrome", L"Vide"));
    Bookmarks(Chrome(L"Default"), "actuel");
    Bookmarks(Edge(L"Default"), "edge actuel");
    p.action = core::Mode::BrowserRestore;
    // Edge is second in the selection, so the stop falls between a browser that is finished and
    // one that has not begun.
    running = {L"msedge"};

    const core::Record record = Run();
    EXPECT_FALSE(record["Success"].get<bool>());
    EXPECT_EQ(Message(record), L"Ferme complètement Edge avant de restaurer ses favoris.");
    // The count keeps the work done before the stop: Chrome's Default and Profile 4.
    EXPECT_EQ(record["Count"], 2);
    ExpectLogIs(record);
    // Chrome, handled first, stays restored; Edge and Brave are untouched.
    EXPECT_EQ(core::ReadWholeFile(Chrome(L"Default") + L"\\Bookmarks"), "sauvegarde Chrome");
    EXPECT_EQ(core::ReadWholeFile(Chrome(L"Default") + L"\\Bookmarks.avant-orvane-20260315-101112"),
              "actuel");
    EXPECT_EQ(core::ReadWholeFile(Chrome(L"Profile 4") + L"\\Bookmarks"), "profil 4 Chrome");
    // A safety copy is made only where favourites existed. Default had some and gets one; Profile
    // 4 had none and holds just the restored file.
    EXPECT_EQ(test::NamesIn(Chrome(L"Profile 4")), std::vector<std::wstring>{L"Bookmarks"});
    EXPECT_FALSE(core::PathExists(Chrome(L"Profil caché")));
    EXPECT_FALSE(core::PathExists(Chrome(L"Vide")));
    // The running check comes before any write for that browser: not even a safety copy has been
    // made in Edge's profile.
    EXPECT_EQ(test::NamesIn(Edge(L"Default")), std::vector<std::wstring>{L"Bookmarks"});
    EXPECT_EQ(core::ReadWholeFile(Edge(L"Default") + L"\\Bookmarks"), "edge actuel");
    EXPECT_FALSE(core::PathExists(Edge(L"Profile 4")));
    EXPECT_FALSE(core::PathExists(Brave(L"Default")));
}

TEST_F(BrowserWorker, RestoresInTheSameSecondShareTheSafetyCopy) {
    Bookmarks(Saved(L"Edge", L"Default"), "sauvegarde");
    Bookmarks(Edge(L"Default"), "avant");
    p.action = core::Mode::BrowserRestore;
    p.selections = L"Edge,Chrome";

    core::Record record = Run();
    // Chrome has no folder in the backup. On a restore this is a warning that leaves Edge's work
    // in place, but it makes the run unsuccessful, so the second run selects Edge alone.
    EXPECT_EQ(Message(record),
              L"1 profil(s) de favoris traité(s). Avertissements : Sauvegarde absente : Chrome");
    EXPECT_FALSE(record["Success"].get<bool>());
    p.selections = L"Edge";
    EXPECT_TRUE(Run()["Success"].get<bool>());
    std::vector<std::wstring> names = test::NamesIn(Edge(L"Default"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Bookmarks", L"Bookmarks.avant-orvane-20260315-101112"}));
    // The later copy replaced the earlier: it holds what the first restore put there.
    EXPECT_EQ(core::ReadWholeFile(Edge(L"Default") + L"\\Bookmarks.avant-orvane-20260315-101112"),
              "sauvegarde");

    // One second later the safety copy gets a name of its own: Bookmarks and two dated copies make
    // three files.
    stamp = L"20260315-101113";
    EXPECT_TRUE(Run()["Success"].get<bool>());
    EXPECT_EQ(test::NamesIn(Edge(L"Default")).size(), 3u);
}

TEST_F(BrowserWorker, RunsThatEndBeforeAnyBrowser) {
    struct Case {
        std::wstring target, selections;
        bool stop;
        std::wstring message;
    };
    // A target made only of spaces counts as missing. The case with the stop file must stay last,
    // because nothing in this loop removes the file and a later case would find it too.
    const Case cases[] = {
        {L"", L"Chrome", false, L"Destination absente."},
        {L"  ", L"Chrome", false, L"Destination absente."},
        {target, L"Firefox,Opera", false, L"Aucun navigateur choisi."},
        {target, L"Chrome", true, L"Opération annulée par l'utilisateur."},
    };
    // Favourites are there to be copied, so a count of 0 shows that the run ended before the copy
    // and not for lack of work.
    Bookmarks(Chrome(L"Default"), "favoris");
    for (const Case& c : cases) {
        p.target = c.target;
        p.selections = c.selections;
        if (c.stop) core::WriteStopFile(p.stopPath);
        const core::Record record = Run();
        EXPECT_FALSE(record["Success"].get<bool>());
        EXPECT_EQ(Message(record), c.message);
        EXPECT_EQ(record["Count"], 0);
        ExpectLogIs(record);
    }
    // None of the four runs may create the PC folder, including those whose target was valid.
    EXPECT_FALSE(core::PathExists(target));
}

TEST_F(BrowserWorker, AFileSystemFailureEndsTheRunWithTheSystemMessage) {
    Bookmarks(Chrome(L"Default"), "favoris");
    Bookmarks(Edge(L"Default"), "favoris edge");
    // The PC folder's "Navigateurs" is a file: nothing can be created below it.
    test::WriteFileAt(target + L"\\Navigateurs", "pas un dossier");
    const core::Record record = Run();
    EXPECT_FALSE(record["Success"].get<bool>());
    // rfind with position 0 tests only the beginning of the text. What follows the colon is the
    // system's own message, which varies with the language of the platform, so it is not compared.
    EXPECT_EQ(Message(record).rfind(L"créer " + target + L"\\Navigateurs\\Chrome : ", 0), 0u)
        << core::WideToUtf8(Message(record));
    // Unlike a missing browser, a failed write ends the whole run: Edge's favourites are not
    // attempted and the message is the error itself, without the usual summary.
    EXPECT_EQ(record["Count"], 0);
    EXPECT_FALSE(core::PathExists(Receipt(L"Chrome")));
    ExpectLogIs(record);
}

} // namespace
