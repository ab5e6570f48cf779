#include <gtest/gtest.h>

#include <windows.h>

#include "core/error.h"
#include "core/files.h"

namespace {

using namespace orvane::core;

std::wstring ScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    return JoinPath(temp, std::wstring(L"orvane-test-") + name + L"-" + std::to_wstring(::GetCurrentProcessId()));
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
    for (const auto& [path, root] : cases) EXPECT_EQ(PathRoot(path), root) << path;
}

TEST(Files, CreateWriteReadAndRemoveDeepTree) {
    const std::wstring root = ScratchFolder(L"tree");
    std::wstring deep = root;
    while (deep.size() < 320) deep = JoinPath(deep, L"dossier très long");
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
    RemoveTree(root);
}

} // namespace
