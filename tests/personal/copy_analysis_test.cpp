// The analysis walk, the entry rules for reparse points, and the copy queue's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include <windows.h>
#include <winioctl.h>

#include "../core/scratch.h"
#include "core/error.h"
#include "personal/copy_analysis.h"
#include "personal/destination_listing.h"
#include "helpers.h"

namespace {

using namespace orvane;
using namespace orvane::personal;
using test::ScratchFolder;

// A folder that is a reparse point is skipped whatever its tag, even with none. A file is skipped
// only when its tag is that of a symbolic link or a junction; with the cloud and deduplication
// tags it is queued like a plain file. Hidden and system attributes change nothing.
TEST(ClassifyEntry, ReparsePointRules) {
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY, kRep = FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr DWORD kCloudTag = 0x9000001A; // IO_REPARSE_TAG_CLOUD_6 (OneDrive)
    const struct {
        const char* what;
        DWORD attributes, tag;
        EntryAction action;
    } cases[] = {
        {"plain folder", kDir, 0, EntryAction::EnterFolder},
        {"hidden system folder", kDir | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0,
         EntryAction::EnterFolder},
        {"junction", kDir | kRep, IO_REPARSE_TAG_MOUNT_POINT, EntryAction::Skip},
        {"folder symbolic link", kDir | kRep, IO_REPARSE_TAG_SYMLINK, EntryAction::Skip},
        {"OneDrive folder", kDir | kRep, kCloudTag, EntryAction::Skip},
        {"reparse folder without tag", kDir | kRep, 0, EntryAction::Skip},
        {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, EntryAction::QueueFile},
        {"hidden system file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, EntryAction::QueueFile},
        {"file symbolic link", kRep, IO_REPARSE_TAG_SYMLINK, EntryAction::Skip},
        {"file junction", kRep, IO_REPARSE_TAG_MOUNT_POINT, EntryAction::Skip},
        {"OneDrive file", kRep | 0x400000 /* recall on data access */, kCloudTag, EntryAction::QueueFile},
        {"deduplicated file", kRep, IO_REPARSE_TAG_DEDUP, EntryAction::QueueFile},
    };
    // The row's description is printed on failure, since the attribute and tag values alone would
    // be hard to recognise.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyEntry(c.attributes, c.tag), c.action) << c.what;
}

TEST(CopyQueue, PathsAndCompactRecords) {
    CopyQueue queue;
    // A folder record names its choice, its parent and its own name. The top of a choice has no
    // parent and an empty name, so it adds nothing to the paths. A parent must be added before its
    // children, because they refer to it by the number returned here.
    const uint32_t root = queue.AddFolder(0, CopyQueue::kNoFolder, L"");
    const uint32_t sub = queue.AddFolder(0, root, L"Été");
    const uint32_t deep = queue.AddFolder(0, sub, L"日本");
    const uint32_t other = queue.AddFolder(1, CopyQueue::kNoFolder, L"");
    queue.AddFile(root, L"a.txt", {5, 7});
    queue.AddFile(deep, L"😀.txt", {6, 8});
    queue.AddFile(other, L"b", {1, 2});
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.JoinFile(L"C:\\Users\\Zoé\\Documents", 0), L"C:\\Users\\Zoé\\Documents\\a.txt");
    // The path is rebuilt through the parents: file 1 lies in deep, whose parent is sub, whose
    // parent is root. This gives Été, then 日本, then the file name, below whichever base the caller
    // passes.
    EXPECT_EQ(queue.JoinFile(L"\\\\?\\E:\\PC\\Mes documents", 1),
              L"\\\\?\\E:\\PC\\Mes documents\\Été\\日本\\😀.txt");
    // The base already ends with a backslash, as a drive root does, and a second one must not be
    // added.
    EXPECT_EQ(queue.JoinFile(L"E:\\", 2), L"E:\\b");
    EXPECT_EQ(queue.JoinFolder(L"X:\\y", deep), L"X:\\y\\Été\\日本");
    // A file does not store its choice; that is found through its folder. File 2 is in other,
    // which was added for choice 1.
    EXPECT_EQ(queue.ChoiceOf(queue.FolderOf(2)), 1u);
    EXPECT_EQ(queue.Stamp(1).size, 6);
    EXPECT_EQ(queue.Stamp(1).writeTicks, 8u);
}

TEST(DestinationListing, ReadOnceLookedUpWithoutCase) {
    ScratchFolder folder(L"files-listing");
    // The time ends in 777 units, so rounding it to a second or a millisecond on the way would
    // fail the equality below.
    test::WriteFileAt(folder / L"Dest\\Été.TXT", "12345", 133000000000000777ull);
    core::CreateDirectories(folder / L"Dest\\dossier.txt");
    DestinationListing listing;
    listing.Load(core::ExtendedLengthPath(folder / L"Dest"));
    EXPECT_TRUE(listing.FolderExists());
    const auto found = listing.ExistingFile(L"été.txt");
    ASSERT_TRUE(found) << "letter case ignored, accents included";
    EXPECT_EQ(found->size, 5);
    EXPECT_EQ(found->writeTicks, 133000000000000777ull);
    EXPECT_FALSE(listing.ExistingFile(L"dossier.txt")) << "a folder of that name is not a file";
    EXPECT_FALSE(listing.ExistingFile(L"absent"));
    // Adds an entry to the listing in memory. No such file exists on disk, so the next lookup can
    // succeed only through what was noted, again without regard to case.
    listing.NoteFile(L"Nouveau.bin", {9, 10});
    EXPECT_EQ(listing.ExistingFile(L"NOUVEAU.BIN")->size, 9);

    // The same object is loaded again, so these passes also show that Load drops the earlier
    // entries: Été.TXT was found above and must not be any more. The second path lacks its parent
    // folder as well.
    for (const wchar_t* missing : {L"Dest\\Manquant", L"Dest\\Manquant\\Aussi"}) {
        listing.Load(core::ExtendedLengthPath(folder / missing));
        EXPECT_FALSE(listing.FolderExists()) << missing;
        EXPECT_FALSE(listing.ExistingFile(L"Été.TXT"));
    }
    listing.Load(core::ExtendedLengthPath(folder / L"Dest\\Été.TXT"));
    EXPECT_FALSE(listing.FolderExists()) << "a file where the folder should be";
    // ExistingFileAt answers for a single path, without a loaded listing, and follows the same
    // rule: a folder of that name is not a file.
    EXPECT_EQ(ExistingFileAt(core::ExtendedLengthPath(folder / L"Dest\\Été.TXT"))->size, 5);
    EXPECT_FALSE(ExistingFileAt(core::ExtendedLengthPath(folder / L"Dest\\dossier.txt")));
}

// Holds everything AnalyseFolders fills in, directly (the queue and the total) or through the
// hooks (the stop tests, the progress and the failures), so that a test can examine it after the
// walk.
class Analysis : public testing::Test {
protected:
    ScratchFolder folder{L"files-analysis"};
    CopyQueue queue;
    int64_t total = 0;
    int stopTests = 0;
    std::vector<size_t> progress;
    std::vector<std::wstring> failures;

    // The hooks write into this fixture through this. Here the stop test only counts its calls; a
    // hook that wants to end the walk throws instead.
    AnalysisHooks Hooks() {
        AnalysisHooks hooks;
        hooks.stopTest = [this] { ++stopTests; };
        hooks.folderDone = [this](size_t queued) { progress.push_back(queued); };
        hooks.failure = [this](const std::wstring& text) { failures.push_back(text); };
        return hooks;
    }

    // Turns the queue back into full source paths, in queue order. Each file leads to its folder,
    // the folder to its choice and the choice to the source it was read from, so choices must be
    // the list given to the walk.
    std::vector<std::wstring> Queued(const std::vector<FolderChoice>& choices) {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < queue.size(); ++i)
            paths.push_back(queue.JoinFile(choices[queue.ChoiceOf(queue.FolderOf(i))].source, i));
        return paths;
    }
};

TEST_F(Analysis, DepthFirstWithAStackHiddenFilesIncludedEmptyFoldersCounted) {
    test::WriteFileAt(folder / L"Docs\\racine.txt", "12345");
    test::WriteFileAt(folder / L"Docs\\A\\a1.txt", "1");
    test::WriteFileAt(folder / L"Docs\\A\\Profond\\p.txt", "22");
    test::WriteFileAt(folder / L"Docs\\B\\b1.txt", "333");
    test::WriteFileAt(folder / L"Docs\\caché.ini", "h");
    ::SetFileAttributesW((folder / L"Docs\\caché.ini").c_str(),
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    core::CreateDirectories(folder / L"Docs\\Vide\\Vide aussi");
    test::WriteFileAt(folder / L"Images\\photo.jpg", "jpeg");

    // The third value is the destination. The walk needs only the source, so a path that is never
    // used will do.
    const std::vector<FolderChoice> choices = {{L"Documents", folder / L"Docs", L"X:\\unused"},
                                               {L"Images", folder / L"Images", L"X:\\unused2"}};
    AnalyseFolders(choices, queue, total, Hooks());

    const auto paths = Queued(choices);
    ASSERT_EQ(paths.size(), 6u);
    // The sizes in bytes of racine.txt, a1.txt, p.txt, b1.txt, caché.ini and photo.jpg, 16 in all.
    // The hidden system file is counted with the others.
    EXPECT_EQ(total, 5 + 1 + 2 + 3 + 1 + 4);
    // The source's own files first (in listing order), then the folders last pushed first.
    const std::set<std::wstring> firstTwo = {paths[0], paths[1]};
    // Compared as a set because the order of two files inside one folder is left to the file
    // system.
    EXPECT_EQ(firstTwo, (std::set<std::wstring>{folder / L"Docs\\racine.txt", folder / L"Docs\\caché.ini"}));
    EXPECT_EQ(paths.back(), folder / L"Images\\photo.jpg");
    // Each folder's files follow one another, and a folder's sub-folders come right after it.
    const auto at = [&](const std::wstring& p) {
        return std::find(paths.begin(), paths.end(), folder / p) - paths.begin();
    };
    // The folder A has one file of its own, so p.txt from its sub-folder must be the very next
    // entry. If B were visited in between, the distance would be larger.
    EXPECT_EQ(at(L"Docs\\A\\Profond\\p.txt"), at(L"Docs\\A\\a1.txt") + 1);
    EXPECT_EQ(stopTests, 7) << "one stop test per folder: Docs, A, Profond, B, Vide, Vide aussi, Images";
    EXPECT_TRUE(failures.empty());
    // Progress after each folder that leaves the count at a multiple of 250: 0 included.
    for (const size_t queued : progress)
        EXPECT_EQ(queued % 250, 0u);
}

TEST_F(Analysis, ProgressEvery250FilesAndListingFailures) {
    for (int i = 0; i < 250; ++i)
        test::WriteFileAt(folder / (L"Lot\\f" + std::to_wstring(i)), "x");
    core::CreateDirectories(folder / L"Lot\\z-vide");
    // The second source does not exist. Its failure is recorded and the walk ends normally,
    // keeping the 250 files already queued.
    const std::vector<FolderChoice> choices = {{L"Documents", folder / L"Lot", L"X:\\a"},
                                               {L"Images", folder / L"Absent", L"X:\\b"}};
    AnalyseFolders(choices, queue, total, Hooks());
    EXPECT_EQ(queue.size(), 250u);
    // The count is still 250 when the missing source fails, yet there is no third entry: a folder
    // that could not be listed reports no progress.
    EXPECT_EQ(progress, (std::vector<size_t>{250, 250})) << "after Lot and after its empty sub-folder";
    ASSERT_EQ(failures.size(), 1u);
    // Only the fixed beginning and the closing bracket are checked. The text between the brackets
    // is left out, since it may vary with the platform.
    EXPECT_TRUE(failures[0].starts_with(L"Analyse inaccessible : " + folder / L"Absent" + L" ("))
        << failures[0];
    EXPECT_TRUE(failures[0].ends_with(L")"));
}

TEST_F(Analysis, AStopRequestEndsTheWalk) {
    test::WriteFileAt(folder / L"S\\a.txt", "a");
    // A changed copy of the usual hooks: the stop test now throws as a user's cancellation would,
    // and the exception must pass through AnalyseFolders to the caller.
    AnalysisHooks hooks = Hooks();
    hooks.stopTest = [] { throw core::Error(L"Opération annulée par l'utilisateur."); };
    EXPECT_THROW(AnalyseFolders({{L"Documents", folder / L"S", L"X:\\"}}, queue, total, hooks), core::Error);
    // The stop test runs before the files of the folder are queued, so a stop at the first folder
    // leaves nothing behind.
    EXPECT_TRUE(queue.empty());
}

TEST_F(Analysis, MemoryPerQueuedFile) {
    // 2000 empty files spread over 20 folders, 100 in each, with names of 13 to 16 characters.
    for (int i = 0; i < 2000; ++i)
        test::WriteFileAt(
            folder / (L"M\\d" + std::to_wstring(i % 20) + L"\\fichier " + std::to_wstring(i) + L".txt"), "");
    AnalyseFolders({{L"Documents", folder / L"M", L"X:\\"}}, queue, total, Hooks());
    ASSERT_EQ(queue.size(), 2000u);
    const double perFile = static_cast<double>(queue.MemoryBytes()) / queue.size();
    RecordProperty("queue_bytes_per_file", std::to_string(perFile));
    // The limit is 144 bytes: 64 for a record of 32 bytes doubled, and 80 for 20 characters of two
    // bytes doubled. Storing a full path for each file would soon go beyond it.
    EXPECT_LT(perFile, 32 * 2 + 2 * 2 * 20) << "a 32-byte record and the name, vectors grown by doubling";
}

// A junction made with FSCTL_SET_REPARSE_POINT, as mklink /J does. False where the platform
// refuses it.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens the folder itself and not what it may lead to.
    core::UniqueHandle handle(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
    const std::wstring substitute = L"\\??\\" + target;
    // Both names with their terminating nulls, in bytes. For the target C:\a, the substitute has 8
    // characters and the target 4, so (8 + 1 + 4 + 1) * 2 = 28.
    const size_t names = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
    // The 16 bytes in front are the tag (4), the data length (2), a reserved field (2) and four
    // name fields of 2 bytes each. The vector starts zeroed, which leaves the reserved field at 0
    // as required.
    std::vector<std::byte> buffer(16 + names);
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(buffer.data() + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    // The data length leaves out the first 8 bytes (tag, length and reserved field) but includes
    // the four name fields. For C:\a it is 8 + 28 = 36, in a buffer of 44.
    put16(4, static_cast<uint16_t>(8 + names));                    // ReparseDataLength
    put16(8, 0);                                                   // SubstituteNameOffset
    // Lengths exclude the terminating null, while offsets count it and start from the first name,
    // not from the buffer. For C:\a the substitute length is 16 and the print name begins at 18.
    put16(10, static_cast<uint16_t>(substitute.size() * 2));       // SubstituteNameLength
    put16(12, static_cast<uint16_t>((substitute.size() + 1) * 2)); // PrintNameOffset
    put16(14, static_cast<uint16_t>(target.size() * 2));           // PrintNameLength
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, target.c_str(), (target.size() + 1) * 2);
    DWORD returned = 0;
    const bool made =
        handle && ::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    // The handle was opened without sharing, so it has to be closed before the folder can be
    // removed, or used by anyone else.
    handle.reset();
    // A failure must not leave an ordinary empty folder where the caller expected either a
    // junction or nothing.
    if (!made) ::RemoveDirectoryW(link.c_str());
    return made;
}

bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a path that does not
    // exist would pass for a reparse point.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Links and junctions made with the platform's own calls are neither entered nor copied, where
// the platform offers them. Wine 8 does not: CreateSymbolicLinkW reports success and makes
// nothing, FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED. (A Unix symbolic link to a
// folder, which Wine shows as a folder with a reparse point, is tested end to end.)
TEST_F(Analysis, LinksAndJunctionsNotFollowedWhereThePlatformOffersThem) {
    // The links point inside the walked tree. The file dedans.txt is reached once through the real
    // folder cible; following a link would add a second path to it, such as L\jonction\dedans.txt,
    // and break the comparison below.
    test::WriteFileAt(folder / L"L\\cible\\dedans.txt", "x");
    test::WriteFileAt(folder / L"L\\fichier.txt", "y");
    std::vector<std::string> offered, missing;
    // Sorts each kind of link by whether it really exists afterwards. A successful return is not
    // enough, so each call below is followed by a look at the path itself.
    const auto note = [&](const char* what, bool made) { (made ? offered : missing).push_back(what); };
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    note("folder symbolic link",
         ::CreateSymbolicLinkW((folder / L"L\\lien-dossier").c_str(), (folder / L"L\\cible").c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) &&
             IsReparsePoint(folder / L"L\\lien-dossier"));
    note("file symbolic link", ::CreateSymbolicLinkW((folder / L"L\\lien-fichier.txt").c_str(),
                                                     (folder / L"L\\fichier.txt").c_str(), kUnprivileged) &&
                                   IsReparsePoint(folder / L"L\\lien-fichier.txt"));
    note("junction", MakeJunction(folder / L"L\\jonction", folder / L"L\\cible") &&
                         IsReparsePoint(folder / L"L\\jonction"));

    const std::vector<FolderChoice> choices = {{L"Documents", folder / L"L", L"X:\\"}};
    AnalyseFolders(choices, queue, total, Hooks());
    const auto paths = Queued(choices);
    // Checked whatever the platform offered: with some links missing, the same two files are still
    // the right answer.
    EXPECT_EQ(std::set<std::wstring>(paths.begin(), paths.end()),
              (std::set<std::wstring>{folder / L"L\\cible\\dedans.txt", folder / L"L\\fichier.txt"}));
    std::string report = "offered:";
    for (const auto& what : offered)
        report += " [" + what + "]";
    report += " not offered:";
    for (const auto& what : missing)
        report += " [" + what + "]";
    RecordProperty("links", report);
    std::printf("platform links: %s\n", report.c_str());
    // The skip comes last, after the checks have run. With no link made they prove nothing about
    // links, so the test is shown as skipped and not as passed.
    if (offered.empty()) GTEST_SKIP() << "the platform makes no link or junction: " << report;
}

} // namespace
