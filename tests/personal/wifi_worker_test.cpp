// The Wi-Fi worker's decisions, its refusals before any tool runs, and the removal of work
// folders that killed workers left behind. Whole runs with a fake netsh.exe are end-to-end
// tests (tests/e2e/test_wifi_worker.py).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "../core/kept_access_lists.h"
#include "../core/scratch.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/held_folder.h"
#include "core/secret.h"
#include "core/text.h"
#include "core/access_list.h"
#include "core/error.h"
#include "core/unique_handle.h"
#include "personal/wifi_archive.h"
#include "personal/wifi_places.h"
#include "personal/wifi_worker.h"
#include "personal/zip.h"

namespace orvane::personal {
namespace {

// These functions are checked on literal values alone: no file, no tool and no worker run is
// involved.
TEST(WifiWorker, Decisions) {
    EXPECT_EQ(WifiArchivePath(L"E:\\Sauvegarde\\PC"), L"E:\\Sauvegarde\\PC\\WiFi\\Tous-les-reseaux.orvwifi");
    // Each element is one argument for the tool. The `key=clear` element is what makes netsh write
    // the Wi-Fi keys readable, which is why the folder receiving the files has to be private.
    EXPECT_EQ(
        WifiExportArguments(L"C:\\t\\XML"),
        (std::vector<std::wstring>{L"wlan", L"export", L"profile", L"folder=C:\\t\\XML", L"key=clear"}));
    // The path holds a space and still stays one element without quotes. Quoting belongs to the
    // step that builds the command line, and adding quotes here would break this equality.
    EXPECT_EQ(
        WifiImportArguments(L"C:\\t\\a b.xml"),
        (std::vector<std::wstring>{L"wlan", L"add", L"profile", L"filename=C:\\t\\a b.xml", L"user=all"}));

    // A line end closes a line instead of opening an empty one, so "un\r\n" gives "un". Empty
    // lines in front or in the middle still count and are joined with one space each:
    // "\r\nun\r\n\r\ndeux" holds the lines "", "un", "" and "deux", hence one leading space and
    // two before "deux".
    const std::pair<const wchar_t*, const wchar_t*> outputs[] = {
        {L"", L""},
        {L"un\r\n", L"un"},
        {L"un\r\ndeux\r\n", L"un deux"},
        {L"\r\nun\r\n\r\ndeux", L" un  deux"},
        {L"seul", L"seul"},
    };
    for (const auto& [output, joined] : outputs)
        EXPECT_EQ(JoinedOutputLines(output), joined) << core::WideToUtf8(output);

    // A work folder's name is the prefix followed by exactly 32 lowercase hexadecimal digits. The
    // cleanup deletes folders, so the match is strict: uppercase digits, 16 missing digits or
    // more, one digit too many, a prefix in another case and the neighbouring `Orvane_WiFiKey_`
    // prefix are refused below.
    EXPECT_TRUE(core::IsPrefixedGuidName(L"Orvane_WiFi_0123456789abcdef0123456789abcdef", kWifiWorkPrefix));
    for (const wchar_t* name :
         {L"Orvane_WiFi_0123456789ABCDEF0123456789abcdef", L"Orvane_WiFi_0123",
          L"Orvane_WiFi_0123456789abcdef0123456789abcdef0", L"orvane_wifi_0123456789abcdef0123456789abcdef",
          L"Orvane_WiFiKey_0123456789abcdef0123456789abcdef"})
        EXPECT_FALSE(core::IsPrefixedGuidName(name, kWifiWorkPrefix)) << core::WideToUtf8(name);

    // Case does not matter, but the dot does: "xml" alone is a name without an extension, and
    // ".xmlx" is not accepted for starting the same way.
    EXPECT_TRUE(HasXmlExtension(L"Wi-Fi-Box.XML"));
    EXPECT_FALSE(HasXmlExtension(L"notes.xmlx"));
    EXPECT_FALSE(HasXmlExtension(L"xml"));

    EXPECT_EQ(WifiBackupMessage(5, L"E:\\x.orvwifi"),
              L"5 réseau(x) Wi-Fi sauvegardé(s) en archive chiffrée dans : E:\\x.orvwifi");
    // The restored count comes first and the count found in the backup second; swapping two
    // integers would compile without a warning, so the values differ here.
    EXPECT_EQ(WifiRestoreMessage(4, 5),
              L"4 profil(s) Wi-Fi restauré(s) sur 5 présents dans la sauvegarde. Certains "
              L"Wi-Fi d'entreprise peuvent nécessiter une réauthentification.");
    EXPECT_EQ(WifiReceiptNotice(5), L"5 profils archivés et chiffrés.");
}

// Four folders separate the conditions for removal. A folder goes only when its name matches, it
// is judged private and no worker holds it; each of the three that stay in the first pass fails
// one of these.
TEST(WifiWorker, FoldersOfKilledWorkersAreRemovedAndLiveOnesKept) {
    test::ScratchFolder temp(L"wifi_abandoned");
    const std::wstring dead = temp / L"Orvane_WiFi_22222222222222222222222222222222";
    // The name has the right form, so only the answer of `isPrivate` keeps this folder.
    const std::wstring users = temp / L"Orvane_WiFi_33333333333333333333333333333333";
    // The text after the prefix is not 32 hexadecimal digits, so the name alone keeps this folder.
    const std::wstring other = temp / L"Orvane_WiFi_autre";
    // The object stands for a running worker that holds its folder. It sits in a `unique_ptr` so
    // that the test can end the hold at a chosen moment, between the two cleanup passes.
    auto live =
        std::make_unique<core::PrivateFolder>(temp.path(), L"Orvane_WiFi_11111111111111111111111111111111");
    const std::wstring livePath = live->Path();
    // Each folder gets a file two levels down, so removing the dead one takes a recursive delete;
    // removing an empty directory would not be enough.
    for (const auto& folder : {livePath, dead, users, other}) {
        core::CreateDirectories(core::JoinPath(folder, L"XML"));
        core::WriteWholeFile(core::JoinPath(folder, L"XML\\profil.xml"), "<clé en clair/>");
    }
    // Wine keeps no access list: the folders made private (the live one and the one a killed
    // worker left) are told by their place; the user's own folder is not one of them.
    const core::PrivateFolderCheck isPrivate = [&](HANDLE folder) {
        // The callback receives only a handle, so the path is asked back from it and compared in
        // final form, which does not depend on how the temporary folder was spelled.
        const std::wstring where = core::FinalPathOf(folder, L"");
        return core::SameFinalPath(where, dead) || core::SameFinalPath(where, livePath);
    };

    RemoveAbandonedWifiFolders(temp.path(), isPrivate);
    // The nested file is checked rather than the folder, because a cleanup that emptied the live
    // folder and then failed to remove the folder itself would otherwise go unnoticed.
    EXPECT_TRUE(core::PathExists(core::JoinPath(livePath, L"XML\\profil.xml"))) << "a live worker's folder";
    EXPECT_FALSE(core::PathExists(dead));
    EXPECT_TRUE(core::PathExists(core::JoinPath(users, L"XML\\profil.xml"))) << "a folder the user made";
    EXPECT_TRUE(core::PathExists(other));

    // The worker is killed: its folder stays, no longer held, and goes with the next run.
    live->Keep();
    // Destroying the object ends the hold. Without the `Keep` call before it, the folder would go
    // with the object and the second pass would have nothing to prove.
    live.reset();
    EXPECT_TRUE(core::PathExists(livePath));
    // The callback still calls this folder private, as in the first pass. The hold is the only
    // thing that changed, so the removal shows that the hold was what protected it.
    RemoveAbandonedWifiFolders(temp.path(), isPrivate);
    EXPECT_FALSE(core::PathExists(livePath));
    EXPECT_TRUE(core::PathExists(users));
}

// Each case gets past the checks of the cases before it and stops at the next one, so the table
// also fixes their order: rights, target, presence of the password, its length, then the archive.
TEST(WifiWorker, RefusalsBeforeAnyToolRuns) {
    test::ScratchFolder scratch(L"wifi_refusals");
    const std::wstring shortKey = scratch / L"short.dat", goodKey = scratch / L"good.dat";
    // "7 chars" is exactly seven characters, one under the minimum of eight, so this file tests
    // the boundary itself.
    core::WriteOrvaneSecret(shortKey, L"7 chars");
    core::WriteOrvaneSecret(goodKey, L"assez long");
    struct Case {
        bool admin;
        std::wstring target, passwordFile;
        const char* message;
    };
    // The first case also has a target outside the allowed root, yet the message is about rights:
    // that check comes before the one on places. A target made of blanks counts as missing.
    const Case cases[] = {
        {false, L"E:\\PC", goodKey, "Droits administrateur requis pour exporter les clés Wi-Fi."},
        {true, L"  ", goodKey, "Dossier de PC manquant."},
        {true, scratch / L"PC", scratch / L"absent.dat", "Mot de passe absent."},
        {true, scratch / L"PC", shortKey, "Mot de passe trop court (minimum 8 caractères)."},
        {true, scratch / L"PC", goodKey, "Archive Wi-Fi introuvable dans cette sauvegarde."},
    };
    for (const auto& c : cases) {
        core::WorkerRequest p;
        p.action = core::Mode::WiFiRestore;
        p.target = c.target;
        p.passwordFile = c.passwordFile;
        p.resultPath = scratch / L"result.json";
        // The scratch folder serves as the user's temporary folder, where the password files must
        // lie directly; that is why `short.dat` and `good.dat` are written at its top level.
        p.logPath = scratch / L"log.txt";
        // A tool that cannot start: any call would fail the run with another message.
        WifiWorkerSystem system{[&] { return c.admin; }, scratch / L"absent-netsh.exe", scratch.path(), {}};
        system.allowedRoots = {scratch.path()};
        system.workBase = scratch.path();
        EXPECT_EQ(RunWifiWorker(p, system), 1) << c.message;
        // The JSON starts after three bytes, the length of the UTF-8 byte order mark that the log
        // check below spells out.
        const auto record = nlohmann::json::parse(core::ReadWholeFile(p.resultPath).substr(3));
        EXPECT_EQ(record["Message"], c.message);
        EXPECT_EQ(record["Success"], false);
        EXPECT_EQ(record["Count"], 0);
        const std::string log = core::ReadWholeFile(p.logPath);
        // The literal is split after `\xBF` because a hexadecimal escape takes as many hex digits
        // as follow it: joined to "ERREUR", the E would become part of the escape. The whole log
        // is compared, so a second line would fail the test as well.
        EXPECT_EQ(log, "\xEF\xBB\xBF"
                       "ERREUR : " +
                           std::string(c.message) + "\r\n");
        // The comparison above is on the whole file, so each case must start without the log of
        // the previous one. This also keeps an old log from passing for that of a run that wrote
        // none.
        core::DeleteIfPresent(p.logPath);
        // No work folder was left (the system's temporary folder is the scratch folder here).
        WIN32_FIND_DATAW data;
        // A search without a match returns an invalid handle, which the wrapper treats as empty; a
        // folder left behind would make it true.
        core::UniqueFind find(::FindFirstFileW((scratch / L"Orvane_WiFi_*").c_str(), &data));
        EXPECT_FALSE(find) << c.message;
    }
}

} // namespace
} // namespace orvane::personal

namespace orvane::personal {
namespace {

// The list has a fixed head, the desktop and then the folder at the root of C:, followed by the
// backup folders root by root. The disk is replaced by a function that returns names, so the
// drives named here need not exist.
TEST(WifiPlaces, DesktopCDestinationThenTheFoldersOfTheRoots) {
    // The names for E: come back unsorted, so the expected order Atelier, bravo, zulu shows that
    // each root's folders are sorted. Sorting stays within a root: F:'s Atelier comes after E:'s
    // zulu. G: returns nothing and adds no item.
    const auto folders = [](const std::wstring& root) {
        if (root == L"E:\\Sauvegarde Tools Orvane")
            return std::vector<std::wstring>{L"zulu", L"Atelier", L"bravo"};
        if (root == L"F:\\Sauvegarde Tools Orvane") return std::vector<std::wstring>{L"Atelier"};
        return std::vector<std::wstring>{};
    };
    const std::vector<std::wstring> roots = {L"E:\\Sauvegarde Tools Orvane", L"F:\\Sauvegarde Tools Orvane",
                                             L"G:\\Vide"};
    const std::wstring desktop = L"C:\\Users\\moi\\OneDrive\\Bureau";
    struct Case {
        const char* what;
        bool set;
        std::wstring root, pc;
        std::vector<std::wstring> texts;
        size_t selected;
    };
    const std::wstring bureau = L"BUREAU WINDOWS — Sauvegarde Wi-Fi Orvane",
                       disque = L"DISQUE C: — Sauvegarde Wi-Fi Orvane";
    const std::wstring atelier = L"Atelier [Sauvegarde Tools Orvane]";
    // Without a destination the selection is 0, the desktop, and the root given is ignored. With
    // E:'s Atelier the text stands at 2 and 5 and the first is selected. A destination found in no
    // root is inserted at 2 and selected, which moves the folders after it down by one and makes
    // seven items.
    const Case cases[] = {
        {"no destination",
         false,
         L"D:\\Sauvegarde Tools Orvane",
         L"",
         {bureau, disque, atelier, L"bravo [Sauvegarde Tools Orvane]", L"zulu [Sauvegarde Tools Orvane]",
          atelier},
         0},
        {"destination among the folders: the first of that text",
         true,
         L"E:\\Sauvegarde Tools Orvane",
         L"Atelier",
         {bureau, disque, atelier, L"bravo [Sauvegarde Tools Orvane]", L"zulu [Sauvegarde Tools Orvane]",
          atelier},
         2},
        {"destination not yet on disk: added third",
         true,
         L"H:\\Sauvegarde Tools Orvane",
         L"Nouveau",
         {bureau, disque, L"Nouveau [Sauvegarde Tools Orvane]", atelier, L"bravo [Sauvegarde Tools Orvane]",
          L"zulu [Sauvegarde Tools Orvane]", atelier},
         2},
    };
    for (const auto& c : cases) {
        const WifiPlaces places = BuildWifiPlaces(desktop, c.set, c.root, c.pc, roots, folders);
        std::vector<std::wstring> texts;
        for (const auto& item : places.items)
            texts.push_back(item.text);
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(places.selected, c.selected) << c.what;
        // Both fixed places use the same folder name, once below the desktop path passed in and
        // once at the root of C:. They are checked in every case because the destination must not
        // shift them.
        EXPECT_EQ(places.items[0].folder, L"C:\\Users\\moi\\OneDrive\\Bureau\\Sauvegarde Wi-Fi Orvane");
        EXPECT_EQ(places.items[1].folder, L"C:\\Sauvegarde Wi-Fi Orvane");
        // Two items of the same text keep their own folders.
        EXPECT_EQ(places.items.back().folder, L"F:\\Sauvegarde Tools Orvane\\Atelier") << c.what;
        // Only the folder at the root of C: is made private before a job.
        for (size_t i = 0; i < places.items.size(); ++i)
            EXPECT_EQ(places.items[i].makePrivate, i == 1) << c.what << " " << i;
    }
    // The loop checks only the text of the inserted item; this checks that its folder is the
    // destination's root joined with the PC's name, although no such folder was listed.
    EXPECT_EQ(BuildWifiPlaces(desktop, true, L"H:\\Sauvegarde Tools Orvane", L"Nouveau", roots, folders)
                  .items[2]
                  .folder,
              L"H:\\Sauvegarde Tools Orvane\\Nouveau");
}

// The verdict depends on the four values passed in alone, so links and foreign owners can be
// tested without creating any on disk.
TEST(WifiPlaces, WhatAnExistingPrivatePlaceMayBe) {
    const std::wstring user = L"S-1-5-21-10-20-30-1001";
    struct Case {
        const char* what;
        DWORD attributes;
        bool elsewhere;
        std::wstring owner;
        WifiPlaceVerdict verdict;
    };
    // Links are judged before the folder attribute: a link to a file has no directory attribute
    // and still gives `Link`, not `NotAFolder`. A link is recognised by its reparse attribute or
    // by the open having ended elsewhere, when the attributes show nothing. Only the user and
    // Administrators (S-1-5-32-544) are accepted as owners; SYSTEM (S-1-5-18) is refused like any
    // other account.
    const Case cases[] = {
        {"the user's folder", FILE_ATTRIBUTE_DIRECTORY, false, user, WifiPlaceVerdict::Use},
        {"Administrators' folder", FILE_ATTRIBUTE_DIRECTORY, false, L"S-1-5-32-544", WifiPlaceVerdict::Use},
        {"another account's folder", FILE_ATTRIBUTE_DIRECTORY, false, L"S-1-5-21-10-20-30-1002",
         WifiPlaceVerdict::ForeignOwner},
        {"SYSTEM's folder", FILE_ATTRIBUTE_DIRECTORY, false, L"S-1-5-18", WifiPlaceVerdict::ForeignOwner},
        {"a junction of the user", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false, user,
         WifiPlaceVerdict::Link},
        {"a link the open followed", FILE_ATTRIBUTE_DIRECTORY, true, user, WifiPlaceVerdict::Link},
        {"a link to a file", FILE_ATTRIBUTE_REPARSE_POINT, false, user, WifiPlaceVerdict::Link},
        {"a file", FILE_ATTRIBUTE_ARCHIVE, false, user, WifiPlaceVerdict::NotAFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeWifiPlace(c.attributes, c.elsewhere, c.owner, user), c.verdict) << c.what;
    EXPECT_EQ(
        WifiPlaceRefusal(WifiPlaceVerdict::Link, L"C:\\Sauvegarde Wi-Fi Orvane"),
        L"Le dossier C:\\Sauvegarde Wi-Fi Orvane est un lien (jonction ou lien symbolique) : choisis un "
        L"autre emplacement.");
    EXPECT_EQ(WifiPlaceRefusal(WifiPlaceVerdict::ForeignOwner, L"C:\\Sauvegarde Wi-Fi Orvane"),
              L"Le dossier C:\\Sauvegarde Wi-Fi Orvane appartient à un autre compte : choisis un autre "
              L"emplacement.");
    // In this notation `P` cuts inheritance from the parent, `OICI` passes an entry on to files
    // and subfolders, `FA` is full access and `BA` is the Administrators group. Without `P`, the
    // rights set at the root of C: would be added to these two.
    EXPECT_EQ(WifiPlaceAccessList(user), L"D:P(A;OICI;FA;;;S-1-5-21-10-20-30-1001)(A;OICI;FA;;;BA)");
}

// The places a Wi-Fi worker takes: those the dialog offers, and nothing beside, below or above.
TEST(WifiPlaces, TheWorkerTakesOnlyThePlacesTheDialogOffers) {
    const std::vector<std::wstring> roots = {L"E:\\Sauvegarde Tools Orvane", L"D:\\Sauvegardes_Pilotes"};
    const std::wstring desktop = L"C:\\Users\\moi\\OneDrive\\Bureau";
    struct Case {
        const wchar_t* target;
        bool taken;
    };
    const Case cases[] = {
        {L"C:\\Sauvegarde Wi-Fi Orvane", true},
        {L"c:\\sauvegarde wi-fi orvane\\", true},
        {L"C:\\Users\\moi\\OneDrive\\Bureau\\Sauvegarde Wi-Fi Orvane", true},
        {L"E:\\Sauvegarde Tools Orvane\\PC de Zoé", true},
        {L"D:\\Sauvegardes_Pilotes\\Ancien PC", true}, // a legacy root
        {L"E:\\Sauvegarde Tools Orvane\\Autre\\..\\PC", true},
        {L"C:\\ProgramData\\X\\PC", false},
        {L"E:\\Sauvegarde Tools Orvane", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\WiFi", false},
        {L"E:\\Sauvegarde Tools Orvane2\\PC", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\..\\..", false},
        {L"E:\\Sauvegarde Tools Orvane\\PC\\..\\..\\Windows", false},
        {L"C:\\Sauvegarde Wi-Fi Orvane\\PC", false},
        {L"D:\\Sauvegarde Wi-Fi Orvane", false},
        {L"C:\\Users\\moi\\OneDrive\\Bureau", false},
        {L"C:\\Users\\autre\\Desktop\\Sauvegarde Wi-Fi Orvane", false},
        {L"C:\\Windows\\System32\\Sauvegarde Wi-Fi Orvane", false},
        {L"  ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWifiPlace(c.target, roots, desktop), c.taken) << core::WideToUtf8(c.target);
    // This path was taken above; only the desktop argument differs. An unknown desktop removes its
    // place and must not match anything.
    EXPECT_FALSE(IsWifiPlace(L"C:\\Users\\moi\\OneDrive\\Bureau\\Sauvegarde Wi-Fi Orvane", roots, L""))
        << "no desktop known: no desktop place";
    // The folder at the root of C: depends on neither the roots nor the desktop, so it stays
    // available when both are empty.
    EXPECT_TRUE(IsWifiPlace(L"C:\\Sauvegarde Wi-Fi Orvane", {}, L""));
}

// A target outside the places is refused before the password file is read and before anything
// is made; the places themselves go on to the password (here a missing one).
TEST(WifiWorker, ATargetOutsideThePlacesIsRefusedBeforeAnythingIsMade) {
    test::ScratchFolder scratch(L"wifi_places_refused");
    const std::wstring root = scratch / L"racine", desktop = scratch / L"Bureau", work = scratch / L"travail";
    core::CreateDirectories(root);
    core::CreateDirectories(desktop);
    core::CreateDirectories(work);
    // The parent `Orvane-essai` does not exist beforehand, so creating the target would leave a
    // trace in the system folder; the last check of the test looks for that parent.
    const std::wstring system32 = core::JoinPath(core::SystemFolder(), L"Orvane-essai\\PC");
    const std::string refused = core::WideToUtf8(kWifiPlaceRefusedMessage);
    const struct {
        std::wstring target;
        std::string message;
    } cases[] = {
        {scratch / L"ailleurs\\PC", refused},
        {root, refused},
        {root + L"\\PC\\WiFi", refused},
        {root + L"\\..\\ailleurs", refused},
        {system32, refused},
        {desktop, refused},
        {root + L"\\PC", "Mot de passe absent."},
        {desktop + L"\\Sauvegarde Wi-Fi Orvane", "Mot de passe absent."},
    };
    // A backup would create its target and a restore would read from it, so the same refusals are
    // required of both.
    for (const auto mode : {core::Mode::WiFiBackup, core::Mode::WiFiRestore}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(core::WideToUtf8(c.target));
            core::WorkerRequest p;
            p.action = mode;
            p.target = c.target;
            p.passwordFile = scratch / L"absent.dat";
            p.resultPath = scratch / L"result.json";
            p.logPath = scratch / L"log.txt";
            WifiWorkerSystem system{[] { return true; }, scratch / L"absent-netsh.exe", scratch.path(), {}};
            system.allowedRoots = {root};
            system.desktop = desktop;
            // The work base is a folder of its own, apart from the result, the log and the
            // password path, so that any entry found in it can only be a work folder.
            system.workBase = work;
            EXPECT_EQ(RunWifiWorker(p, system), 1);
            const auto record = nlohmann::json::parse(core::ReadWholeFile(p.resultPath).substr(3));
            EXPECT_EQ(record["Message"], c.message);
            EXPECT_EQ(core::ReadWholeFile(p.logPath), "\xEF\xBB\xBF"
                                                      "ERREUR : " +
                                                          c.message + "\r\n");
            core::DeleteIfPresent(p.logPath);
            // The test created the root and the desktop itself, so their existence proves nothing;
            // the other targets must still be absent.
            if (c.target != root && c.target != desktop) {
                EXPECT_FALSE(core::PathExists(c.target)) << "the target was made";
            }
            size_t entries = 0;
            // The comma operator counts the entry and then returns true, so that the enumeration
            // goes on to the next one.
            core::ForEachEntry(work, [&](const core::FolderEntry&) { return ++entries, true; });
            EXPECT_EQ(entries, 0u) << "a work folder was made";
        }
    }
    EXPECT_FALSE(core::PathExists(core::JoinPath(core::SystemFolder(), L"Orvane-essai")));
}

// A work folder that does not read back as private is refused before netsh writes a profile in
// clear into it (the tool here cannot start: a run that went on would fail otherwise).
TEST(WifiWorker, AWorkFolderThatIsNotPrivateIsRefusedBeforeAnyProfile) {
    test::ScratchFolder scratch(L"wifi_not_private");
    // The password file and the work folder get separate parents; otherwise the key file would be
    // counted among the entries left behind.
    const std::wstring temp = scratch / L"Temp", work = scratch / L"travail";
    core::CreateDirectories(temp);
    core::CreateDirectories(work);
    const std::wstring key = core::JoinPath(temp, L"Orvane_WiFiKey_cle.dat");
    core::WriteOrvaneSecret(key, L"assez long pour passer");
    for (const auto mode : {core::Mode::WiFiBackup, core::Mode::WiFiRestore}) {
        core::WorkerRequest p;
        p.action = mode;
        p.target = scratch / L"PC";
        p.passwordFile = key;
        p.resultPath = scratch / L"result.json";
        WifiWorkerSystem system{[] { return true; }, scratch / L"absent-netsh.exe", temp, {}};
        system.allowedRoots = {scratch.path()};
        system.workBase = work;
        // This replaces the check made on the open work folder and answers no every time, so the
        // refusal does not depend on whether the file system keeps access lists.
        system.madePrivate = [](HANDLE) { return false; };
        // In a restore the target holds no archive, yet the message expected below is about the
        // work folder: that check comes before the search for the archive.
        EXPECT_EQ(RunWifiWorker(p, system), 1);
        const std::wstring message = core::Utf8ToWide(
            nlohmann::json::parse(core::ReadWholeFile(p.resultPath).substr(3))["Message"].get<std::string>());
        // The folder's name ends in digits generated for each run, so the message is compared in
        // two parts, up to the prefix and after the name.
        const std::wstring start = L"Le dossier de travail " + work + L"\\" + kWifiWorkPrefix;
        EXPECT_EQ(message.substr(0, start.size()), start) << core::WideToUtf8(message);
        EXPECT_TRUE(message.ends_with(L" n'est pas protégé : opération refusée."))
            << core::WideToUtf8(message);
        size_t entries = 0;
        core::ForEachEntry(work, [&](const core::FolderEntry&) { return ++entries, true; });
        // The folder has to exist before it can be judged, so the refusal must also remove it; an
        // empty work base shows that it did.
        EXPECT_EQ(entries, 0u) << "the refused folder was left";
        EXPECT_FALSE(core::PathExists(p.target));
    }
}

// Returns the access list as text. On failure it returns a text that no access list can equal, so
// an entry that cannot be opened fails the caller's comparison instead of passing it.
std::wstring AccessListOf(const std::wstring& path) {
    // `READ_CONTROL` is the right needed to read the list, without access to the content.
    // `CreateFileW` opens a directory only with `FILE_FLAG_BACKUP_SEMANTICS`.
    const core::UniqueHandle entry(::CreateFileW(path.c_str(), READ_CONTROL,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) return L"(unreadable)";
    return core::AccessListText(entry.get());
}

// The place is made, or taken again, with the list of the user and Administrators alone (the
// list read back from the folder where the system keeps lists); what is no folder is refused.
TEST(WifiPlaces, PrivatePlaceMadeOrTakenBackForTheUserAndAdministrators) {
    test::ScratchFolder scratch(L"wifi_private_place");
    const std::wstring expected = WifiPlaceAccessList(core::CurrentUserSid());
    // On a file system that keeps no access lists the comparison would fail for reasons outside
    // the code, so there the test only requires the calls to succeed.
    const bool keeps = test::KeepsAccessLists(scratch.path());

    const std::wstring made = scratch / kWifiPlaceFolder, earlier = scratch / L"fait avant";
    PrepareWifiPrivatePlace(made);
    EXPECT_TRUE(core::IsDirectory(made));
    // With null security attributes the folder starts with rights inherited from its parent.
    // Equality with the expected list then shows that they were replaced, not merely completed.
    ASSERT_TRUE(::CreateDirectoryW(earlier.c_str(), nullptr));
    for (const auto& folder : {made, earlier}) {
        PrepareWifiPrivatePlace(folder); // a second job takes the folder made before
        if (keeps) {
            EXPECT_EQ(AccessListOf(folder), expected) << core::WideToUtf8(folder);
        }
    }

    const std::wstring file = scratch / L"un fichier";
    core::WriteWholeFile(file, "x");
    // The refusal arrives as a `core::Error` carrying the verdict's own text. Returning normally
    // is a failure, and an exception of another type is not caught here and fails the test too.
    try {
        PrepareWifiPrivatePlace(file);
        ADD_FAILURE() << "a file taken as the place";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), WifiPlaceRefusal(WifiPlaceVerdict::NotAFolder, file));
    }
}

// The worker reads only a password file that is a plain file of one link directly in the user's
// temporary folder. Every refused file holds a valid password: had it been read, the run would
// have gone on to look for the archive.
TEST(WifiWorker, PasswordFilesOutsideTheTemporaryFolderOrLinkedAreRefusedUnread) {
    test::ScratchFolder scratch(L"wifi_password_files");
    const std::wstring temp = scratch / L"Temp";
    core::CreateDirectories(temp);
    const std::wstring good = core::JoinPath(temp, L"Orvane_WiFiKey_bon.dat"),
                       outside = scratch / L"dehors.dat",
                       linkedOut = core::JoinPath(temp, L"lien-dehors.dat"),
                       linkedIn = core::JoinPath(temp, L"lien-dedans.dat"),
                       twin = core::JoinPath(temp, L"jumeau.dat"),
                       folder = core::JoinPath(temp, L"dossier.dat");
    for (const auto& path : {good, outside, twin})
        core::WriteOrvaneSecret(path, L"assez long pour passer");
    // The name lies in the temporary folder but shares its content with a file outside, so
    // checking the path alone would accept it; the link count gives it away.
    ASSERT_TRUE(::CreateHardLinkW(linkedOut.c_str(), outside.c_str(), nullptr));
    // Both names lie in the temporary folder here. The link gives the file two names, so `twin`,
    // written as an ordinary file just above, is refused along with `linkedIn`.
    ASSERT_TRUE(::CreateHardLinkW(linkedIn.c_str(), twin.c_str(), nullptr));
    core::CreateDirectories(folder);

    const char* refused = "Fichier de mot de passe refusé : un fichier ordinaire du dossier temporaire de "
                          "l'utilisateur est attendu.";
    // The good file gets as far as the missing archive, which proves that its password was read
    // and accepted. A directory counts as a refused file, while a path with nothing behind it
    // keeps the separate message for an absent password.
    const std::pair<std::wstring, const char*> cases[] = {
        {good, "Archive Wi-Fi introuvable dans cette sauvegarde."},
        {outside, refused},
        {linkedOut, refused},
        {linkedIn, refused},
        {twin, refused},
        {folder, refused},
        {core::JoinPath(temp, L"absent.dat"), "Mot de passe absent."},
    };
    for (const auto& [key, message] : cases) {
        core::WorkerRequest p;
        p.action = core::Mode::WiFiRestore;
        p.target = scratch / L"PC";
        p.passwordFile = key;
        p.resultPath = scratch / L"result.json";
        // The third value is the temporary folder that password files are checked against. It is a
        // subfolder of the scratch folder, which is what puts `dehors.dat` outside it.
        WifiWorkerSystem system{[] { return true; }, scratch / L"absent-netsh.exe", temp, {}};
        system.allowedRoots = {scratch.path()};
        system.workBase = scratch.path();
        EXPECT_EQ(RunWifiWorker(p, system), 1) << message;
        const auto record = nlohmann::json::parse(core::ReadWholeFile(p.resultPath).substr(3));
        EXPECT_EQ(record["Message"], message) << core::WideToUtf8(key);
    }
}

// A restore hands the tool the profiles the archive held and nothing else, even when another
// program drops a profile into the work folder while the archive is being extracted.
TEST(WifiWorker, RestoreHandsTheToolOnlyTheArchivesProfiles) {
    test::ScratchFolder scratch(L"wifi_extracted_only");
    const std::wstring temp = scratch / L"Temp", pc = scratch / L"PC";
    core::CreateDirectories(temp);
    core::CreateDirectories(core::JoinPath(pc, kWifiCategory));
    {
        ZipWriter zip;
        // Three profiles go in, in this order: a small one, one padded with 48 << 20 = 50,331,648
        // spaces, and a small one in a subfolder. The last serves as the marker: while it is
        // missing, the extraction is not finished.
        zip.Add(L"a.xml", "<WLANProfile><name>a</name></WLANProfile>");
        // Large enough that the extraction is still under way when the drop comes.
        zip.Add(L"gros.xml",
                "<WLANProfile><name>gros</name>" + std::string(48u << 20, ' ') + "</WLANProfile>");
        zip.Add(L"sous/z.xml", "<WLANProfile><name>z</name></WLANProfile>");
        core::WriteWholeFile(scratch / L"plain.zip", zip.Finish());
    }
    // The archive is encrypted with the same password that is written to the key file below; with
    // two different ones the run would stop before extracting anything.
    ProtectOrvaneFile(scratch / L"plain.zip", WifiArchivePath(pc), L"assez long pour passer");
    const std::wstring key = core::JoinPath(temp, L"Orvane_WiFiKey_cle.dat");
    core::WriteOrvaneSecret(key, L"assez long pour passer");

    // The other program: as soon as the work folder's XML folder shows, it drops a profile there
    // and notes whether the archive's last entry was already written.
    std::atomic<bool> done = false, dropped = false, lastWasThere = false;
    std::thread intruder([&] {
        while (!done && !dropped) {
            WIN32_FIND_DATAW data;
            // The underscore after "WiFi" keeps the password file `Orvane_WiFiKey_cle.dat`, which
            // lies in the same folder, from matching.
            core::UniqueFind find(::FindFirstFileW(core::JoinPath(temp, L"Orvane_WiFi_*").c_str(), &data));
            if (find) {
                const std::wstring xml = core::JoinPath(core::JoinPath(temp, data.cFileName), L"XML");
                if (core::IsDirectory(xml)) {
                    // The marker is looked up before the drop, so that the time spent writing the
                    // extra file does not count against the test.
                    lastWasThere = core::PathExists(core::JoinPath(xml, L"sous\\z.xml"));
                    // The extra file has the extension of a profile, so a worker that listed the
                    // folder for XML files would hand it to the tool.
                    core::WriteWholeFile(core::JoinPath(xml, L"ajout.xml"), "<WLANProfile/>");
                    dropped = true;
                }
            }
            ::Sleep(1);
        }
    });
    core::WorkerRequest p;
    p.action = core::Mode::WiFiRestore;
    p.target = pc;
    p.passwordFile = key;
    p.resultPath = scratch / L"result.json";
    p.logPath = scratch / L"log.txt";
    // A system tool that refuses these arguments: every import fails and is logged by name.
    WifiWorkerSystem system{[] { return true; }, core::JoinPath(core::SystemFolder(), L"reg.exe"), temp, {}};
    system.allowedRoots = {scratch.path()};
    // The work folder is created in the folder that the other thread watches.
    system.workBase = temp;
    RunWifiWorker(p, system);
    // The flag must be set before the join. The join in turn comes before the `ASSERT` lines,
    // because they return from the test on failure, and destroying a thread that was not joined
    // ends the whole program.
    done = true;
    intruder.join();
    ASSERT_TRUE(dropped);
    ASSERT_FALSE(lastWasThere) << "the drop came after the extraction";

    const auto record = nlohmann::json::parse(core::ReadWholeFile(p.resultPath).substr(3));
    // The total of 3 is the number of profiles in the archive; had the extra file been counted, it
    // would be 4. None is restored because the tool rejects each call.
    EXPECT_EQ(record["Message"], core::WideToUtf8(WifiRestoreMessage(0, 3)));
    const std::string log = core::ReadWholeFile(p.logPath);
    // Profiles from subfolders are imported too and are logged by file name alone: `sous/z.xml`
    // appears as "z.xml".
    for (const char* name : {"Impossible : a.xml", "Impossible : gros.xml", "Impossible : z.xml"})
        EXPECT_NE(log.find(name), std::string::npos) << name;
    EXPECT_EQ(log.find("ajout.xml"), std::string::npos) << log;
}

} // namespace
} // namespace orvane::personal
