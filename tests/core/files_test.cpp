/*
 * Tests the file helpers: path text, reading, writing, replacing and deleting files, waiting for a
 * file another program holds, and listing or walking folders. The tests that touch the disk build
 * their own tree in the temporary folder, often past 260 characters, the usual Windows limit that
 * the extended form of a path lifts. Where a real system call could not be made to fail on demand,
 * a small callable plays its part and counts its calls. These callables are passed with std::ref,
 * so the count read afterwards is that of the test's own object and not of a copy.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <climits>
#include <functional>
#include <set>
#include <thread>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"
#include "scratch.h"

namespace {

using namespace orvane::core;

// Only makes a path: the caller creates the folder and removes it. The process id keeps two runs
// at the same time apart, but the same name used twice in one run gives the same folder.
std::wstring ScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    return JoinPath(temp,
                    std::wstring(L"orvane-test-") + name + L"-" + std::to_wstring(::GetCurrentProcessId()));
}

TEST(Paths, JoinAndExtendedForms) {
    EXPECT_EQ(JoinPath(L"C:\\a", L"b"), L"C:\\a\\b");
    EXPECT_EQ(JoinPath(L"C:\\a\\", L"b"), L"C:\\a\\b");
    EXPECT_EQ(ExtendedLengthPath(L"C:\\a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
    EXPECT_EQ(ExtendedLengthPath(L"\\\\?\\C:\\a"), L"\\\\?\\C:\\a");
    EXPECT_EQ(ExtendedLengthPath(L"relative\\x"), L"relative\\x");
}

TEST(Paths, RootOfAbsolutePaths) {
    // The root ends with a separator even when the path is a bare share without one, and the drive
    // letter keeps its case.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"E:\\Sauvegarde Tools Orvane\\HP 1", L"E:\\"},
        {L"f:\\", L"f:\\"},
        {L"\\\\serveur\\partage\\dossier", L"\\\\serveur\\partage\\"},
        {L"\\\\serveur\\partage", L"\\\\serveur\\partage\\"},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(PathRoot(path), root) << path;
}

TEST(Files, CreateWriteReadAndRemoveDeepTree) {
    const std::wstring root = ScratchFolder(L"tree");
    std::wstring deep = root;
    // Goes past 260 characters, so every step on this folder depends on the extended form. Accents
    // and spaces are in the names as well.
    while (deep.size() < 320)
        deep = JoinPath(deep, L"dossier très long");
    CreateDirectories(deep);
    ASSERT_TRUE(PathExists(deep));

    const std::wstring file = JoinPath(deep, L"données.txt");
    WriteWholeFile(file, "contenu");
    EXPECT_EQ(ReadWholeFile(file), "contenu");
    // A second write must replace the content, not add to it.
    WriteWholeFile(file, "remplacé");
    EXPECT_EQ(ReadWholeFile(file), "remplacé");

    // Windows refuses to delete a read-only file until the attribute is removed, so RemoveTree has
    // to deal with it to empty the folder.
    const std::wstring readOnly = JoinPath(root, L"lecture-seule.txt");
    WriteWholeFile(readOnly, "x");
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_TRUE(RemoveTree(root));
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(RemoveTree(root)) << "removing what is already gone succeeds";
}

TEST(Files, FailuresCarryTheOperationAndThePath) {
    // The scratch folder is never created here, so the file and its parent are both missing.
    const std::wstring missing = JoinPath(ScratchFolder(L"missing"), L"absent.txt");
    try {
        ReadWholeFile(missing);
        FAIL() << "reading a missing file must throw";
    } catch (const Error& error) {
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix. What follows is not compared.
        EXPECT_EQ(error.message().rfind(L"lire " + missing + L" : ", 0), 0u) << error.what();
    }
    // A folder cannot be created below a file.
    const std::wstring root = ScratchFolder(L"blocked");
    CreateDirectories(root);
    // A plain file used as a parent folder, then as the folder itself. The second case matters
    // because "already exists" is a success for a folder but must be an error for a file.
    const std::wstring file = JoinPath(root, L"fichier");
    WriteWholeFile(file, "");
    EXPECT_THROW(CreateDirectories(JoinPath(file, L"sous-dossier")), Error);
    // Nor where a file already stands.
    EXPECT_THROW(CreateDirectories(file), Error);
    RemoveTree(root);
}

TEST(Files, DeleteIfPresentRemovesReadOnlyAndLongPathFilesAndLeavesTheRest) {
    const std::wstring root = ScratchFolder(L"delete");
    std::wstring deep = root;
    // Again past 260 characters, so the deletion has to handle the long path and the read-only
    // attribute together.
    while (deep.size() < 300)
        deep = JoinPath(deep, L"dossier assez long");
    CreateDirectories(deep);
    const std::wstring readOnly = JoinPath(deep, L"lecture-seule.json");
    WriteWholeFile(readOnly, "{}");
    // The raw call needs the extended form here, as the path is too long without it.
    ASSERT_TRUE(::SetFileAttributesW(ExtendedLengthPath(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));

    DeleteIfPresent(readOnly);
    EXPECT_FALSE(PathExists(readOnly));
    DeleteIfPresent(readOnly); // already gone
    // An empty path is accepted and does nothing.
    DeleteIfPresent(L"");
    DeleteIfPresent(deep);
    EXPECT_TRUE(IsDirectory(deep)) << "a folder is not a file to delete";
    RemoveTree(root);
}

// An attempt that fails with `error` a number of times, then succeeds.
struct FlakyCall {
    DWORD error;
    int failures;
    int calls = 0;
    bool operator()() {
        // With failures at 3, calls 1 to 3 fail and call 4 succeeds. A failing call leaves its
        // code in the thread's last error, as a Windows function would, and that is where the
        // retry finds it.
        if (++calls > failures) return true;
        ::SetLastError(error);
        return false;
    }
};

TEST(Files, RetryWhileSharedWaitsOutOnlyTheErrorsItWasGiven) {
    // The waits are 0 ms so that the table runs at once; only the number of calls and the final
    // code are of interest.
    constexpr ShareRetry kQuick{.attempts = 4, .firstWaitMs = 0, .longestWaitMs = 0};
    // The replacing variant waits on access denied and not on a lock violation, the reverse of the
    // settings above. A sharing violation is not switched here.
    constexpr ShareRetry kQuickReplace{
        .attempts = 4, .firstWaitMs = 0, .longestWaitMs = 0, .lockViolation = false, .accessDenied = true};
    struct Case {
        const char* name;
        ShareRetry retry;
        DWORD error;
        int failures;
        // For an error that is waited out, this is the failures plus one, limited by the 4
        // attempts: 3 failures give 4 calls, and 9 failures also give 4. An error that is not
        // waited out ends after the first call.
        int expectedCalls;
        // The error of the last call when the retry gives up, or ERROR_SUCCESS once a call has
        // succeeded.
        DWORD expectedResult;
    };
    const Case cases[] = {
        {"first call succeeds", kQuick, ERROR_SHARING_VIOLATION, 0, 1, ERROR_SUCCESS},
        {"sharing violation waited out", kQuick, ERROR_SHARING_VIOLATION, 3, 4, ERROR_SUCCESS},
        {"sharing violation outlasts the attempts", kQuick, ERROR_SHARING_VIOLATION, 9, 4,
         ERROR_SHARING_VIOLATION},
        {"lock violation waited out", kQuick, ERROR_LOCK_VIOLATION, 2, 3, ERROR_SUCCESS},
        {"lock violation not waited out when replacing", kQuickReplace, ERROR_LOCK_VIOLATION, 2, 1,
         ERROR_LOCK_VIOLATION},
        {"access denied waited out when replacing", kQuickReplace, ERROR_ACCESS_DENIED, 2, 3, ERROR_SUCCESS},
        {"access denied final for a copy", kQuick, ERROR_ACCESS_DENIED, 2, 1, ERROR_ACCESS_DENIED},
        {"missing file final", kQuickReplace, ERROR_FILE_NOT_FOUND, 2, 1, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        FlakyCall call{c.error, c.failures};
        EXPECT_EQ(RetryWhileShared(std::ref(call), c.retry), c.expectedResult) << c.name;
        EXPECT_EQ(call.calls, c.expectedCalls) << c.name;
    }
    // This call practically never succeeds, and 100000 attempts with waits of 1 ms would take well
    // over a minute. The limit of 50 ms is what has to end it, with the last error still returned.
    FlakyCall endless{ERROR_SHARING_VIOLATION, INT_MAX};
    EXPECT_EQ(RetryWhileShared(std::ref(endless),
                               {.attempts = 100000, .firstWaitMs = 1, .longestWaitMs = 1, .givingUpMs = 50}),
              ERROR_SHARING_VIOLATION);
    EXPECT_LT(endless.calls, 100000) << "gives up once its time has passed, before its attempts are spent";
    // Checks the ready-made settings themselves, since the cases above use their own. A
    // replacement waits for sharing violations but not locks; a brief hold waits for locks but not
    // for access denied.
    EXPECT_TRUE(WaitsOut(ERROR_SHARING_VIOLATION, kReplaceHold));
    EXPECT_FALSE(WaitsOut(ERROR_LOCK_VIOLATION, kReplaceHold));
    EXPECT_TRUE(WaitsOut(ERROR_LOCK_VIOLATION, kBriefHold));
    EXPECT_FALSE(WaitsOut(ERROR_ACCESS_DENIED, kBriefHold));
}

TEST(Files, ReplacementWaitsForAReaderToLetGo) {
    const std::wstring root = ScratchFolder(L"replace");
    CreateDirectories(root);
    const std::wstring target = JoinPath(root, L"Orvane_Progress.json");
    WriteWholeFile(target, "ancien");
    // A reader without delete sharing blocks the move until it closes the file.
    UniqueHandle reader(::CreateFileW(ExtendedLengthPath(target).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    // Without an open reader nothing would block the replacement, and the test would pass without
    // testing the wait.
    ASSERT_TRUE(reader);
    // The reader lets go from another thread because the replacement below blocks this one while
    // it retries. 150 ms leaves time for the first attempt to meet the open file.
    std::thread release([&reader] {
        ::Sleep(150);
        reader.reset();
    });
    ReplaceThroughSideFile(target, target + L".writing", "nouveau");
    // The thread uses the local reader by reference, so it must have ended before the test
    // returns.
    release.join();
    EXPECT_EQ(ReadWholeFile(target), "nouveau");
    EXPECT_FALSE(PathExists(target + L".writing"));
    RemoveTree(root);
}

// A folder found under the side name or the final name of a replacement is an error, and it
// stays with everything in it.
TEST(Files, AReplacementNeverDeletesAFolderFoundUnderItsNames) {
    // The folder stands first under the side name, where the new content is written, then under
    // the final name, where it is moved.
    for (const wchar_t* planted : {L"Orvane_Result.json.writing", L"Orvane_Result.json"}) {
        const std::wstring root = ScratchFolder(L"replace-folder");
        // The planted folder holds a subfolder with a file, so a recursive deletion would be seen
        // by the loss of that file.
        CreateDirectories(JoinPath(root, std::wstring(planted) + L"\\sous"));
        WriteWholeFile(JoinPath(root, std::wstring(planted) + L"\\sous\\garde.txt"), "garde");
        const std::wstring target = JoinPath(root, L"Orvane_Result.json");
        EXPECT_THROW(ReplaceThroughSideFile(target, target + L".writing", "nouveau"), Error)
            << WideToUtf8(planted);
        EXPECT_EQ(ReadWholeFile(JoinPath(root, std::wstring(planted) + L"\\sous\\garde.txt")), "garde");
        // Both passes use the same scratch path, so the tree of the first must be gone before the
        // second builds its own.
        RemoveTree(root);
    }
}

TEST(Files, KnownFolderPathGivesTheFolderOrAFrenchError) {
    // The flag tells Windows to return the path without checking that the folder exists, so the
    // next line checks it.
    const std::wstring localAppData = KnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY);
    EXPECT_TRUE(IsDirectory(localAppData)) << localAppData;
    const KNOWNFOLDERID unknown = {
        0x3a1d0c55, 0x6b2e, 0x4f1a, {0x9c, 0x11, 0x5e, 0x21, 0x7d, 0x40, 0x0b, 0x93}};
    try {
        KnownFolderPath(unknown);
        FAIL() << "an unknown folder must throw";
    } catch (const Error& error) {
        // Only the French opening is fixed; the text after it is left out of the comparison.
        EXPECT_EQ(error.message().rfind(L"Dossier système introuvable : ", 0), 0u) << error.what();
    }
}

TEST(Paths, SeparatorsAndComponents) {
    for (const wchar_t c : {L'\\', L'/'})
        EXPECT_TRUE(IsPathSeparator(c)) << static_cast<int>(c);
    // U+2215 looks like a slash but is an ordinary character in a file name. The colon is not a
    // separator either, although it ends a drive.
    for (const wchar_t c : {L':', L'a', L'.', L' ', L'\0', L'\u2215'})
        EXPECT_FALSE(IsPathSeparator(c)) << static_cast<int>(c);

    struct Case {
        const wchar_t* path;
        const wchar_t* last;
        const wchar_t* parent;
    };
    // The path is cut at its last separator, of either kind, which belongs to neither part. A path
    // that ends with one has an empty last component, and a path without any has an empty parent.
    // The cut is purely textual: the parent of \\?\C:\long is \\?\C:, with no backslash put back.
    const Case cases[] = {
        {L"C:\\Sauvegarde\\PC de l'été", L"PC de l'été", L"C:\\Sauvegarde"},
        {L"E:/Orvane/archive.zip", L"archive.zip", L"E:/Orvane"},
        {L"E:\\Orvane/mixte\\fin", L"fin", L"E:\\Orvane/mixte"},
        {L"dossier\\", L"", L"dossier"},
        {L"sans-séparateur", L"sans-séparateur", L""},
        {L"\\\\?\\C:\\long", L"long", L"\\\\?\\C:"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
    }
}

// A fill that behaves like one kind of system call, counting its calls.
struct FakeFill {
    // The text the call would deliver; its length decides how large the buffer must become.
    std::wstring text;
    bool truncates = false; // fills what fits and returns the buffer's size (GetModuleFileNameW)
    DWORD failure = 0;      // when set: fails with this error
    int calls = 0;

    DWORD operator()(wchar_t* buffer, DWORD size) {
        ++calls;
        if (failure) {
            ::SetLastError(failure);
            return 0;
        }
        // Strictly smaller, because the terminating null needs a place: 5 letters fit in a buffer
        // of 6 but not of 5. The length returned leaves the null out.
        if (text.size() < size) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = L'\0';
            return static_cast<DWORD>(text.size());
        }
        if (!truncates) return static_cast<DWORD>(text.size() + 1); // the size needed, null included
        // Fills the buffer to the end and returns its full size. No error code is set, so the
        // caller has to recognise the cut from the returned size alone.
        std::copy_n(text.begin(), size - 1, buffer);
        buffer[size - 1] = L'\0';
        return size;
    }
};

TEST(GrowingBuffer, GrowsUntilTheTextFitsWhicheverWayTheCallSaysItDidNot) {
    const std::wstring longText(1000, L'é');
    for (const bool truncates : {false, true}) {
        // A short text, one of exactly MAX_PATH letters, which needs one place more for its null,
        // and one far longer. Each is tried with both ways of reporting a buffer that is too
        // small.
        for (const std::wstring& text : {std::wstring(L"court"), std::wstring(MAX_PATH, L'x'), longText}) {
            FakeFill fill{text, truncates};
            EXPECT_EQ(GrowingBuffer(std::ref(fill)), text) << text.size() << (truncates ? " truncating" : "");
            // Bounds the growth: a buffer enlarged by a few characters at a time would need far
            // more calls for 1000 letters.
            EXPECT_LE(fill.calls, 4);
        }
    }
    FakeFill small{L"abc"};
    EXPECT_EQ(GrowingBuffer(std::ref(small), 1), L"abc"); // a first size too small for anything

    // The last error is set to 0 before the call, so the code read afterwards can only come from
    // this failure.
    FakeFill failing{L"", false, ERROR_ENVVAR_NOT_FOUND};
    ::SetLastError(0);
    // An empty text is also what an empty value gives, so the last error must survive the return
    // for a caller to tell the two apart.
    EXPECT_EQ(GrowingBuffer(std::ref(failing)), L"");
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND)); // the reason stays readable
}

// ---- listing and walking ------------------------------------------------------------------------

// A tree of folders and files below a scratch folder, one of them past 260 characters.
class Walk : public testing::Test {
protected:
    // Runs before each test on a fresh fixture, so every test gets a new tree. Of the files, only
    // racine.txt has content, five bytes that a listing test checks. The folder "passer" exists to
    // be skipped.
    void SetUp() override {
        CreateDirectories(scratch_ / L"garder\\plus bas");
        CreateDirectories(scratch_ / L"passer");
        WriteWholeFile(scratch_ / L"racine.txt", "12345");
        WriteWholeFile(scratch_ / L"garder\\pilote.inf", "");
        WriteWholeFile(scratch_ / L"garder\\plus bas\\été.txt", "");
        WriteWholeFile(scratch_ / L"passer\\caché.txt", "");
        // Kept relative to the scratch folder, so that it can serve both to build paths and as an
        // expected result. It exceeds 300 characters even before the scratch path is added.
        deep_ = L"garder";
        while (deep_.size() < 300)
            deep_ += L"\\niveau assez long pour dépasser";
        CreateDirectories(scratch_ / deep_);
        WriteWholeFile(scratch_ / (deep_ + L"\\fond.txt"), "");
    }

    // What a walk of the scratch folder visits, relative to it; folders end with '\'.
    std::set<std::wstring> Visited(const std::function<WalkStep(const std::wstring& relative)>& step,
                                   const WalkOptions& options = {}) {
        std::set<std::wstring> seen;
        WalkTree(
            scratch_.path(),
            [&](const std::wstring& folder, const FolderEntry& entry) {
                // The entries for the folder itself and its parent must be filtered out; a walk
                // that entered them would go round in circles.
                EXPECT_NE(entry.name, L".");
                EXPECT_NE(entry.name, L"..");
                // Drops the scratch path and the separator after it, hence the + 1.
                std::wstring relative = JoinPath(folder, entry.name).substr(scratch_.path().size() + 1);
                if (entry.IsFolder()) relative += L'\\';
                // Recorded before the step is asked, so an entry that answers Skip or Stop is
                // still in the result.
                seen.insert(relative);
                return step(relative);
            },
            options);
        return seen;
    }

    orvane::test::ScratchFolder scratch_{L"walk"};
    std::wstring deep_;
};

TEST_F(Walk, ForEachEntryGivesWhatTheListingKnowsWithoutTheDots) {
    std::set<std::wstring> names;
    // The visit returns true to go on. Names are collected in a set because the order of a listing
    // depends on the file system.
    const DWORD error = ForEachEntry(scratch_.path(), [&](const FolderEntry& entry) {
        names.insert(std::wstring(entry.name) + (entry.IsFolder() ? L"\\" : L""));
        if (entry.name == L"racine.txt") {
            // The five bytes written by SetUp. An ordinary file has no reparse tag, so that field
            // must be 0.
            EXPECT_EQ(entry.size, 5u);
            EXPECT_FALSE(entry.IsReparsePoint());
            EXPECT_EQ(entry.reparseTag, 0u);
            EXPECT_NE(entry.lastWrite.dwHighDateTime, 0u);
        }
        return true;
    });
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(names, (std::set<std::wstring>{L"garder\\", L"passer\\", L"racine.txt"}));

    // Returning false ends the listing after the second of three entries. Stopping on purpose is
    // not a failure, so the result is still ERROR_SUCCESS.
    int visits = 0;
    EXPECT_EQ(ForEachEntry(scratch_.path(), [&](const FolderEntry&) { return ++visits < 2; }),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(visits, 2); // stopped by the visit

    // A folder past 260 characters is listed too.
    std::vector<std::wstring> deepNames;
    // The visit copies each name into a string of its own, because the entry is only handed to it
    // for the call.
    EXPECT_EQ(ForEachEntry(scratch_ / deep_,
                           [&](const FolderEntry& entry) {
                               deepNames.emplace_back(entry.name);
                               return true;
                           }),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(deepNames, std::vector<std::wstring>{L"fond.txt"});
}

TEST_F(Walk, AFolderThatCannotBeListedSaysWhy) {
    // One path does not exist and the other is a file. Both must give an error code without a
    // single visit, so that neither can be taken for an empty folder.
    for (const std::wstring& folder : {scratch_ / L"absent", scratch_ / L"racine.txt"}) {
        int visits = 0;
        const DWORD error = ForEachEntry(folder, [&](const FolderEntry&) { return ++visits > 0; });
        EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS)) << folder;
        EXPECT_EQ(visits, 0) << folder;
    }
    // A walk says why its root could not be listed; what lies below is passed over.
    const auto all = [](const std::wstring&, const FolderEntry&) { return WalkStep::Continue; };
    EXPECT_NE(WalkTree(scratch_ / L"absent", all), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WalkTree(scratch_.path(), all), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(Walk, EntersEveryFolderButTheSkippedOnesAndEndsWhenTold) {
    std::set<std::wstring> everything{L"racine.txt",
                                      L"garder\\",
                                      L"garder\\pilote.inf",
                                      L"garder\\plus bas\\",
                                      L"garder\\plus bas\\été.txt",
                                      L"passer\\",
                                      L"passer\\caché.txt",
                                      deep_ + L"\\fond.txt"};
    // Adds each folder between the deepest one and "garder", which is already in the list.
    // ParentPath takes off one level per turn, so the loop ends exactly at "garder".
    for (std::wstring level = deep_; level != L"garder"; level = std::wstring(ParentPath(level)))
        everything.insert(level + L"\\");
    EXPECT_EQ(Visited([](const std::wstring&) { return WalkStep::Continue; }), everything);

    std::set<std::wstring> withoutSkipped = everything;
    withoutSkipped.erase(L"passer\\caché.txt");
    // Skip keeps a folder out of the walk but not out of the report: "passer\" is still seen, and
    // only the file inside it is missing.
    EXPECT_EQ(Visited([](const std::wstring& relative) {
                  return relative == L"passer\\" ? WalkStep::Skip : WalkStep::Continue;
              }),
              withoutSkipped);

    // Folders let the walk go on and the first file stops it. Which file that is depends on the
    // listing order, so only their number is checked: a second one would mean that Stop ended one
    // folder and not the whole walk.
    const std::set<std::wstring> untilFirstFile = Visited([](const std::wstring& relative) {
        return relative.back() == L'\\' ? WalkStep::Continue : WalkStep::Stop;
    });
    EXPECT_EQ(std::count_if(untilFirstFile.begin(), untilFirstFile.end(),
                            [](const std::wstring& relative) { return relative.back() != L'\\'; }),
              1);
}

TEST_F(Walk, AFolderLinkIsReportedAndEnteredOnlyWhenAsked) {
    // The target lies outside the walked tree, so its file can be reached only through the link.
    orvane::test::ScratchFolder elsewhere(L"walk-elsewhere");
    WriteWholeFile(elsewhere / L"ailleurs.txt", "");
    if (!orvane::test::MakeUnixFolderLink(elsewhere.path(), scratch_ / L"lien"))
        GTEST_SKIP() << "no folder link can be made on this platform";

    bool reported = false;
    WalkTree(scratch_.path(), [&](const std::wstring&, const FolderEntry& entry) {
        // The link must show both as a folder and as a reparse point; with the first alone, a
        // caller could not tell it from a real folder.
        if (entry.name == L"lien") reported = entry.IsFolder() && entry.IsReparsePoint();
        return WalkStep::Continue;
    });
    EXPECT_TRUE(reported);
    const auto all = [](const std::wstring&) { return WalkStep::Continue; };
    // By default the content behind the link stays out, and with followReparsePoints it appears
    // under the link's own name.
    EXPECT_FALSE(Visited(all).contains(L"lien\\ailleurs.txt"));
    EXPECT_TRUE(Visited(all, {.followReparsePoints = true}).contains(L"lien\\ailleurs.txt"));
}

} // namespace
