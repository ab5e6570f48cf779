/*
 * Tests the two things that protect the launcher's run folder: the access lists it puts on the
 * folder and its files, and the lock that holds them during a run. The list tests turn the
 * launcher's SDDL text into a security descriptor and compare it entry by entry. The lock tests
 * follow the order of a run: create the folder, take the lock, write a file and hold it, write the
 * ready file, then close the folder to new files. Attempts to rename or open the held items must
 * then fail with a sharing violation. The lock has to be destroyed before the folder can be
 * removed, hence the inner blocks.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "launcher/run_folder_lock.h"
#include "scratch.h"

namespace {

using namespace orvane::launcher;
using orvane::core::UniqueLocal;
using orvane::test::ScratchFolder;

// One expected access-allowed entry. It only borrows the SID text, so the string behind `sid` must
// outlive it.
struct Entry {
    const wchar_t* sid;
    DWORD rights;
    BYTE flags;
};

// The access list as the system understands the text the launcher gives it.
void ExpectEntries(const std::wstring& sddl, std::vector<Entry> expected) {
    // Adds the SDDL text to every failure reported below. A failed ASSERT leaves only this
    // function, so the calling test still goes on to its next list.
    SCOPED_TRACE(orvane::core::WideToUtf8(sddl));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    // Keeps the descriptor until the function ends; `dacl` and the entries read from it point into
    // this memory.
    const UniqueLocal owner(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the temporary folder";
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    // A list that is present but null would grant everyone full access, so both conditions are
    // needed.
    ASSERT_TRUE(present && dacl);
    // Equal counts keep expected[i] in range. The entries are compared by position, so their order
    // matters as well.
    ASSERT_EQ(dacl->AceCount, expected.size());
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &raw));
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        EXPECT_EQ(ace->Header.AceFlags, expected[i].flags) << i;
        EXPECT_EQ(ace->Mask, expected[i].rights) << i;
        PSID sid = nullptr;
        ASSERT_TRUE(::ConvertStringSidToSidW(expected[i].sid, &sid));
        const UniqueLocal sidOwner(sid);
        // The SID lies inside the entry itself, starting at SidStart, so the address of that field
        // is the address of the SID.
        EXPECT_TRUE(::EqualSid(sid, const_cast<DWORD*>(&ace->SidStart))) << i;
    }
}

TEST(RunFolderAccessList, SystemAndAdministratorsFullTheUserReadExecuteDeleteTheOwnerNothingMore) {
    const std::wstring user = CurrentUserSid();
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    ASSERT_EQ(user.rfind(L"S-1-5-", 0), 0u);
    constexpr DWORD kFull = FILE_ALL_ACCESS;
    // The masks are compared exactly, so they are spelled in file rights and not as GENERIC_ bits.
    // The user's mask holds no right to write data or to change the access list.
    constexpr DWORD kUser = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE;
    // Files and subfolders created in the folder both receive the entry.
    constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    const std::vector<Entry> folder = {
        {L"S-1-5-18", kFull, kInherited},
        {L"S-1-5-32-544", kFull, kInherited},
        {user.c_str(), kUser, kInherited},
        {L"S-1-3-4", READ_CONTROL, kInherited}, // OWNER RIGHTS: owning it gives no right to widen it
    };
    ExpectEntries(RunFolderAccessList(user, false), folder);

    // Until the ready file is there, the user may add a file (no folder) to the folder itself.
    std::vector<Entry> beforeReady = folder;
    // Flags of 0 keep this entry on the folder alone. FILE_ADD_FILE is the same bit as
    // FILE_WRITE_DATA, so if inherited it would let the user rewrite the files inside.
    beforeReady.push_back({user.c_str(), FILE_ADD_FILE, 0});
    ExpectEntries(RunFolderAccessList(user, true), beforeReady);

    // The same four entries without inheritance flags, since a file has nothing below it to pass
    // them to.
    std::vector<Entry> file = folder;
    for (Entry& entry : file)
        entry.flags = 0;
    ExpectEntries(RunFileAccessList(user), file);
}

// Opens `path` as another program of the same user would; 0 or the system's error.
DWORD OpenFor(const std::wstring& path, DWORD access) {
    // Shares everything, so a sharing violation comes from how another handle was opened and not
    // from this call. The backup flag lets the function open folders too.
    orvane::core::UniqueHandle file(
        ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? 0 : ::GetLastError();
}

// Returns the system's error, or 0 after moving the item back, so that later checks still find it
// under its own name.
DWORD Rename(const std::wstring& path) {
    const std::wstring aside = path + L".aside";
    if (!::MoveFileExW(path.c_str(), aside.c_str(), 0)) return ::GetLastError();
    ::MoveFileExW(aside.c_str(), path.c_str(), 0);
    return 0;
}

TEST(RunFolderLock, HeldFilesAndFolderCanBeReadButNotRenamedRewrittenOrRemoved) {
    ScratchFolder scratch(L"run-folder-lock");
    const std::wstring folder = scratch / L"run";
    const std::wstring program = folder + L"\\OrvaneToolbox.exe";
    orvane::core::CreateDirectories(folder);
    {
        RunFolderLock lock(folder);
        orvane::core::WriteWholeFile(program, "carried bytes");
        lock.Hold(program, "carried bytes");
        // Has to come before CloseToNewFiles, which is given the name of this file as one the
        // folder may hold.
        orvane::core::WriteWholeFile(folder + L"\\gui-visible.txt", "GUI_VISIBLE");
        lock.CloseToNewFiles(L"gui-visible.txt");

        // A sharing violation, and not an access-denied error, shows that the refusal comes from
        // open handles rather than from the access list.
        EXPECT_EQ(Rename(program), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(OpenFor(program, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(OpenFor(program, DELETE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(Rename(folder), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // Reading must stay possible while the lock is held.
        EXPECT_EQ(OpenFor(program, GENERIC_READ), 0u);
        EXPECT_EQ(orvane::core::ReadWholeFile(program), "carried bytes");
    }
    // Let go: the folder is removed as at the end of a run.
    EXPECT_TRUE(orvane::core::RemoveTree(folder));
    EXPECT_FALSE(orvane::core::PathExists(folder));
}

// A file another program of the user put into the folder while files could be added (a program
// under the name of a carried file the build did not carry) fails the run; the carried files
// and the ready file are all the folder may hold.
TEST(RunFolderLock, AFileNobodyCarriedIsFoundWhenTheFolderCloses) {
    ScratchFolder scratch(L"run-folder-planted");
    const std::wstring folder = scratch / L"run";
    const std::wstring program = folder + L"\\OrvaneToolbox.exe";
    const std::wstring planted = folder + L"\\Ninite Brave Chrome VLC Installer.exe";
    // The first round is the control: with only the held program and the ready file, closing must
    // succeed. The second adds one foreign file and must fail, naming that file.
    for (const bool plant : {false, true}) {
        orvane::core::CreateDirectories(folder);
        {
            RunFolderLock lock(folder);
            orvane::core::WriteWholeFile(program, "carried bytes");
            lock.Hold(program, "carried bytes");
            if (plant) orvane::core::WriteWholeFile(planted, "MZ");
            orvane::core::WriteWholeFile(folder + L"\\gui-visible.txt", "GUI_VISIBLE");
            try {
                lock.CloseToNewFiles(L"gui-visible.txt");
                // Reached only when closing did not throw, which is right only for the round
                // without the foreign file.
                EXPECT_FALSE(plant) << "the planted file is not seen";
            } catch (const orvane::core::Error& error) {
                EXPECT_TRUE(plant) << orvane::core::WideToUtf8(error.message());
                EXPECT_EQ(error.message(), UnexpectedFileMessage(planted));
            }
        }
        // The lock is gone by now in both rounds, so the folder can be removed even after the
        // refusal.
        EXPECT_TRUE(orvane::core::RemoveTree(folder));
    }
}

TEST(RunFolderLock, AFileChangedBetweenWritingAndHoldingIsRefused) {
    ScratchFolder scratch(L"run-folder-changed");
    const std::wstring program = scratch / L"OrvaneToolbox.exe";
    // Declared after `scratch`, so it is destroyed first and lets go before the scratch folder is
    // cleaned up.
    RunFolderLock lock(scratch.path());
    // The first pair has 13 bytes on both sides, so comparing sizes alone would miss it. The
    // others are longer (22 bytes), cut short (7) and empty.
    const struct {
        const char* written;
        const char* onDisk;
    } cases[] = {
        {"carried bytes", "planted bytes"}, // same size, other content
        {"carried bytes", "carried bytes and more"},
        {"carried bytes", "carried"},
        {"carried bytes", ""},
    };
    for (const auto& c : cases) {
        orvane::core::WriteWholeFile(program, c.onDisk);
        try {
            lock.Hold(program, c.written);
            ADD_FAILURE() << "held a file holding " << c.onDisk;
        } catch (const orvane::core::SystemError& error) {
            EXPECT_EQ(error.code(), static_cast<DWORD>(ERROR_FILE_INVALID)) << c.onDisk;
            // Only the start of the message is compared; what follows the colon is left open.
            EXPECT_EQ(error.message().rfind(L"relire " + program + L" : ", 0), 0u) << c.onDisk;
        }
    }
}

} // namespace
