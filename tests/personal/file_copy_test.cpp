// One file's copy through a temporary name, and digests with the run's buffer, on the real
// file system of the test platform.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <utility>

#include "../core/scratch.h"
#include "core/exchange.h"
#include "helpers.h"
#include "personal/copy_rules.h"
#include "personal/file_copy.h"

namespace {

using namespace orvane;
using namespace orvane::personal;
using test::ScratchFolder;

// The last digits are not round, so a copy that kept the time only to the second or the
// millisecond would show in the comparison.
constexpr uint64_t kTime = 132'500'000'000'123'457ull;
// The buffer the tests copy through: 1 MiB, so the chunk counts below are whole MiB.
constexpr size_t kCopyBufferSize = 1'048'576;

// A scratch folder of the test's own, the run's buffer, and hooks that count chunks and bytes.
class FileCopy : public testing::Test {
protected:
    // The folder carries the name of the running test, so that tests of this fixture do not find
    // each other's files.
    ScratchFolder folder{L"files-copy-" +
                         core::Utf8ToWide(testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<std::byte[]> bytes = std::make_unique<std::byte[]>(kCopyBufferSize);
    // A view of the memory held by `bytes`, which must stay declared before it: members are
    // initialized in the order of their declaration.
    std::span<std::byte> buffer{bytes.get(), kCopyBufferSize};
    // Both counters add up over all the copies of one test, as nothing resets them between two
    // calls of Copy.
    int64_t written = 0;
    int chunks = 0;
    ChunkHooks hooks;

    // The hooks capture the fixture, so a test can replace one of them and still use the same
    // counters.
    void SetUp() override {
        hooks.beforeWrite = [this] { ++chunks; };
        hooks.written = [this](uint32_t count) { written += count; };
    }

    // From and to relative to the scratch folder; the temporary file in the destination's folder.
    CopyRequest Request(const std::wstring& from, const std::wstring& to, bool replace) {
        // The temporary name is made in the folder of the final one, so the last step can be a
        // rename within one volume and not a second copy. The GUID gives each request a name of
        // its own.
        CopyRequest request;
        request.from = core::ExtendedLengthPath(folder / from);
        request.to = core::ExtendedLengthPath(folder / to);
        // Everything before the last backslash: for "copie\a.txt" under the scratch folder this is
        // the path of "copie", without a trailing separator.
        const std::wstring toFolder = (folder / to).substr(0, (folder / to).find_last_of(L'\\'));
        request.folder = toFolder;
        request.temporary =
            core::ExtendedLengthPath(core::JoinPath(toFolder, TemporaryFileName(core::NewGuidText())));
        request.replace = replace;
        request.writeTicks = kTime;
        return request;
    }

    void Copy(const CopyRequest& request) { CopyThroughTemporary(request, buffer, hooks); }

    // Looks only at the names directly in the given folder, which is where Request puts its
    // temporary files.
    bool HasTemporary(const std::wstring& relativeFolder) {
        for (const auto& name : test::NamesIn(folder / relativeFolder))
            if (IsTemporaryFileName(name)) return true;
        return false;
    }
};

// Three whole buffers and 12345 bytes more: the copy must call beforeWrite four times, the last
// time for a partial chunk, and the counted bytes must equal the size of the source.
TEST_F(FileCopy, ContentTimeAndNoTemporaryLeft) {
    std::string content(3 * kCopyBufferSize + 12345, '\0');
    // The pattern repeats every 251 bytes, which does not divide 1 MiB, so chunks written twice or
    // in the wrong order would change the content.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7919 % 251);
    test::WriteFileAt(folder / L"source\\données.bin", content);
    core::CreateDirectories(folder / L"copie");
    Copy(Request(L"source\\données.bin", L"copie\\données.bin", true));
    EXPECT_EQ(core::ReadWholeFile(folder / L"copie\\données.bin"), content);
    EXPECT_EQ(written, static_cast<int64_t>(content.size()));
    EXPECT_EQ(chunks, 4) << "1 MiB chunks";
    EXPECT_EQ(test::WriteTicksOf(folder / L"copie\\données.bin"), kTime) << "the time to the tick";
    EXPECT_EQ(test::NamesIn(folder / L"copie"), std::vector<std::wstring>{L"données.bin"});
}

TEST_F(FileCopy, EmptyFileAndRemadeFolder) {
    test::WriteFileAt(folder / L"vide.txt", "");
    // The destination folder does not exist: the copy makes it again.
    Copy(Request(L"vide.txt", L"disparu\\vide.txt", false));
    EXPECT_EQ(core::ReadWholeFile(folder / L"disparu\\vide.txt"), "");
    // An empty source has no chunk to write, so the hook never runs, yet the file must still
    // appear at its final name.
    EXPECT_EQ(chunks, 0);
}

TEST_F(FileCopy, TheLanesFolderIsHeldUntilItsFilesAreCopied) {
    test::WriteFileAt(folder / L"a.txt", "a");
    test::WriteFileAt(folder / L"b.txt", "b");
    core::CreateDirectories(folder / L"un");
    core::CreateDirectories(folder / L"deux");
    // Shared by the three copies below, as it would be by the successive files of one lane. It
    // must outlive the requests, which only point to it.
    DestinationFolder destination;
    const auto copy = [&](const wchar_t* from, const std::wstring& to) {
        CopyRequest request = Request(from, to, true);
        request.destination = &destination;
        Copy(request);
    };
    // Tries to rename a folder and tells whether Windows allowed it: this shows from outside
    // whether the folder is still held.
    const auto renames = [&](const wchar_t* from, const wchar_t* to) {
        return ::MoveFileW(core::ExtendedLengthPath(folder / from).c_str(),
                           core::ExtendedLengthPath(folder / to).c_str()) != FALSE;
    };
    copy(L"a.txt", L"un\\a.txt");
    copy(L"b.txt", L"un\\b.txt");
    // Both files are already copied at this point, so it is the shared object, and not an open
    // file, that keeps the folder in place.
    EXPECT_FALSE(renames(L"un", L"autre")) << "the folder being copied into stays where it is";
    // Copying into another folder is what releases the first one: no explicit call is needed.
    copy(L"a.txt", L"deux\\a.txt");
    EXPECT_TRUE(renames(L"un", L"autre")) << "let go once the next folder's files come";
    EXPECT_EQ(test::NamesIn(folder / L"autre"), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_EQ(core::ReadWholeFile(folder / L"deux\\a.txt"), "a");
}

// The same copy is tried twice over an existing file. Without replace it must fail with the
// system's own code, leave the old content and remove its temporary file; with replace the new
// content takes the name.
TEST_F(FileCopy, ReplaceOrNeverOverwrite) {
    test::WriteFileAt(folder / L"a.txt", "nouveau");
    test::WriteFileAt(folder / L"b\\a.txt", "ancien");
    try {
        Copy(Request(L"a.txt", L"b\\a.txt", false));
        FAIL() << "a file was overwritten";
    } catch (const core::SystemError& error) {
        EXPECT_EQ(error.code(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    EXPECT_EQ(core::ReadWholeFile(folder / L"b\\a.txt"), "ancien");
    EXPECT_FALSE(HasTemporary(L"b"));

    Copy(Request(L"a.txt", L"b\\a.txt", true));
    EXPECT_EQ(core::ReadWholeFile(folder / L"b\\a.txt"), "nouveau");
    EXPECT_FALSE(HasTemporary(L"b"));
}

// Even with replace, a folder is not replaced by a file. The failure comes when the name is taken,
// so the temporary file has to be removed at that late point too.
TEST_F(FileCopy, FolderAtTheNameFailsWithoutTrace) {
    test::WriteFileAt(folder / L"x.txt", "x");
    core::CreateDirectories(folder / L"d\\x.txt");
    EXPECT_THROW(Copy(Request(L"x.txt", L"d\\x.txt", true)), core::SystemError);
    EXPECT_TRUE(core::IsDirectory(folder / L"d\\x.txt"));
    EXPECT_EQ(test::NamesIn(folder / L"d"), std::vector<std::wstring>{L"x.txt"});
}

TEST_F(FileCopy, AStopInTheChunkLoopLeavesNothing) {
    test::WriteFileAt(folder / L"gros.bin", std::string(3 * kCopyBufferSize, 'g'));
    test::WriteFileAt(folder / L"c\\gros.bin", "version précédente");
    // Throws before the second chunk, when the first MiB has already been through the loop: the
    // unfinished data must vanish with the temporary file, and the earlier version at the final
    // name must not have been touched.
    hooks.beforeWrite = [this] {
        if (++chunks == 2) throw core::Error(L"Opération annulée par l'utilisateur.");
    };
    EXPECT_THROW(Copy(Request(L"gros.bin", L"c\\gros.bin", true)), core::Error);
    EXPECT_EQ(core::ReadWholeFile(folder / L"c\\gros.bin"), "version précédente");
    EXPECT_EQ(test::NamesIn(folder / L"c"), std::vector<std::wstring>{L"gros.bin"});
}

TEST_F(FileCopy, SourceHeldOpenForWritingAndLongPaths) {
    std::wstring deep = L"profond";
    // Adds folders until the path has at least 320 characters, beyond the usual limit of 260, so
    // the copy works only with the extended form of the paths.
    while ((folder / deep).size() < 320)
        deep += L"\\dossier au nom assez long";
    test::WriteFileAt(folder / (deep + L"\\journal.log"), "ligne 1\r\n");
    // Another writer keeps the file open with read sharing, as a program writing its log does.
    core::UniqueHandle writer(
        ::CreateFileW(core::ExtendedLengthPath(folder / (deep + L"\\journal.log")).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    ASSERT_GT((folder / (deep + L"\\journal.log")).size(), 300u);
    Copy(Request(deep + L"\\journal.log", deep + L"\\copie\\journal.log", true));
    EXPECT_EQ(core::ReadWholeFile(folder / (deep + L"\\copie\\journal.log")), "ligne 1\r\n");
    // The digest has to open the source under the same conditions, with the writer still there,
    // and is compared with that of the finished copy.
    EXPECT_EQ(FileDigest(core::ExtendedLengthPath(folder / (deep + L"\\journal.log")), buffer),
              core::FileSha256(folder / (deep + L"\\copie\\journal.log")));
}

TEST_F(FileCopy, ANetworkDriveIsFlushedAndRenamedByPath) {
    test::WriteFileAt(folder / L"a.txt", "réseau");
    test::WriteFileAt(folder / L"b\\a.txt", "ancien");
    // The order matters: the refused pass leaves "ancien" in place, which the replacing pass then
    // needs as the file to overwrite.
    for (const bool replace : {false, true}) {
        CopyRequest request = Request(L"a.txt", L"b\\a.txt", replace);
        request.networkDrive = true;
        if (replace)
            Copy(request);
        else
            EXPECT_THROW(Copy(request), core::SystemError) << "never overwritten without replace";
        EXPECT_EQ(core::ReadWholeFile(folder / L"b\\a.txt"), replace ? "réseau" : "ancien");
        EXPECT_FALSE(HasTemporary(L"b"));
    }
}

TEST_F(FileCopy, IntoADrivesRoot) {
    test::WriteFileAt(folder / L"a.txt", "racine");
    // The file goes outside the scratch folder, to the real root of C:, so its name holds a fresh
    // GUID to avoid any existing file, and the test deletes it itself at the end.
    const std::wstring target = L"C:\\orvane-copie-" + core::NewGuidText() + L".txt";
    // Built by hand because Request works only below the scratch folder. `folder` and `replace`
    // keep their default values.
    CopyRequest request;
    request.from = core::ExtendedLengthPath(folder / L"a.txt");
    request.to = core::ExtendedLengthPath(target);
    request.temporary = core::ExtendedLengthPath(L"C:\\" + TemporaryFileName(core::NewGuidText()));
    request.writeTicks = kTime;
    Copy(request);
    EXPECT_EQ(core::ReadWholeFile(target), "racine");
    core::DeleteIfPresent(target);
}

// The folder part has no trailing separator, except at the root of a drive or of a share, where
// the separator belongs to the root. The extended prefix is kept in both cases.
TEST(SplitFolderAndName, RootsKeepTheirSeparator) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"\\\\?\\D:\\a.txt", L"\\\\?\\D:\\", L"a.txt"},
        {L"\\\\?\\D:\\Photos\\a.txt", L"\\\\?\\D:\\Photos", L"a.txt"},
        {L"\\\\?\\UNC\\serveur\\partage\\a.txt", L"\\\\?\\UNC\\serveur\\partage\\", L"a.txt"},
        {L"\\\\?\\UNC\\serveur\\partage\\Photos\\a.txt", L"\\\\?\\UNC\\serveur\\partage\\Photos", L"a.txt"},
    };
    for (const auto& test : cases) {
        const auto [folder, name] = SplitFolderAndName(test.path);
        EXPECT_EQ(folder, test.folder) << core::WideToUtf8(test.path);
        EXPECT_EQ(name, test.name) << core::WideToUtf8(test.path);
    }
    // Both parts are required: a bare name has no folder and a path ending with a backslash has no
    // name, and each is an error instead of an empty part.
    EXPECT_THROW(SplitFolderAndName(L"a.txt"), core::SystemError);
    EXPECT_THROW(SplitFolderAndName(L"\\\\?\\D:\\Photos\\"), core::SystemError);
}

TEST_F(FileCopy, DigestSameAsTheCoreDigestCachedOrNot) {
    // Reads that bypass the cache need a page-aligned buffer, as the copy's lanes have.
    const auto aligned = std::unique_ptr<std::byte, void (*)(std::byte*)>(
        static_cast<std::byte*>(::operator new (kCopyBufferSize, std::align_val_t{4096})),
        [](std::byte* bytes) { ::operator delete (bytes, std::align_val_t{4096}); });
    const std::span<std::byte> pageBuffer(aligned.get(), kCopyBufferSize);
    // The sizes sit around the limits of unbuffered reads: nothing at all, less than a page,
    // exactly one page, and one full buffer followed by 17 bytes, where the end of the file falls
    // inside a sector.
    const std::pair<const wchar_t*, size_t> files[] = {
        {L"vide", 0}, {L"petit.txt", 17}, {L"page.bin", 4096}, {L"a.bin", kCopyBufferSize + 17}};
    for (const auto& [name, size] : files) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 31 % 253);
        test::WriteFileAt(folder / name, content);
        const core::Sha256Digest expected = core::FileSha256(folder / name);
        EXPECT_EQ(FileDigest(core::ExtendedLengthPath(folder / name), buffer), expected) << name;
        EXPECT_EQ(FileDigest(core::ExtendedLengthPath(folder / name), pageBuffer, DigestRead::Unbuffered),
                  expected)
            << name;
    }
    // A fixed value, the well-known SHA-256 of empty input, so the check does not rest only on two
    // digests of the same program agreeing.
    EXPECT_EQ(core::DigestHex(FileDigest(core::ExtendedLengthPath(folder / L"vide"), buffer)),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_THROW(FileDigest(core::ExtendedLengthPath(folder / L"absent"), buffer), core::SystemError);
}

TEST_F(FileCopy, TheSourceIsHashedAsItIsCopied) {
    std::string content(2 * kCopyBufferSize + 999, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 241);
    test::WriteFileAt(folder / L"source.bin", content);
    // The first file takes three chunks, two full and one of 999 bytes; the second has none, and
    // its digest must still be that of empty input.
    for (const wchar_t* name : {L"source.bin", L"vide"}) {
        if (std::wstring(name) == L"vide") test::WriteFileAt(folder / name, "");
        // A new digest for each file, since the copy only feeds it the bytes. The caller finishes
        // it once the copy has returned.
        core::Sha256 digest;
        CopyRequest request = Request(name, std::wstring(L"copie\\") + name, true);
        request.sourceDigest = &digest;
        Copy(request);
        EXPECT_EQ(digest.Finish(), core::FileSha256(folder / name)) << name;
    }
}

// The extended prefix alone decides nothing: it also begins with two backslashes, but
// "\\?\C:\Users" is local and only the UNC form behind it is a network path.
TEST(IsNetworkPath, UncAndLocal) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"\\\\nas\\partage\\PC", true},
        {L"\\\\?\\UNC\\nas\\partage\\PC", true},
        {L"C:\\Users", false},
        {L"\\\\?\\C:\\Users", false},
        {L"relatif", false},
    };
    for (const auto& [path, network] : cases)
        EXPECT_EQ(IsNetworkPath(path), network) << path;
}

} // namespace
