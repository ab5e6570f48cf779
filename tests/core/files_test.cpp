#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <climits>
#include <functional>
#include <thread>

#include "core/error.h"
#include "core/files.h"
#include "core/unique_handle.h"

namespace {

using namespace orvane::core;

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
    while (deep.size() < 320)
        deep = JoinPath(deep, L"dossier très long");
    CreateDirectories(deep);
    ASSERT_TRUE(PathExists(deep));

    const std::wstring file = JoinPath(deep, L"données.txt");
    WriteWholeFile(file, "contenu");
    EXPECT_EQ(ReadWholeFile(file), "contenu");
    WriteWholeFile(file, "remplacé");
    EXPECT_EQ(ReadWholeFile(file), "remplacé");

    const std::wstring readOnly = JoinPath(root, L"lecture-seule.txt");
    WriteWholeFile(readOnly, "x");
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_TRUE(RemoveTree(root));
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(RemoveTree(root)) << "removing what is already gone succeeds";
}

TEST(Files, FailuresCarryTheOperationAndThePath) {
    const std::wstring missing = JoinPath(ScratchFolder(L"missing"), L"absent.txt");
    try {
        ReadWholeFile(missing);
        FAIL() << "reading a missing file must throw";
    } catch (const Error& error) {
        EXPECT_EQ(error.message().rfind(L"lire " + missing + L" : ", 0), 0u) << error.what();
    }
    // A folder cannot be created below a file.
    const std::wstring root = ScratchFolder(L"blocked");
    CreateDirectories(root);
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
    while (deep.size() < 300)
        deep = JoinPath(deep, L"dossier assez long");
    CreateDirectories(deep);
    const std::wstring readOnly = JoinPath(deep, L"lecture-seule.json");
    WriteWholeFile(readOnly, "{}");
    ASSERT_TRUE(::SetFileAttributesW(ExtendedLengthPath(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));

    DeleteIfPresent(readOnly);
    EXPECT_FALSE(PathExists(readOnly));
    DeleteIfPresent(readOnly); // already gone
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
        if (++calls > failures) return true;
        ::SetLastError(error);
        return false;
    }
};

TEST(Files, RetryWhileSharedWaitsOutOnlyTheErrorsItWasGiven) {
    constexpr ShareRetry kQuick{.attempts = 4, .firstWaitMs = 0, .longestWaitMs = 0};
    constexpr ShareRetry kQuickReplace{
        .attempts = 4, .firstWaitMs = 0, .longestWaitMs = 0, .lockViolation = false, .accessDenied = true};
    struct Case {
        const char* name;
        ShareRetry retry;
        DWORD error;
        int failures;
        int expectedCalls;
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
    FlakyCall endless{ERROR_SHARING_VIOLATION, INT_MAX};
    EXPECT_EQ(RetryWhileShared(std::ref(endless),
                               {.attempts = 100000, .firstWaitMs = 1, .longestWaitMs = 1, .givingUpMs = 50}),
              ERROR_SHARING_VIOLATION);
    EXPECT_LT(endless.calls, 100000) << "gives up once its time has passed, before its attempts are spent";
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
    ASSERT_TRUE(reader);
    std::thread release([&reader] {
        ::Sleep(150);
        reader.reset();
    });
    ReplaceThroughSideFile(target, target + L".writing", "nouveau");
    release.join();
    EXPECT_EQ(ReadWholeFile(target), "nouveau");
    EXPECT_FALSE(PathExists(target + L".writing"));
    RemoveTree(root);
}

TEST(Files, KnownFolderPathGivesTheFolderOrAFrenchError) {
    const std::wstring localAppData = KnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY);
    EXPECT_TRUE(IsDirectory(localAppData)) << localAppData;
    const KNOWNFOLDERID unknown = {
        0x3a1d0c55, 0x6b2e, 0x4f1a, {0x9c, 0x11, 0x5e, 0x21, 0x7d, 0x40, 0x0b, 0x93}};
    try {
        KnownFolderPath(unknown);
        FAIL() << "an unknown folder must throw";
    } catch (const Error& error) {
        EXPECT_EQ(error.message().rfind(L"Dossier système introuvable : ", 0), 0u) << error.what();
    }
}

} // namespace
