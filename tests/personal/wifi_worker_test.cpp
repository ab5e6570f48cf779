// The Wi-Fi worker's decisions, its refusals before any tool runs, and the removal of work
// folders that killed workers left behind. Whole runs with a fake netsh.exe are end-to-end
// tests (tests/e2e/test_wifi_worker.py).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "../core/scratch.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/held_folder.h"
#include "core/secret.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "personal/wifi_places.h"
#include "personal/wifi_worker.h"

namespace orvane::personal {
namespace {

TEST(WifiWorker, Decisions) {
    EXPECT_EQ(WifiArchivePath(L"E:\\Sauvegarde\\PC"), L"E:\\Sauvegarde\\PC\\WiFi\\Tous-les-reseaux.orvwifi");
    EXPECT_EQ(
        WifiExportArguments(L"C:\\t\\XML"),
        (std::vector<std::wstring>{L"wlan", L"export", L"profile", L"folder=C:\\t\\XML", L"key=clear"}));
    EXPECT_EQ(
        WifiImportArguments(L"C:\\t\\a b.xml"),
        (std::vector<std::wstring>{L"wlan", L"add", L"profile", L"filename=C:\\t\\a b.xml", L"user=all"}));

    const std::pair<const wchar_t*, const wchar_t*> outputs[] = {
        {L"", L""},
        {L"un\r\n", L"un"},
        {L"un\r\ndeux\r\n", L"un deux"},
        {L"\r\nun\r\n\r\ndeux", L" un  deux"},
        {L"seul", L"seul"},
    };
    for (const auto& [output, joined] : outputs)
        EXPECT_EQ(JoinedOutputLines(output), joined) << core::WideToUtf8(output);

    EXPECT_TRUE(IsWifiWorkFolderName(L"Orvane_WiFi_0123456789abcdef0123456789abcdef"));
    for (const wchar_t* name :
         {L"Orvane_WiFi_0123456789ABCDEF0123456789abcdef", L"Orvane_WiFi_0123",
          L"Orvane_WiFi_0123456789abcdef0123456789abcdef0", L"orvane_wifi_0123456789abcdef0123456789abcdef",
          L"Orvane_WiFiKey_0123456789abcdef0123456789abcdef"})
        EXPECT_FALSE(IsWifiWorkFolderName(name)) << core::WideToUtf8(name);

    EXPECT_TRUE(HasXmlExtension(L"Wi-Fi-Box.XML"));
    EXPECT_FALSE(HasXmlExtension(L"notes.xmlx"));
    EXPECT_FALSE(HasXmlExtension(L"xml"));

    EXPECT_EQ(WifiBackupMessage(5, L"E:\\x.orvwifi"),
              L"5 réseau(x) Wi-Fi sauvegardé(s) en archive chiffrée dans : E:\\x.orvwifi");
    EXPECT_EQ(WifiRestoreMessage(4, 5),
              L"4 profil(s) Wi-Fi restauré(s) sur 5 présents dans la sauvegarde. Certains "
              L"Wi-Fi d'entreprise peuvent nécessiter une réauthentification.");
    EXPECT_EQ(WifiReceiptNotice(5), L"5 profils archivés et chiffrés.");
}

TEST(WifiWorker, FoldersOfKilledWorkersAreRemovedAndLiveOnesKept) {
    test::ScratchFolder temp(L"wifi_abandoned");
    const std::wstring dead = temp / L"Orvane_WiFi_22222222222222222222222222222222";
    const std::wstring users = temp / L"Orvane_WiFi_33333333333333333333333333333333";
    const std::wstring other = temp / L"Orvane_WiFi_autre";
    auto live =
        std::make_unique<core::PrivateFolder>(temp.path(), L"Orvane_WiFi_11111111111111111111111111111111");
    const std::wstring livePath = live->Path();
    for (const auto& folder : {livePath, dead, users, other}) {
        core::CreateDirectories(core::JoinPath(folder, L"XML"));
        core::WriteWholeFile(core::JoinPath(folder, L"XML\\profil.xml"), "<clé en clair/>");
    }
    // Wine keeps no access list: the folders made private (the live one and the one a killed
    // worker left) are told by their place; the user's own folder is not one of them.
    const core::PrivateFolderCheck isPrivate = [&](HANDLE folder) {
        const std::wstring where = core::HandleFinalPath(folder, L"");
        return core::SameFinalPath(where, dead) || core::SameFinalPath(where, livePath);
    };

    RemoveAbandonedWifiFolders(temp.path(), isPrivate);
    EXPECT_TRUE(core::PathExists(core::JoinPath(livePath, L"XML\\profil.xml"))) << "a live worker's folder";
    EXPECT_FALSE(core::PathExists(dead));
    EXPECT_TRUE(core::PathExists(core::JoinPath(users, L"XML\\profil.xml"))) << "a folder the user made";
    EXPECT_TRUE(core::PathExists(other));

    // The worker is killed: its folder stays, no longer held, and goes with the next run.
    live->Keep();
    live.reset();
    EXPECT_TRUE(core::PathExists(livePath));
    RemoveAbandonedWifiFolders(temp.path(), isPrivate);
    EXPECT_FALSE(core::PathExists(livePath));
    EXPECT_TRUE(core::PathExists(users));
}

TEST(WifiWorker, RefusalsBeforeAnyToolRuns) {
    test::ScratchFolder scratch(L"wifi_refusals");
    const std::wstring shortKey = scratch / L"short.dat", goodKey = scratch / L"good.dat";
    core::WriteOrvaneSecret(shortKey, L"7 chars");
    core::WriteOrvaneSecret(goodKey, L"assez long");
    struct Case {
        bool admin;
        std::wstring target, passwordFile;
        const char* message;
    };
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
        p.logPath = scratch / L"log.txt";
        // A tool that cannot start: any call would fail the run with another message.
        const WifiWorkerSystem system{[&] { return c.admin; }, scratch / L"absent-netsh.exe", scratch.path()};
        EXPECT_EQ(RunWifiWorker(p, system), 1) << c.message;
        const auto record = nlohmann::json::parse(core::ReadWholeFile(p.resultPath).substr(3));
        EXPECT_EQ(record["Message"], c.message);
        EXPECT_EQ(record["Success"], false);
        EXPECT_EQ(record["Count"], 0);
        const std::string log = core::ReadWholeFile(p.logPath);
        EXPECT_EQ(log, "\xEF\xBB\xBF"
                       "ERREUR : " +
                           std::string(c.message) + "\r\n");
        core::DeleteIfPresent(p.logPath);
        // No work folder was left (the system's temporary folder is the scratch folder here).
        WIN32_FIND_DATAW data;
        core::UniqueFind find(::FindFirstFileW((scratch / L"Orvane_WiFi_*").c_str(), &data));
        EXPECT_FALSE(find) << c.message;
    }
}

} // namespace
} // namespace orvane::personal

namespace orvane::personal {
namespace {

TEST(WifiPlaces, DesktopCDestinationThenTheFoldersOfTheRoots) {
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
        EXPECT_EQ(places.items[0].folder, L"C:\\Users\\moi\\OneDrive\\Bureau\\Sauvegarde Wi-Fi Orvane");
        EXPECT_EQ(places.items[1].folder, L"C:\\Sauvegarde Wi-Fi Orvane");
        // Two items of the same text keep their own folders.
        EXPECT_EQ(places.items.back().folder, L"F:\\Sauvegarde Tools Orvane\\Atelier") << c.what;
    }
    EXPECT_EQ(BuildWifiPlaces(desktop, true, L"H:\\Sauvegarde Tools Orvane", L"Nouveau", roots, folders)
                  .items[2]
                  .folder,
              L"H:\\Sauvegarde Tools Orvane\\Nouveau");
}

} // namespace
} // namespace orvane::personal
