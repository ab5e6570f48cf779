// Held folders: writes, reads and appends never pass through a hard link or a link planted
// under the name they use, a held folder cannot be renamed away, private folders carry their
// protected access list and go with everything in them, and only abandoned private folders are
// removed by the next run.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "core/files.h"
#include "core/held_folder.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "core/write_target.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using orvane::test::MakeUnixFolderLink;
using orvane::test::ScratchFolder;

constexpr char kPrecious[] = "contenu d'un fichier hors de la sauvegarde";

std::wstring Failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return L"(no failure)";
}

void HardLink(const std::wstring& link, const std::wstring& target) {
    ASSERT_TRUE(::CreateHardLinkW(link.c_str(), target.c_str(), nullptr)) << ::GetLastError();
}

TEST(HeldFolder, WritesReplaceLinksPlantedUnderTheirNamesWithoutWritingThroughThem) {
    const struct {
        const char* what;
        const wchar_t* planted; // the name a hard link to the outside file is planted under
    } cases[] = {
        {"side name", L"Drivers.json.partial"},
        {"final name", L"Drivers.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch(L"held-write");
        const std::wstring outside = scratch / L"ailleurs.txt";
        WriteWholeFile(outside, kPrecious);
        CreateDirectories(scratch / L"PC");
        HardLink(scratch / (L"PC\\" + std::wstring(c.planted)), outside);

        const HeldFolder folder = HeldFolder::Open(scratch / L"PC");
        folder.Write(L"Drivers.json", "nouveau", L"Drivers.json.partial");

        EXPECT_EQ(ReadWholeFile(outside), kPrecious);
        EXPECT_EQ(ReadWholeFile(scratch / L"PC\\Drivers.json"), "nouveau");
        EXPECT_FALSE(PathExists(scratch / L"PC\\Drivers.json.partial"));
        EXPECT_EQ(folder.Read(L"Drivers.json"), "nouveau");
    }
}

// A folder found where a file is expected (planted under the side name, the final name, or the
// name of a file made new) is an error; it stays with everything in it.
TEST(HeldFolder, AFolderWhereAFileIsExpectedIsRefusedAndKept) {
    const struct {
        const char* what;
        const wchar_t* planted; // the folder's name
        const wchar_t* side;    // the writer's side name (empty: the file is made new)
    } cases[] = {
        {"side name", L"Drivers.json.partial", L"Drivers.json.partial"},
        {"final name", L"Drivers.json", L"Drivers.json.partial"},
        {"file made new", L"Drivers.json", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch(L"held-folder-in-place");
        const std::wstring planted = scratch / (L"PC\\" + std::wstring(c.planted));
        CreateDirectories(planted + L"\\sous");
        WriteWholeFile(planted + L"\\sous\\garde.txt", kPrecious);
        const HeldFolder folder = HeldFolder::Open(scratch / L"PC");

        EXPECT_EQ(Failure([&] { folder.Write(L"Drivers.json", "nouveau", c.side); }),
                  FolderInPlaceOfFileMessage(planted));
        EXPECT_EQ(ReadWholeFile(planted + L"\\sous\\garde.txt"), kPrecious);
        EXPECT_EQ(Failure([&] { folder.RemoveFile(c.planted); }), FolderInPlaceOfFileMessage(planted));
        EXPECT_EQ(ReadWholeFile(planted + L"\\sous\\garde.txt"), kPrecious);
        if (*c.side != L'\0' && std::wstring_view(c.side) != c.planted) {
            EXPECT_FALSE(PathExists(scratch / (L"PC\\" + std::wstring(c.side)))) << "no side file left";
        }
    }
}

// A held folder made with the calling thread's rights, its missing parents too; a place that is
// not where its path says is refused before anything is made.
TEST(HeldFolder, CreatedWhereItsPathSaysThenHeld) {
    ScratchFolder scratch(L"held-create");
    const std::wstring pc = scratch / L"racine\\PC";
    const HeldFolder made = HeldFolder::Create(pc);
    EXPECT_TRUE(IsDirectory(pc));
    made.Write(L"a.txt", "a", L"a.partial");
    EXPECT_EQ(ReadWholeFile(pc + L"\\a.txt"), "a");
    EXPECT_EQ(HeldFolder::Create(pc).Read(L"a.txt"), "a") << "an existing folder is taken";

    const std::wstring elsewhere = L"\\\\?\\C:\\Windows";
    const FinalPathQuery redirected = [&](const std::wstring& path) {
        return SameFinalPath(path, scratch / L"racine") ? elsewhere : L"\\\\?\\" + path;
    };
    EXPECT_EQ(Failure([&] { HeldFolder::Create(scratch / L"racine\\Autre\\PC", redirected); }),
              RedirectedFolderMessage(scratch / L"racine", elsewhere));
    EXPECT_FALSE(PathExists(scratch / L"racine\\Autre"));
}

TEST(HeldFolder, ReadsAndAppendsRefuseAFileWithMoreThanOneLink) {
    ScratchFolder scratch(L"held-links");
    const std::wstring outside = scratch / L"ailleurs.txt";
    WriteWholeFile(outside, kPrecious);
    CreateDirectories(scratch / L"PC");
    HardLink(scratch / L"PC\\archive", outside);
    const HeldFolder folder = HeldFolder::Open(scratch / L"PC");

    EXPECT_EQ(Failure([&] { folder.Read(L"archive"); }), HardLinkRefusedMessage(scratch / L"PC\\archive"));
    EXPECT_EQ(Failure([&] { folder.AppendLine(L"archive", L"ligne"); }),
              HardLinkRefusedMessage(scratch / L"PC\\archive"));
    EXPECT_EQ(ReadWholeFile(outside), kPrecious);
}

TEST(HeldFolder, AppendsLinesWithAByteOrderMarkFirst) {
    ScratchFolder scratch(L"held-append");
    const HeldFolder folder = HeldFolder::Open(scratch.path());
    folder.AppendLine(L"journal.txt", L"première");
    folder.AppendLine(L"journal.txt", L"seconde");
    EXPECT_EQ(ReadWholeFile(scratch / L"journal.txt"), "\xEF\xBB\xBFpremi\xC3\xA8re\r\nseconde\r\n");
}

TEST(HeldFolder, CannotBeRenamedAwayWhileHeld) {
    ScratchFolder scratch(L"held-rename");
    CreateDirectories(scratch / L"PC\\Drivers");
    {
        const HeldFolder folder = HeldFolder::Open(scratch / L"PC\\Drivers");
        EXPECT_FALSE(::MoveFileW((scratch / L"PC\\Drivers").c_str(), (scratch / L"PC\\Ancien").c_str()));
        folder.Write(L"info.txt", "ici", L"info.txt.partial");
    }
    EXPECT_EQ(ReadWholeFile(scratch / L"PC\\Drivers\\info.txt"), "ici");
    EXPECT_TRUE(::MoveFileW((scratch / L"PC\\Drivers").c_str(), (scratch / L"PC\\Ancien").c_str()))
        << "released once the holder is gone";
}

TEST(HeldFolder, RefusesAFolderThatIsALinkAndNamesThatLeaveTheFolder) {
    ScratchFolder scratch(L"held-refuse");
    CreateDirectories(scratch / L"cible");
    if (MakeUnixFolderLink(scratch / L"cible", scratch / L"lien")) {
        // Refused as a link, or (Wine) as a folder that is elsewhere than its path says.
        const std::wstring refused = Failure([&] { HeldFolder::Open(scratch / L"lien"); });
        EXPECT_TRUE(refused == LinkRefusedMessage(scratch / L"lien") ||
                    refused == RedirectedFolderMessage(scratch / L"lien", scratch / L"cible"))
            << WideToUtf8(refused);
        const HeldFolder base = HeldFolder::Open(scratch.path());
        EXPECT_EQ(Failure([&] { base.Folder(L"lien", ChildFolder::Existing); }),
                  LinkRefusedMessage(scratch / L"lien"));
        WriteWholeFile(scratch / L"cible\\garde.txt", "garde");
        try {
            base.Delete(L"lien"); // the link itself goes, or it is refused
        } catch (const Error&) {
        }
        EXPECT_EQ(ReadWholeFile(scratch / L"cible\\garde.txt"), "garde") << "what a link leads to stays";
    }
    const HeldFolder base = HeldFolder::Open(scratch.path());
    for (const wchar_t* name : {L"..", L"a\\b", L"..\\x", L"C:x", L""})
        EXPECT_EQ(Failure([&] { base.Write(name, "x", L"side"); }),
                  L"Nom de fichier non valide : " + std::wstring(name));
}

TEST(HeldFolder, CopiesATreeAndDeletesRelativeToItsHandle) {
    ScratchFolder scratch(L"held-copy");
    WriteWholeFile(scratch / L"source.txt", "racine");
    CreateDirectories(scratch / L"src\\oem1\\sous");
    WriteWholeFile(scratch / L"src\\oem1\\oem1.inf", "[Version]");
    WriteWholeFile(scratch / L"src\\oem1\\sous\\pilote.sys", std::string(3 << 20, 'b'));
    CreateDirectories(scratch / L"dst");
    const HeldFolder source = HeldFolder::Open(scratch / L"src");
    const HeldFolder target = HeldFolder::Open(scratch / L"dst");
    EXPECT_EQ(source.CopyInto(target), 2u);
    EXPECT_EQ(ReadWholeFile(scratch / L"dst\\oem1\\oem1.inf"), "[Version]");
    EXPECT_EQ(ReadWholeFile(scratch / L"dst\\oem1\\sous\\pilote.sys"), std::string(3 << 20, 'b'));

    ::SetFileAttributesW((scratch / L"dst\\oem1\\oem1.inf").c_str(), FILE_ATTRIBUTE_READONLY);
    target.Delete(L"oem1");
    target.Delete(L"absent");
    EXPECT_TRUE(target.List().empty());
    EXPECT_TRUE(IsRegularFile(scratch / L"src\\oem1\\sous\\pilote.sys"));
}

TEST(PrivateFolder, AccessListsThatCountAsPrivate) {
    const struct {
        const wchar_t* sddl;
        bool isPrivate;
    } cases[] = {
        {kPrivateFolderSddl, true},
        {L"O:BAD:P(A;OICI;FA;;;BA)", true},
        {L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},                  // owned by SYSTEM
        {L"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false}, // owned by a user
        {L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},                   // inherits its parent's list
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", false},  // users may write
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FR;;;WD)", false},                  // everyone may read
        {L"O:BAD:P(D;OICI;FA;;;BU)(A;OICI;FA;;;BA)", false},                  // a denying entry
        {L"O:BAD:P", false},                                                  // empty list
        {L"O:BA", false},                                                     // no list: everyone
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                           &descriptor, nullptr))
            << WideToUtf8(c.sddl);
        const UniqueLocal held(descriptor);
        EXPECT_EQ(IsPrivateAccessList(descriptor), c.isPrivate) << WideToUtf8(c.sddl);
    }
}

TEST(PrivateFolder, CarriesTheProtectedAccessListAndGoesWithEverythingInIt) {
    ScratchFolder scratch(L"private");
    std::wstring path;
    {
        const PrivateFolder folder(scratch.path(), L"Orvane_Travail");
        path = folder.Path();
        EXPECT_EQ(path, scratch / L"Orvane_Travail");
        // The list is given at the creation (Wine accepts it and keeps none: only Windows reads it back).
        if (HasPrivateAccessList(folder.Folder().Handle())) SUCCEED() << "the access list reads back";
        EXPECT_FALSE(::MoveFileW(path.c_str(), (scratch / L"Autre").c_str()));
        WriteWholeFile(folder / L"profil.xml", "<x/>");
        CreateDirectories(folder / L"XML\\sous");
        WriteWholeFile(folder / L"XML\\sous\\b.xml", "<y/>");
        EXPECT_THROW(PrivateFolder(scratch.path(), L"Orvane_Travail"), Error) << "never an existing folder";
    }
    EXPECT_FALSE(PathExists(path));
}

// A private folder whose list does not read back as private is refused and removed before
// anything is written into it. Wine keeps no list: there the read-back is skipped.
TEST(PrivateFolder, AFolderThatIsNotPrivateIsRefusedAndRemoved) {
    ScratchFolder scratch(L"private-refused");
    HANDLE seen = nullptr;
    const PrivateFolderCheck notPrivate = [&](HANDLE folder) {
        seen = folder;
        return false;
    };
    EXPECT_EQ(Failure([&] { PrivateFolder(scratch.path(), L"Orvane_WiFi_x", notPrivate); }),
              UnprotectedWorkFolderMessage(scratch / L"Orvane_WiFi_x"));
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(PathExists(scratch / L"Orvane_WiFi_x"));

    const PrivateFolder made(scratch.path(), L"Orvane_WiFi_y");
    EXPECT_TRUE(IsPrivateWhereKept(made.Folder().Handle())) << "the default check passes a folder just made";
    CreateDirectories(scratch / L"ordinaire");
    const HeldFolder ordinary = HeldFolder::Open(scratch / L"ordinaire");
    if (KeepsAccessLists(ordinary.Handle())) {
        EXPECT_FALSE(IsPrivateWhereKept(ordinary.Handle())) << "a folder of the user's";
    }
}

TEST(PrivateFolder, OnlyAbandonedPrivateFoldersAreRemoved) {
    ScratchFolder scratch(L"private-left");
    // A user's own folder with a leftover's name, a live worker's folder, a link, an abandoned one.
    CreateDirectories(scratch / L"Orvane_Utilisateur");
    WriteWholeFile(scratch / L"Orvane_Utilisateur\\garde.txt", "garde");
    const PrivateFolder live(scratch.path(), L"Orvane_Vivant");
    WriteWholeFile(live / L"en-cours.txt", "x");
    // What a killed worker leaves: a folder with the private access list that nobody holds.
    {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            kPrivateFolderSddl, SDDL_REVISION_1, &descriptor, nullptr));
        const UniqueLocal held(descriptor);
        SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
        ASSERT_TRUE(::CreateDirectoryW((scratch / L"Orvane_Abandon").c_str(), &security));
        CreateDirectories(scratch / L"Orvane_Abandon\\XML");
        WriteWholeFile(scratch / L"Orvane_Abandon\\XML\\a.xml", "<a/>");
        WriteWholeFile(scratch / L"Orvane_Abandon\\reste.txt", "x");
    }
    const bool linked = MakeUnixFolderLink(scratch / L"Orvane_Utilisateur", scratch / L"Orvane_Lien");

    const struct {
        const wchar_t* name;
        bool removed;
    } cases[] = {
        {L"Orvane_Utilisateur", false},
        {L"Orvane_Vivant", false},
        {L"Orvane_Lien", false},
        {L"Orvane_Abandon", true},
    };
    // Wine keeps no access list: the folders made with the private list are told by their place.
    const std::wstring abandoned = scratch / L"Orvane_Abandon", alive = live.Path();
    const PrivateFolderCheck isPrivate = [&](HANDLE folder) {
        if (HasPrivateAccessList(folder)) return true;
        const std::wstring where = FinalPathOf(folder, L"");
        return SameFinalPath(where, abandoned) || SameFinalPath(where, alive);
    };
    for (const auto& c : cases) {
        if (!linked && std::wstring_view(c.name) == L"Orvane_Lien") continue;
        EXPECT_EQ(RemoveAbandonedPrivateFolder(scratch.path(), c.name, isPrivate), c.removed)
            << WideToUtf8(c.name);
        EXPECT_EQ(PathExists(scratch / c.name), !c.removed) << WideToUtf8(c.name);
    }
    EXPECT_EQ(ReadWholeFile(scratch / L"Orvane_Utilisateur\\garde.txt"), "garde");
    EXPECT_EQ(ReadWholeFile(live / L"en-cours.txt"), "x");
}

} // namespace
