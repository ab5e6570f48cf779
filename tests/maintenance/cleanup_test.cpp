// The temporary files cleanup: its decisions as plain data, the walk over a real folder (old,
// recent, read-only, hidden, system and held files, folders left in place) and the worker's
// record and log. Junctions are made from outside the platform (tests/e2e/test_maintenance_cleanup.py).
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/parameters.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/timestamps.h"
#include "core/tool.h"
#include "core/unique_handle.h"
#include "maintenance/cleanup_worker.h"
#include "scratch.h"

namespace {

using namespace orvane;
using maintenance::FileVerdict;
using orvane::test::ScratchFolder;

// File times count 100-nanosecond ticks, 10,000,000 to the second, so a day is 864,000,000,000
// ticks.
constexpr uint64_t kMinute = 60ull * 10'000'000;
constexpr uint64_t kHour = 60 * kMinute;
constexpr uint64_t kDay = 24 * kHour;

TEST(CleanupDecisions, Locations) {
    using V = std::vector<maintenance::CleanupLocation>;
    // The target under the user's limits, the Windows temporary folder with the worker's rights.
    EXPECT_EQ(maintenance::CleanupLocations(L"C:\\Users\\léa\\AppData\\Local\\Temp", L"C:\\Windows"),
              (V{{L"C:\\Users\\léa\\AppData\\Local\\Temp", true}, {L"C:\\Windows\\Temp", false}}));
    // The same folder is walked once, however its separators and case are written, as the
    // Windows temporary folder.
    for (const wchar_t* same : {L"C:\\Windows\\Temp", L"c:\\windows\\TEMP\\", L"C:\\Windows\\Temp\\\\"})
        EXPECT_EQ(maintenance::CleanupLocations(same, L"C:\\Windows"), (V{{same, false}})) << same;
    // A drive root is not filtered out at this stage; CleanLocation is what refuses to walk it.
    EXPECT_EQ(maintenance::CleanupLocations(L"C:\\", L"C:\\Windows"),
              (V{{L"C:\\", true}, {L"C:\\Windows\\Temp", false}}));
}

TEST(CleanupDecisions, ProfileFolderValues) {
    struct Case {
        const wchar_t* value;
        std::optional<std::wstring> expanded;
    };
    // The Windows folder passed below is D:\Windows\, and the expansions come from it alone: the
    // drive variable gives D:, the two folder variables D:\Windows without its final separator. A
    // refused value gives nullopt, which differs from an empty value, returned as empty.
    const Case cases[] = {
        {L"C:\\Users\\léa", L"C:\\Users\\léa"},
        {L"%SystemDrive%\\Users\\léa", L"D:\\Users\\léa"},
        {L"%systemdrive%\\Users\\%SYSTEMDRIVE%", L"D:\\Users\\D:"},
        {L"%SystemRoot%\\ServiceProfiles\\LocalService", L"D:\\Windows\\ServiceProfiles\\LocalService"},
        {L"%windir%\\system32\\config\\systemprofile", L"D:\\Windows\\system32\\config\\systemprofile"},
        // Anything else would be read from the environment, which the user writes.
        {L"%USERPROFILE%", std::nullopt},
        {L"%HOMEDRIVE%\\Users\\léa", std::nullopt},
        {L"C:\\Users\\100%", std::nullopt},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maintenance::ExpandProfilePath(c.value, L"D:\\Windows\\"), c.expanded)
            << core::WideToUtf8(c.value);
}

TEST(CleanupDecisions, RootsAndDriveRoots) {
    EXPECT_EQ(maintenance::CleanupRoot(L"C:\\Temp\\\\"), L"C:\\Temp\\");
    EXPECT_EQ(maintenance::CleanupRoot(L"C:\\Temp"), L"C:\\Temp\\");
    EXPECT_EQ(maintenance::CleanupRoot(L"C:\\"), L"C:\\");
    for (const wchar_t* root : {L"C:\\", L"c:\\", L"Z:\\\\", L"\\\\serveur\\partage\\"})
        EXPECT_TRUE(maintenance::IsDriveRoot(root)) << root;
    for (const wchar_t* root : {L"C:\\Temp\\", L"\\\\serveur\\partage\\Temp\\", L"C:\\W\\"})
        EXPECT_FALSE(maintenance::IsDriveRoot(root)) << root;
}

// The checks have an order: age first, then reparse points, then the place. A file written exactly
// at the cutoff is still recent; one tick earlier it may be deleted. The comparison with the root
// ignores case, and a sibling such as Temp2 or a path shorter than the root is skipped.
TEST(CleanupDecisions, FileVerdicts) {
    const uint64_t cutoff = 1000 * kDay;
    const std::wstring root = L"C:\\Temp\\";
    struct Case {
        uint64_t written;
        bool reparse;
        const wchar_t* path;
        FileVerdict verdict;
    } const cases[] = {
        {cutoff - 1, false, L"C:\\Temp\\a.tmp", FileVerdict::Delete},
        {cutoff, false, L"C:\\Temp\\a.tmp", FileVerdict::Recent},
        {cutoff + kDay, true, L"D:\\x", FileVerdict::Recent}, // recent comes first
        {cutoff - 1, true, L"C:\\Temp\\lien", FileVerdict::Skip},
        {cutoff - 1, false, L"c:\\TEMP\\sous\\b.tmp", FileVerdict::Delete},
        {cutoff - 1, false, L"C:\\Temp2\\b.tmp", FileVerdict::Skip},
        {cutoff - 1, false, L"C:\\Tem", FileVerdict::Skip},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maintenance::DecideCleanupFile(c.written, cutoff, c.reparse, c.path, root), c.verdict)
            << c.path;
}

TEST(CleanupDecisions, FinalPathInsideTheLocation) {
    const std::wstring root = L"\\\\?\\C:\\Users\\léa\\AppData\\Local\\Temp";
    for (const wchar_t* inside : {L"\\\\?\\C:\\Users\\léa\\AppData\\Local\\Temp\\a.tmp",
                                  L"C:\\users\\LÉA\\AppData\\Local\\Temp\\sous\\b.tmp"})
        EXPECT_TRUE(maintenance::IsInsideFinalRoot(inside, root)) << inside;
    // A folder of the location swapped for a junction leads elsewhere.
    for (const wchar_t* outside : {L"\\\\?\\C:\\Windows\\System32\\drivers\\x.sys",
                                   L"\\\\?\\C:\\Users\\léa\\AppData\\Local\\Temp2\\a.tmp",
                                   L"\\\\?\\C:\\Users\\léa\\AppData\\Local\\Temp", L""})
        EXPECT_FALSE(maintenance::IsInsideFinalRoot(outside, root)) << outside;
    // An empty root contains nothing; as a bare prefix it would match every path.
    EXPECT_FALSE(maintenance::IsInsideFinalRoot(L"C:\\Temp\\a", L""));
}

// One decimal, rounded to the nearest, with a final ".0" dropped. A megabyte is 1,048,576 bytes,
// so 0.05 is 52428.8 bytes: 52428 gives 0 and 52429 gives 0.1. In the same way 1.05 falls at
// 1101004.8, between 1101004 and 1101005.
TEST(CleanupDecisions, MegabytesAndMessage) {
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {0, L"0"},
        {1572864, L"1.5"},
        {3 * 1048576, L"3"},
        {13107200, L"12.5"},
        {52428, L"0"},
        {52429, L"0.1"},
        {1048575, L"1"},
        {1101004, L"1"},
        {1101005, L"1.1"},
        {10485760000ull, L"10000"},
        {4030726144ull + 943718, L"3844.9"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(maintenance::MegabytesText(bytes), text) << bytes;
    EXPECT_EQ(maintenance::CleanupMessage(12, 1572864, 3),
              L"12 fichiers temporaires de plus de 7 jours supprimés. Espace récupéré : 1.5 Mo. "
              L"Fichiers ignorés : 3.");
}

// ---- the walk over real files ---------------------------------------------------------------------

void WriteFileAged(const std::wstring& path, size_t size, uint64_t writtenTicks, DWORD attributes = 0) {
    // The content is written before the date is set, since writing would stamp the file with the
    // current time.
    core::WriteWholeFile(path, std::string(size, 'x'));
    {
        const core::UniqueHandle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // An ASSERT here leaves this helper only; the calling test records the failure and goes
        // on.
        ASSERT_TRUE(file);
        const FILETIME time = core::ToFileTime(writtenTicks);
        // The two null arguments leave the creation and access times alone; only the last write
        // time is moved into the past.
        ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time));
    }
    // Attributes come last, because a file already marked read-only could not be opened to write
    // its content.
    if (attributes) {
        ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes));
    }
}

TEST(CleanupWalk, DeletesOnlyOldFilesAndLeavesFolders) {
    ScratchFolder folder(L"cleanup-walk");
    const uint64_t now = core::Now().utcTicks;
    const uint64_t cutoff = now - maintenance::kCleanupAgeTicks;
    // One file is a minute past the seven days, the other an hour short of them, so the test does
    // not depend on how long it takes to run.
    const uint64_t old = now - 7 * kDay - kMinute, recent = now - 6 * kDay - 23 * kHour;
    // One folder is empty from the start and the other becomes empty during the walk; both must
    // remain.
    core::CreateDirectories(folder / L"sous\\vide");
    core::CreateDirectories(folder / L"sous\\profond");
    WriteFileAged(folder / L"ancien.tmp", 1000, old);
    WriteFileAged(folder / L"récent.tmp", 2000, recent);
    WriteFileAged(folder / L"lecture seule.tmp", 300, old, FILE_ATTRIBUTE_READONLY);
    WriteFileAged(folder / L"caché.tmp", 40, old, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    WriteFileAged(folder / L"sous\\profond\\ancien 2.tmp", 5, old);
    WriteFileAged(folder / L"tenu.tmp", 7, old);
    // Held by another program that does not let it be deleted.
    const core::UniqueHandle held(::CreateFileW((folder / L"tenu.tmp").c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
    // The handle shares reading and writing but not deletion, so an attempt to open the file for
    // deletion fails while it is held.
    ASSERT_TRUE(held);

    maintenance::CleanupTally tally;
    EXPECT_TRUE(maintenance::CleanLocation(folder.path() + L"\\", cutoff, tally));
    EXPECT_EQ(tally.count, 4);
    // 1000 + 300 + 40 + 5 = 1345 bytes. The held file adds nothing to the bytes and one to the
    // skipped files; the recent file appears in neither count.
    EXPECT_EQ(tally.bytes, 1345u);
    EXPECT_EQ(tally.skipped, 1);
    for (const wchar_t* gone :
         {L"ancien.tmp", L"lecture seule.tmp", L"caché.tmp", L"sous\\profond\\ancien 2.tmp"})
        EXPECT_FALSE(core::PathExists(folder / gone)) << gone;
    EXPECT_TRUE(core::IsRegularFile(folder / L"récent.tmp"));
    EXPECT_TRUE(core::IsRegularFile(folder / L"tenu.tmp"));
    EXPECT_EQ(::GetFileAttributesW((folder / L"tenu.tmp").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(core::IsDirectory(folder / L"sous\\vide"));
    EXPECT_TRUE(core::IsDirectory(folder / L"sous\\profond"));
}

// Deleting a read-only file may need its attribute cleared first. When the deletion then fails,
// the file must be left as it was found, with the attribute still set.
TEST(CleanupWalk, AHeldReadOnlyFileKeepsItsAttribute) {
    ScratchFolder folder(L"cleanup-held-ro");
    const uint64_t now = core::Now().utcTicks;
    WriteFileAged(folder / L"tenu.tmp", 3, now - 8 * kDay, FILE_ATTRIBUTE_READONLY);
    const core::UniqueHandle held(::CreateFileW((folder / L"tenu.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    maintenance::CleanupTally tally;
    // The location is given here without the final separator that the test above adds; both forms
    // are accepted.
    maintenance::CleanLocation(folder.path(), now - maintenance::kCleanupAgeTicks, tally);
    EXPECT_EQ(tally.skipped, 1);
    EXPECT_NE(::GetFileAttributesW((folder / L"tenu.tmp").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    ::SetFileAttributesW((folder / L"tenu.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CleanupWalk, PassesOverMissingRelativeAndDriveRootLocations) {
    // The same tally serves both halves of the test. A location that is passed over returns false
    // and adds nothing, not even a skipped file.
    maintenance::CleanupTally tally;
    const uint64_t cutoff = core::Now().utcTicks - maintenance::kCleanupAgeTicks;
    // The first is absolute but is the root of a drive, the next two are relative, and the last is
    // absolute but does not exist.
    for (const wchar_t* location : {L"C:\\", L"C:", L"Temp", L"C:\\dossier-orvane-absent"})
        EXPECT_FALSE(maintenance::CleanLocation(location, cutoff, tally)) << location;
    EXPECT_EQ(tally.count + tally.skipped, 0);

    // A relative location names whatever folder the worker happens to be in (an elevated
    // process usually starts in the system folder): never walked, even when it exists there.
    ScratchFolder folder(L"cleanup-relative");
    // Eight days is past the limit, so these files would be deleted if a relative location were
    // walked by mistake.
    const uint64_t old = core::Now().utcTicks - 8 * kDay;
    core::CreateDirectories(folder / L"Temp");
    WriteFileAged(folder / L"ancien.tmp", 1, old);
    WriteFileAged(folder / L"Temp\\ancien.tmp", 1, old);
    std::wstring previous(MAX_PATH, L'\0');
    // With a large enough buffer the call returns the length without the final NUL, which cuts the
    // string to the path itself.
    previous.resize(::GetCurrentDirectoryW(MAX_PATH, previous.data()));
    // The current folder belongs to the whole process, and Windows does not remove a folder in use
    // as one, so the previous folder is put back after the loop. The checks in between are
    // EXPECTs, which do not return early and skip that step.
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.path().c_str()));
    for (const wchar_t* location : {L"C:", L"Temp", L"C:Temp", L".\\Temp", L"."})
        EXPECT_FALSE(maintenance::CleanLocation(location, cutoff, tally)) << location;
    ::SetCurrentDirectoryW(previous.c_str());
    EXPECT_EQ(tally.count + tally.skipped, 0);
    EXPECT_TRUE(core::IsRegularFile(folder / L"ancien.tmp"));
    EXPECT_TRUE(core::IsRegularFile(folder / L"Temp\\ancien.tmp"));
}

// ---- the worker -----------------------------------------------------------------------------------

struct WorkerRun {
    int code;
    core::Record record;
};

// Runs the cleanup worker inside a scratch folder. System() wires the worker to these members
// through lambdas that capture the fixture, so a test sets admin, profile or refused first and
// calls Run afterwards. The clock is frozen, so files dated from "now" have an exact age for the
// worker.
class CleanupWorker : public ::testing::Test {
protected:
    // Has to be declared before profile, which is initialised from its path: members are built in
    // the order of their declaration. With that default, a target anywhere in the scratch folder
    // is inside the user's profile.
    ScratchFolder folder{L"cleanup-worker"};
    core::Instant now = core::Now();
    bool admin = true;
    // The user's profile folder as the system lists it, and the names of files the user may not
    // delete.
    std::wstring profile = folder.path();
    // Bare file names without their folder, so a refusal applies to a name wherever the check is
    // asked about it.
    std::set<std::wstring> refused;

    // The initialisers are matched by position: the rights, the Windows folder, the clock, the
    // profile folder, then the check that the user may delete a file. The first and third keep
    // their order only by this list, so a new member of the struct means a change here.
    maintenance::CleanupSystem System() {
        return {[this] { return admin; }, [this] { return folder / L"Windows"; }, [this] { return now; },
                [this] { return profile; },
                [this](HANDLE, const std::wstring& path) {
                    // The name starts after the last backslash. Without one, npos + 1 wraps to 0
                    // and the whole path is compared.
                    return !refused.contains(path.substr(path.find_last_of(L'\\') + 1));
                }};
    }
    // Gives back the exit code along with the record read from the result file, so a test can
    // check that the two agree. The record is read only once the worker has returned.
    WorkerRun Run(const std::wstring& target, const std::wstring& logPath) {
        core::WorkerRequest parameters;
        parameters.action = core::Mode::Cleanup;
        parameters.target = target;
        parameters.logPath = logPath;
        parameters.resultPath = folder / L"Orvane_Result.json";
        const int code = maintenance::RunCleanupWorker(parameters, System());
        return {code, core::ReadRecord(parameters.resultPath)};
    }
};

TEST_F(CleanupWorker, CleansBothLocationsAndWritesTheLog) {
    core::CreateDirectories(folder / L"Windows\\Temp");
    core::CreateDirectories(folder / L"User");
    // 1,048,576 + 524,288 = 1,572,864 bytes, which is the 1.5 Mo of the message.
    WriteFileAged(folder / L"User\\a.tmp", 1048576, now.utcTicks - 8 * kDay);
    WriteFileAged(folder / L"Windows\\Temp\\b.tmp", 524288, now.utcTicks - 30 * kDay);
    const std::wstring log = folder / L"Orvane_Cleanup.log";
    core::WriteWholeFile(log, "earlier content that goes");
    const WorkerRun run = Run(folder / L"User", log);
    EXPECT_EQ(run.code, 0);
    const std::string message =
        "2 fichiers temporaires de plus de 7 jours supprimés. Espace récupéré : 1.5 Mo. "
        "Fichiers ignorés : 0.";
    EXPECT_EQ(run.record, (core::Record{{"Action", "Cleanup"},
                                        {"Log", core::WideToUtf8(log)},
                                        {"Count", 2},
                                        {"Skipped", 0},
                                        {"Bytes", 1572864},
                                        {"Success", true},
                                        {"Message", message}}));
    // The earlier content is gone because the whole file is compared. The locations are listed in
    // the order they are given to the walk, the user's folder first.
    EXPECT_EQ(core::ReadWholeFile(log), "\xEF\xBB\xBFORVANE - Nettoyage prudent\r\n" +
                                            core::WideToUtf8(core::ReadableLocal(now)) + "\r\n" + message +
                                            "\r\nEmplacements : " + core::WideToUtf8(folder / L"User") +
                                            ", " + core::WideToUtf8(folder / L"Windows\\Temp") + "\r\n");
}

TEST_F(CleanupWorker, TheWindowsTempFolderAsTargetIsCleanedOnce) {
    core::CreateDirectories(folder / L"Windows\\Temp");
    WriteFileAged(folder / L"Windows\\Temp\\tenu.tmp", 1, now.utcTicks - 8 * kDay);
    const core::UniqueHandle held(::CreateFileW((folder / L"Windows\\Temp\\tenu.tmp").c_str(), GENERIC_READ,
                                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    const WorkerRun run = Run(folder / L"Windows\\Temp", folder / L"c.log");
    EXPECT_EQ(run.record["Skipped"], 1); // not counted twice
    EXPECT_EQ(run.record["Message"],
              "0 fichiers temporaires de plus de 7 jours supprimés. Espace récupéré : 0 Mo. "
              "Fichiers ignorés : 1.");
    // The line end straight after the folder shows that it is listed once, with no second location
    // behind a comma.
    EXPECT_NE(core::ReadWholeFile(folder / L"c.log")
                  .find("Emplacements : " + core::WideToUtf8(folder / L"Windows\\Temp") + "\r\n"),
              std::string::npos);
}

TEST_F(CleanupWorker, Refusals) {
    admin = false;
    // The rights are checked before anything else is done: the target is a valid string here, and
    // the message speaks only of the rights.
    WorkerRun run = Run(folder / L"User", folder / L"refus.log");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.record["Success"], false);
    EXPECT_EQ(run.record["Message"], "Droits administrateur requis.");
    admin = true;
    // A target made of spaces counts as not given, like an empty one.
    for (const wchar_t* blank : {L"", L"  "}) {
        run = Run(blank, folder / L"refus.log");
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.record["Message"], "Dossier temporaire utilisateur non transmis.");
        // The counts are in the record even when the worker stops before any walk.
        EXPECT_EQ(run.record["Count"], 0);
    }
    EXPECT_FALSE(core::PathExists(folder / L"refus.log")) << "no log on failure";
}

TEST_F(CleanupWorker, ALogThatCannotBeWrittenLeavesSuccessWithItsError) {
    // The folder "absent" does not exist, so the log cannot be created. The log holds the result
    // of the cleanup and is therefore written after it; its failure changes the message, which
    // names the path, but not the success or the exit code. The target does not exist either, and
    // is passed over.
    const WorkerRun run = Run(folder / L"User", folder / L"absent\\c.log");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.record["Success"], true);
    EXPECT_NE(run.record["Message"].get<std::string>().find("absent"), std::string::npos)
        << run.record["Message"];
}

// The target comes from the user's side: only a folder inside the user's profile, by its final
// path, is cleaned, and there only what the user may delete; {Windows}\Temp is cleaned in every
// case with the worker's rights.
TEST_F(CleanupWorker, TheTargetIsCleanedOnlyInsideTheProfileAndUnderTheUsersRights) {
    struct Case {
        const char* name;
        const wchar_t* target; // below the scratch folder
        const wchar_t* holds;  // where the target's files really are
        bool profileListed;
        std::vector<const wchar_t*> kept; // of the target's two old files
        // The count includes the one file in Windows\Temp. In the first case that makes 2 with
        // ancien.tmp, and the protected file is skipped. In the others the target is not walked at
        // all, so the count is 1 and its files are not even counted as skipped.
        int64_t count, skipped;
    };
    const Case cases[] = {
        {"the profile's temporary folder",
         L"Profil\\AppData\\Local\\Temp",
         L"Profil\\AppData\\Local\\Temp",
         true,
         {L"protégé.tmp"},
         2,
         1},
        {"the program files folder, outside the profile",
         L"Programmes",
         L"Programmes",
         true,
         {L"ancien.tmp", L"protégé.tmp"},
         1,
         0},
        {"inside the profile by its name, outside by its final path",
         L"Profil\\Lien",
         L"Ailleurs",
         true,
         {L"ancien.tmp", L"protégé.tmp"},
         1,
         0},
        {"no profile listed for the user",
         L"Profil\\AppData\\Local\\Temp",
         L"Profil\\AppData\\Local\\Temp",
         false,
         {L"ancien.tmp", L"protégé.tmp"},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty tree, since the one before has deleted files and may have
        // left a link.
        core::RemoveTree(folder.path());
        for (const wchar_t* made :
             {L"Profil\\AppData\\Local\\Temp", L"Programmes", L"Ailleurs", L"Windows\\Temp"})
            core::CreateDirectories(folder / made);
        // The two paths differ only in the case of the link, which has to exist before the worker
        // resolves the target's final path.
        if (std::wstring(c.target) != c.holds) {
            // Stands in for a junction: Wine lists a Unix link as a reparse point and reports
            // the place it leads to as its final path.
            ASSERT_TRUE(test::MakeUnixFolderLink(folder / c.holds, folder / c.target));
        }
        const uint64_t old = now.utcTicks - 8 * kDay;
        // Files are created, and checked below, through the folder that really holds them, so the
        // result does not depend on the link.
        for (const wchar_t* name : {L"ancien.tmp", L"protégé.tmp"})
            WriteFileAged(folder / (std::wstring(c.holds) + L"\\" + name), 10, old);
        // Bears the refused name on purpose: its deletion shows that the user's limits are not
        // applied to the Windows folder.
        WriteFileAged(folder / L"Windows\\Temp\\protégé.tmp", 20, old);
        // An empty string is how the seam says that no profile is listed for the user.
        profile = c.profileListed ? folder / L"Profil" : L"";
        refused = {L"protégé.tmp"};

        const WorkerRun run = Run(folder / c.target, L"");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.record["Count"], c.count);
        EXPECT_EQ(run.record["Skipped"], c.skipped);
        EXPECT_FALSE(core::PathExists(folder / L"Windows\\Temp\\protégé.tmp"))
            << "cleaned with the worker's rights";
        for (const wchar_t* name : {L"ancien.tmp", L"protégé.tmp"}) {
            // Converted to a string for the comparison, because == on two wchar_t pointers would
            // compare addresses.
            const bool kept = std::find_if(c.kept.begin(), c.kept.end(), [&](const wchar_t* k) {
                                  return std::wstring(k) == name;
                              }) != c.kept.end();
            EXPECT_EQ(core::IsRegularFile(folder / (std::wstring(c.holds) + L"\\" + name)), kept)
                << core::WideToUtf8(name);
        }
    }
}

// The profile the system lists for the user the tests run as, and the access check under the
// user's own token against a real file.
TEST(CleanupUser, TheProfileFolderComesFromTheSystemsList) {
    const std::wstring sid = maintenance::ProcessUserSid();
    EXPECT_TRUE(sid.starts_with(L"S-1-")) << core::WideToUtf8(sid);
    // Two sources are compared, the list looked up by SID and the known folder of the current
    // user; letter case may differ between them.
    const std::wstring listed = maintenance::ProfileFolderOf(sid, core::WindowsFolder());
    EXPECT_TRUE(core::EqualsIgnoringCase(listed, core::KnownFolderPath(FOLDERID_Profile)))
        << core::WideToUtf8(listed);
    // An unknown SID gives an empty folder and no error, and the worker then leaves the target
    // alone, as the last case above shows.
    EXPECT_EQ(maintenance::ProfileFolderOf(L"S-1-5-21-1-2-3-999999", core::WindowsFolder()), L"");
}

// The access check under the user's own token, on a real file of the user's (Wine does not
// keep a refusing access list on its files: a refusal is shown through the worker's seam above).
TEST(CleanupUser, TheUserMayDeleteAFileOfHisOwn) {
    ScratchFolder folder(L"cleanup-access");
    const std::wstring path = folder / L"à moi.tmp";
    core::WriteWholeFile(path, "x");
    // READ_CONTROL allows the file's access list to be read through this handle, and the reparse
    // flag opens a link itself and not what it points to. All three kinds of sharing are granted,
    // so the handle does not stand in the way of another opening of the file.
    const core::UniqueHandle file(::CreateFileW(path.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                                nullptr));
    ASSERT_TRUE(file);
    EXPECT_TRUE(maintenance::UserMayDelete(file.get(), path));
}

} // namespace
