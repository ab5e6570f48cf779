// Whole runs of Invoke-FilesCopyWorker in this process, on scratch folders: the user folders
// and the allowed root are the test's own, the printers step a fake.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../core/scratch.h"
#include "../core/tokens.h"
#include "core/exchange.h"
#include "core/process.h"
#include "core/user_rights.h"
#include "core/records.h"
#include "core/text.h"
#include "core/write_target.h"
#include "personal/copy_rules.h"
#include "personal/files_worker.h"
#include "helpers.h"

namespace {

using namespace orvane;
using namespace orvane::personal;
using test::ScratchFolder;

// Ends with a single tick, so that even the smallest loss of precision shows, and the tests add a
// few ticks to tell files apart.
constexpr uint64_t kTime = 133'100'000'000'000'001ull;

// What the fake printers step was given, and the rights it found on its thread at that moment.
struct PrinterCall {
    bool restoring;
    std::wstring folder, log;
    bool administrator; // the step ran with administrator rights
};

// Holds the request and the fakes of one test. A test changes these members, calls Run, then reads
// the record, the log, the receipts and the files on disk. Nothing is reset between two runs of
// one test, so a second run finds what the first one left.
class FilesWorker : public testing::Test {
protected:
    ScratchFolder scratch{L"files-worker"};
    // Built from `scratch`, as is `target` from `root`: the three must stay in this order.
    const std::wstring root = scratch / L"Sauvegarde Tools Orvane";
    const std::wstring target = root + L"\\PC de Zoé";
    // The folders handed to the worker as the user's. A test can empty or redirect one before it
    // calls Run.
    UserFolders user;
    std::vector<PrinterCall> printerCalls;
    // When not empty, the printers step throws this message after recording its call.
    std::wstring printerFailure;
    core::FinalPathQuery finalPath; // the system's answer unless a test gives its own
    // Null leaves the environment's own rights in place. Otherwise the object belongs to the test
    // and must outlive the run.
    const core::UserRights* rights = nullptr;
    std::function<UserFolders()> userFolders; // the test's folders, through the test's hook when set     //
                                              // this process's unless a test gives its own
    std::function<void(core::LogFile&)> printing; // what the printers step does beside recording its call
    core::WorkerRequest p;

    // Creates the five user folders but neither the root nor the target: a backup has to make
    // them, and a restore test must first put saved files there.
    void SetUp() override {
        for (const wchar_t* key : {L"Bureau", L"Documents", L"Images", L"Musique", L"Telechargements"}) {
            user[key] = scratch / (std::wstring(L"Utilisateur\\") + key);
            core::CreateDirectories(user[key]);
        }
        p.action = core::Mode::FilesBackup;
        p.target = target;
        p.logPath = scratch / L"Orvane_FilesBackup_test.log";
        p.resultPath = scratch / L"Orvane_Result_test.json";
        p.progressPath = scratch / L"Orvane_Progress_test.json";
        p.stopPath = scratch / L"Orvane_Stop_test.flag";
        p.selections = L"Documents";
    }

    // Built anew for each run, so that whatever a test changed since the previous one is taken
    // into account. The lambdas capture the fixture, which outlives the run.
    FilesCopyEnvironment Environment() {
        FilesCopyEnvironment environment(
            [this](bool restoring, const std::wstring& folder, core::LogFile& log) {
                // The rights are read here, inside the step, because the worker may change its
                // thread's token around this call.
                printerCalls.push_back({restoring, folder, log.path(), core::TestOrvaneAdmin()});
                if (printing) printing(log);
                if (!printerFailure.empty()) throw core::Error(printerFailure);
            });
        environment.userFolders = [this] { return userFolders ? userFolders() : user; };
        // The only place where a target is accepted, so no test depends on the real roots of the
        // machine.
        environment.allowedRoots = {root};
        if (finalPath) environment.finalPath = finalPath;
        if (rights) environment.rights = rights;
        return environment;
    }

    // Runs the worker; returns its record, with the exit code under "ExitCode".
    core::Record Run() {
        // The record is read back from the disk, as the program that started the worker would do.
        // A run that is expected to write no record must therefore call the worker directly.
        const int code = InvokeFilesCopyWorker(p, Environment());
        core::Record record = core::ReadRecord(p.resultPath);
        record["ExitCode"] = code;
        return record;
    }

    std::wstring Message(const core::Record& record) {
        return core::Utf8ToWide(record["Message"].get<std::string>());
    }
    // Docs gives a file in the user's documents and Saved its counterpart in the backup: the first
    // is the source of a backup and the destination of a restore.
    std::wstring Docs(const std::wstring& name) { return core::JoinPath(user[L"Documents"], name); }
    std::wstring Saved(const std::wstring& name) { return core::JoinPath(target + L"\\Mes documents", name); }
    std::wstring Log() { return core::Utf8ToWide(core::ReadWholeFile(p.logPath)); }
    // A backup leaves one receipt per category, named after the key of the folder and kept beside
    // the category folders.
    core::Record Receipt(const wchar_t* key) {
        return core::ReadRecord(target + L"\\.Orvane-Controles\\" + key + L".json");
    }
};

// A file counts as already present when its size and its write time both match; content is not
// compared without verification. The first run copies three files, the second skips three, then
// each change of one file gives one copy and two skips.
TEST_F(FilesWorker, BackupTwiceThenOneTickOrOneByteCopiesAgain) {
    test::WriteFileAt(Docs(L"lettre.txt"), "Madame, Monsieur", kTime);
    test::WriteFileAt(Docs(L"Été\\photo.jpg"), std::string(70'000, 'j'), kTime + 5);
    test::WriteFileAt(Docs(L"Été\\日本\\😀.txt"), "emoji", kTime + 9);

    core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 0);
    EXPECT_EQ(record["Success"], true);
    EXPECT_EQ(record["Count"], 3);
    EXPECT_EQ(record["Skipped"], 0);
    EXPECT_EQ(Message(record), L"3 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s).");
    EXPECT_EQ(core::ReadWholeFile(Saved(L"Été\\日本\\😀.txt")), "emoji");
    EXPECT_EQ(test::WriteTicksOf(Saved(L"Été\\photo.jpg")), kTime + 5);

    record = Run();
    EXPECT_EQ(record["Count"], 0);
    EXPECT_EQ(record["Skipped"], 3);
    EXPECT_EQ(Message(record), L"0 fichier(s) copiés (0 Go), 3 déjà présents, 0 erreur(s).");

    // The bytes are the same and only the time moves by one tick: that is enough for a new copy,
    // and the copy must take over the new time.
    test::WriteFileAt(Docs(L"lettre.txt"), "Madame, Monsieur", kTime + 1); // one tick later, same bytes
    record = Run();
    EXPECT_EQ(record["Count"], 1);
    EXPECT_EQ(record["Skipped"], 2);
    EXPECT_EQ(test::WriteTicksOf(Saved(L"lettre.txt")), kTime + 1);

    // The opposite case: the time is unchanged and the length goes from 5 to 6 bytes.
    test::WriteFileAt(Docs(L"Été\\日本\\😀.txt"), "emoji!", kTime + 9); // one byte more, same time
    record = Run();
    EXPECT_EQ(record["Count"], 1);
    EXPECT_EQ(core::ReadWholeFile(Saved(L"Été\\日本\\😀.txt")), "emoji!");
}

TEST_F(FilesWorker, RecordLogReceiptsAndProgress) {
    test::WriteFileAt(Docs(L"a.txt"), "a", kTime);
    p.verifyCopy = true;
    // One small file is enough to follow everything a successful run writes: the record, the log
    // from its first to its last line, the receipt and the final progress.
    const core::Record record = Run();
    EXPECT_EQ(record["Action"], "FilesBackup");
    EXPECT_EQ(core::Utf8ToWide(record["Target"].get<std::string>()), target);
    EXPECT_EQ(core::Utf8ToWide(record["Log"].get<std::string>()), p.logPath);
    for (const char* key : {"Success", "Action", "Message", "Count", "Skipped", "Log", "Target"})
        EXPECT_TRUE(record.contains(key)) << key;

    const std::string log = core::ReadWholeFile(p.logPath);
    ASSERT_TRUE(log.starts_with(core::kUtf8Bom));
    // Skips the three bytes of the UTF-8 mark, so that the text starts with the title.
    const std::wstring text = core::Utf8ToWide(log.substr(3));
    EXPECT_TRUE(text.starts_with(L"ORVANE V16 - BACKUP\r\nDébut : ")) << text;
    // The whole header is compared in one piece, because the order of its lines matters as much as
    // their text. The times are left out, as they change with each run.
    EXPECT_NE(text.find(L"\r\nSource PC : " + core::EnvironmentVariable(L"COMPUTERNAME") +
                        L"\r\nSauvegarde : " + target +
                        L"\r\nRemplacer les fichiers existants : False\r\n"
                        L"Copie sans suppression des dossiers ni des fichiers originaux.\r\nFin : "),
              std::wstring::npos)
        << text;
    EXPECT_TRUE(text.ends_with(L" - 1 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s).\r\n")) << text;

    const core::Record receipt = Receipt(L"Documents");
    EXPECT_EQ(receipt["Category"], "Documents");
    EXPECT_EQ(receipt["Success"], true);
    EXPECT_EQ(receipt["Verified"], true);
    EXPECT_EQ(receipt["Notice"], "Tous les fichiers examinés avec SHA256.");

    const core::Record progress = core::ReadRecord(p.progressPath);
    EXPECT_EQ(progress["Phase"], "Terminé");
    // Done and Total are bytes: the only file holds one byte, and verifying it adds nothing. Count
    // and FileCount are files.
    EXPECT_EQ(progress["Done"], 1);
    EXPECT_EQ(progress["Total"], 1);
    EXPECT_EQ(progress["File"], "Copie terminée");
    EXPECT_EQ(progress["Count"], 1);
    EXPECT_EQ(progress["FileCount"], 1);
}

// The skip rule is deceived on purpose: both files have eight bytes and the same time, so the copy
// leaves the saved one alone. Only the digests reveal the difference, and the file counts both as
// skipped and as an error.
TEST_F(FilesWorker, VerificationOfASkippedFileThatDiffers) {
    test::WriteFileAt(Docs(L"a.txt"), "original", kTime);
    test::WriteFileAt(Saved(L"a.txt"), "ORIGINAL", kTime); // same length, same time, other bytes
    p.verifyCopy = true;
    const core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 1);
    EXPECT_EQ(record["Skipped"], 1);
    EXPECT_EQ(Message(record), L"0 fichier(s) copiés (0 Go), 1 déjà présents, 1 erreur(s). "
                               L"Consulte le journal : 1 avertissement(s).");
    EXPECT_EQ(Log().find(L"Vérification"), std::wstring::npos) << "verification failures are not logged";
    const core::Record receipt = Receipt(L"Documents");
    EXPECT_EQ(receipt["Success"], false);
    EXPECT_EQ(receipt["Verified"], false);
    EXPECT_EQ(receipt["Notice"], "Copie partielle : consulte le journal.");
}

// The source cannot be read, which is the first error; verification then finds the older copy at
// the destination, which does not match, and that is the second. Without an older copy a locked
// file counts only once, as the test with 600 files shows.
TEST_F(FilesWorker, AFailedCopyOverAnOlderDifferentCopyCountsTwoErrors) {
    test::WriteFileAt(Docs(L"verrouillé.db"), "nouvelles données", kTime);
    test::WriteFileAt(Saved(L"verrouillé.db"), "anciennes", kTime - 100);
    test::WriteFileAt(Docs(L"libre.txt"), "ok", kTime);
    // Another program holds the source without any sharing: it cannot be read.
    core::UniqueHandle lock(
        ::CreateFileW(Docs(L"verrouillé.db").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    p.verifyCopy = true;
    const core::Record record = Run();
    EXPECT_EQ(record["Count"], 1);
    EXPECT_EQ(Message(record), L"1 fichier(s) copiés (0 Go), 0 déjà présents, 2 erreur(s). "
                               L"Consulte le journal : 2 avertissement(s).");
    const std::wstring log = Log();
    EXPECT_NE(
        log.find(L"\r\nERREUR : " + Docs(L"verrouillé.db") + L" => " + Saved(L"verrouillé.db") + L" : "),
        std::wstring::npos)
        << log;
    EXPECT_EQ(core::ReadWholeFile(Saved(L"verrouillé.db")), "anciennes") << "the older copy stays as it was";
    // Two names are expected: the older copy, and the free file copied despite the failure of the
    // other.
    EXPECT_EQ(test::NamesIn(target + L"\\Mes documents").size(), 2u) << "no temporary file left";
}

// Three saved files meet three situations: one exists with other content and another time, one is
// identical, one is missing. Without overwriting only the missing one is copied and both existing
// ones are skipped, so a restore never costs the user a newer file unless it was asked to.
TEST_F(FilesWorker, RestoreWithoutAndWithOverwrite) {
    p.action = core::Mode::FilesRestore;
    p.selections = L"Documents";
    test::WriteFileAt(Saved(L"différent.txt"), "de la sauvegarde", kTime);
    test::WriteFileAt(Saved(L"identique.txt"), "pareil", kTime);
    test::WriteFileAt(Saved(L"nouveau\\n.txt"), "nouveau", kTime);
    test::WriteFileAt(Docs(L"différent.txt"), "de l'utilisateur", kTime + 50);
    test::WriteFileAt(Docs(L"identique.txt"), "pareil", kTime);

    core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 0);
    EXPECT_EQ(record["Action"], "FilesRestore");
    EXPECT_EQ(record["Count"], 1);
    EXPECT_EQ(record["Skipped"], 2);
    EXPECT_EQ(core::ReadWholeFile(Docs(L"différent.txt")), "de l'utilisateur");
    EXPECT_EQ(core::ReadWholeFile(Docs(L"nouveau\\n.txt")), "nouveau");
    EXPECT_FALSE(core::PathExists(target + L"\\.Orvane-Controles")) << "a restore writes no receipt";
    EXPECT_TRUE(Log().starts_with(L"\uFEFFORVANE V16 - RESTAURATION\r\n"));

    // With overwriting, the skip rule for identical files no longer applies, so the count goes
    // from 1 to 3, including the file restored a moment ago.
    p.overwriteExisting = true;
    record = Run();
    EXPECT_EQ(record["Count"], 3) << "every existing file is replaced, the identical one too";
    EXPECT_EQ(record["Skipped"], 0);
    EXPECT_EQ(core::ReadWholeFile(Docs(L"différent.txt")), "de la sauvegarde");
    EXPECT_EQ(test::WriteTicksOf(Docs(L"différent.txt")), kTime);
    EXPECT_NE(Log().find(L"Remplacer les fichiers existants : True"), std::wstring::npos);
}

// Documents is valid and comes first in the selection. Its file must still be missing afterwards,
// which shows that all the folders are checked before the first copy begins.
TEST_F(FilesWorker, NestedFoldersRefusedBeforeAnyCopy) {
    test::WriteFileAt(Docs(L"a.txt"), "a");
    user[L"Bureau"] = target + L"\\Bureau\\Sous-dossier";
    core::CreateDirectories(user[L"Bureau"]);
    test::WriteFileAt(user[L"Bureau"] + L"\\b.txt", "b");
    p.selections = L"Documents,Bureau";
    const core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 1);
    EXPECT_EQ(Message(record), L"Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.");
    EXPECT_FALSE(core::PathExists(Saved(L"a.txt")));
    // The comparison covers the entire log, so it would also fail if a header or an end line were
    // written for a refused run.
    EXPECT_EQ(Log(),
              L"\uFEFFERREUR : Dossiers imbriqués pour Bureau : copie refusée pour éviter une boucle.\r\n")
        << "the log header is never written; the failure makes a log of one line";
}

TEST_F(FilesWorker, TargetOutsideTheRootsRefusedBeforeAnythingIsCreated) {
    test::WriteFileAt(Docs(L"a.txt"), "a");
    p.target = scratch / L"Ailleurs\\PC";
    core::Record record = Run();
    EXPECT_EQ(Message(record), L"Le dossier PC doit se trouver dans un répertoire Orvane autorisé.");
    EXPECT_FALSE(core::PathExists(scratch / L"Ailleurs"));
    // Looks as if it started inside the root, but ".." leads to a sibling whose name merely begins
    // like it. The path must be resolved first and then compared by whole folder names, not as a
    // plain prefix.
    p.target = root + L"\\..\\Sauvegarde Tools Orvane2\\PC";
    record = Run();
    EXPECT_EQ(Message(record), L"Le dossier PC doit se trouver dans un répertoire Orvane autorisé.");
    EXPECT_FALSE(core::PathExists(scratch / L"Sauvegarde Tools Orvane2"));
    // A target equal to the root itself passes.
    p.target = root;
    EXPECT_EQ(Run()["Success"], true);
    EXPECT_TRUE(core::PathExists(root + L"\\Mes documents\\a.txt"));
}

// A junction planted on the backup disk must not send an elevated backup elsewhere: a fake
// answer says one folder of the PC folder leads to the system folder (Wine makes no junction).
TEST_F(FilesWorker, ABackupIntoARedirectedFolderIsRefusedBeforeAnythingIsWritten) {
    test::WriteFileAt(Docs(L"a.txt"), "a", kTime);
    const std::wstring elsewhere = L"\\\\?\\C:\\Windows\\System32";
    const struct {
        std::wstring folder;
        std::wstring selections;
    } cases[] = {
        {target, L"Documents"},                          // the PC folder itself
        {target + L"\\Mes documents", L"Documents"},     // a category folder
        {target + L"\\.Orvane-Controles", L"Documents"}, // the receipts' folder
        {target + L"\\Imprimantes", L"Imprimantes"},     // where the printers step writes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Removes what the previous case created, so that the counts of names below concern this
        // case alone.
        core::RemoveTree(target);
        core::CreateDirectories(c.folder);
        p.selections = c.selections;
        // Only the folder of this case answers with another place. Any other path answers with
        // itself in the extended form, which is what a folder without redirection gives.
        finalPath = [&](const std::wstring& path) {
            return core::SameFinalPath(path, c.folder) ? elsewhere : L"\\\\?\\" + path;
        };
        const core::Record record = Run();
        EXPECT_EQ(record["ExitCode"], 1);
        EXPECT_EQ(Message(record), core::RedirectedFolderMessage(c.folder, elsewhere));
        // Creating the folder of the case also created the PC folder above it. So the PC folder
        // holds nothing when it is the redirected one, and otherwise just the one folder made
        // here.
        EXPECT_EQ(test::NamesIn(target).size(), c.folder == target ? 0u : 1u) << "something was written";
        EXPECT_TRUE(test::NamesIn(c.folder).empty()) << "something was written through the junction";
        EXPECT_TRUE(printerCalls.empty());
    }
}

// A folder deeper in the tree is checked when the copy reaches it: its files fail with the
// message, the others are copied.
TEST_F(FilesWorker, ARedirectedFolderMetDuringTheCopyRefusesItsFiles) {
    test::WriteFileAt(Docs(L"a.txt"), "a", kTime);
    test::WriteFileAt(Docs(L"Été\\b.txt"), "b", kTime);
    test::WriteFileAt(Docs(L"Été\\c.txt"), "c", kTime);
    const std::wstring redirected = target + L"\\Mes documents\\Été";
    // The folder must exist before the run, as a junction would, so that the copy meets it and
    // does not create it.
    core::CreateDirectories(redirected);
    const std::wstring elsewhere = L"\\\\?\\C:\\Windows\\System32";
    finalPath = [&](const std::wstring& path) {
        return core::SameFinalPath(path, redirected) ? elsewhere : L"\\\\?\\" + path;
    };
    const core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 1);
    // Only a.txt, directly in the category folder, is copied. The two files of the subfolder are
    // two errors, not one for the folder.
    EXPECT_EQ(record["Count"], 1);
    EXPECT_EQ(Message(record), L"1 fichier(s) copiés (0 Go), 0 déjà présents, 2 erreur(s). "
                               L"Consulte le journal : 2 avertissement(s).");
    EXPECT_EQ(core::ReadWholeFile(Saved(L"a.txt")), "a");
    EXPECT_TRUE(test::NamesIn(redirected).empty()) << "something was written through the junction";
    const std::wstring log = Log();
    // The line of a refused file gives its destination and then the message about the folder, so
    // the log shows which folder leads elsewhere.
    EXPECT_NE(log.find(Saved(L"Été\\b.txt") + L" : " + core::RedirectedFolderMessage(redirected, elsewhere)),
              std::wstring::npos)
        << log;
    // The run goes on to its end, so a receipt is still written, and it says that the category is
    // incomplete.
    EXPECT_EQ(Receipt(L"Documents")["Success"], false);
}

TEST_F(FilesWorker, PreconditionsInTheirOrder) {
    // Runs the worker with one change to the request, then puts the request back, so that the
    // cases do not add up. Only `p` is restored: a change to the user folders stays.
    const auto messageFor = [&](auto change) {
        core::WorkerRequest saved = p;
        change();
        const std::wstring message = Message(Run());
        p = saved;
        return message;
    };
    // A target made only of spaces counts as missing, exactly like an empty path for the log.
    EXPECT_EQ(messageFor([&] { p.target = L"  "; }), L"Paramètre de copie manquant.");
    EXPECT_EQ(messageFor([&] { p.logPath = L""; }), L"Paramètre de copie manquant.");
    // Relies on the machine having no drive Q:. The path is also outside the allowed root, so the
    // message shows that the drive is tested first.
    EXPECT_EQ(messageFor([&] { p.target = L"Q:\\Sauvegarde Tools Orvane\\PC"; }),
              L"Lecteur de sauvegarde indisponible.");
    EXPECT_EQ(messageFor([&] { p.target = L"relatif\\PC"; }), L"Lecteur de sauvegarde indisponible.");
    // This target is absent and also outside the allowed root: the restore must report the
    // absence, which fixes the order of the two tests.
    EXPECT_EQ(messageFor([&] {
                  p.action = core::Mode::FilesRestore;
                  p.target = scratch / L"Ailleurs\\absent";
              }),
              L"La sauvegarde choisie est introuvable.")
        << "before the root test";
    // An unknown key and empty entries leave nothing to copy and do not ask for the printers, so
    // this is the same failure as an empty selection.
    EXPECT_EQ(messageFor([&] { p.selections = L"Videos,,"; }), L"Aucun dossier sélectionné.");
    EXPECT_EQ(messageFor([&] { p.selections = L""; }), L"Aucun dossier sélectionné.");
    user[L"Musique"] = L"";
    // The cause is the empty path set just above. Documents, valid and first, does not save the
    // run.
    EXPECT_EQ(messageFor([&] { p.selections = L"Documents,Musique"; }),
              L"Le dossier Musique n'est pas accessible : ");
    EXPECT_TRUE(printerCalls.empty());
}

// Without any folder the run still has to succeed, on a backup and then on a restore, with the
// printers' result added to the message after the counts.
TEST_F(FilesWorker, OnlyPrinters) {
    p.selections = L"Imprimantes";
    core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 0);
    ASSERT_EQ(printerCalls.size(), 1u);
    EXPECT_FALSE(printerCalls[0].restoring);
    // The step receives the PC folder itself; where it writes below that is its own affair.
    EXPECT_EQ(printerCalls[0].folder, target);
    EXPECT_EQ(printerCalls[0].log, p.logPath);
    EXPECT_EQ(
        Message(record),
        L"0 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s). Imprimantes : OK (archive vérifiée).");
    EXPECT_FALSE(core::PathExists(target + L"\\.Orvane-Controles")) << "no folder receipt";
    const core::Record progress = core::ReadRecord(p.progressPath);
    EXPECT_EQ(progress["Phase"], "Terminé");
    // Nothing is counted for the printers, so the total stays zero although the run reached its
    // end.
    EXPECT_EQ(progress["Total"], 0);

    // The target needed by a restore is there thanks to the backup just made. The calls add up, so
    // the second one is at index 1.
    p.action = core::Mode::FilesRestore;
    record = Run();
    ASSERT_EQ(printerCalls.size(), 2u);
    EXPECT_TRUE(printerCalls[1].restoring);
    EXPECT_EQ(
        Message(record),
        L"0 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s). Imprimantes : OK (archive vérifiée).");
}

// The rights of a worker of user ...-1001 started elevated by a window of user `windowUser`
// without administrator rights, which hands over a token without them.
core::UserRights RightsStartedBy(const wchar_t* windowUser) {
    // Takes two callables: the first gives the facts of the worker's own token, the second those
    // of the window that started it, with the token it hands over. No real second process is
    // needed.
    return core::UserRights::Establish(
        {[] {
             // The worker is an administrator at high integrity, and its user never changes. So
             // the user passed for the window is all that differs between the rights built in this
             // test.
             return core::TokenFacts{L"S-1-5-21-7-7-7-1001", true, SECURITY_MANDATORY_HIGH_RID, 2000};
         },
         [windowUser] {
             // The window is known, without administrator rights and at medium integrity. With the
             // same user as the worker its token is chosen for the copy; with an empty user it is
             // refused.
             return core::ParentToken{core::ParentState::Known,
                                      {windowUser, false, SECURITY_MANDATORY_MEDIUM_RID, 1000},
                                      test::TokenWithoutAdministrators()};
         }});
}

// Started elevated by a window without administrator rights: the copy, its log, progress and
// record with the window's token, the printers step alone with the worker's own rights, its
// lines in the run's one log.
TEST_F(FilesWorker, ARestoreWithPrintersCopiesWithTheUsersRightsAndPrintsWithItsOwn) {
    // Without this the test would prove little: in a process that is not elevated, the user's
    // folders would be read without administrator rights in any case.
    ASSERT_TRUE(core::TestOrvaneAdmin()) << "the test platform runs elevated";
    const core::UserRights userRights = RightsStartedBy(L"S-1-5-21-7-7-7-1001");
    ASSERT_EQ(userRights.choice(), core::RightsChoice::User);
    rights = &userRights;
    std::vector<bool> foldersReadAsAdministrator;
    // Notes the rights of the thread each time the folders are asked for. The single `false`
    // expected later also shows that they are asked for exactly once.
    userFolders = [&] {
        foldersReadAsAdministrator.push_back(core::TestOrvaneAdmin());
        return user;
    };
    // Writes through the log object the worker passes, so the line must end up in the run's own
    // file, between its header and its end line.
    printing = [](core::LogFile& log) { log.Line(L"PRINTBRM [-r] : ok ; code=0"); };

    p.action = core::Mode::FilesRestore;
    p.selections = L"Documents,Imprimantes";
    test::WriteFileAt(Saved(L"lettre.txt"), "de la sauvegarde", kTime);
    const core::Record record = Run();

    EXPECT_EQ(record["ExitCode"], 0) << record.dump();
    EXPECT_EQ(record["Count"], 1);
    EXPECT_EQ(core::ReadWholeFile(Docs(L"lettre.txt")), "de la sauvegarde");
    EXPECT_EQ(foldersReadAsAdministrator, std::vector<bool>{false}) << "the user's folders read as the user";
    ASSERT_EQ(printerCalls.size(), 1u);
    EXPECT_TRUE(printerCalls[0].administrator) << "the printers step with the worker's own rights";
    const std::wstring log = Log();
    EXPECT_NE(log.find(L"\r\nPRINTBRM [-r] : ok ; code=0\r\nFin : "), std::wstring::npos) << log;
    EXPECT_EQ(core::ReadRecord(p.progressPath)["Phase"], "Terminé");
    // The worker runs on the thread of the test, so a token left in place would change the rights
    // of everything that follows.
    EXPECT_TRUE(core::TestOrvaneAdmin()) << "the worker's thread is given back its own token";

    // A window whose token fails a check (its user cannot be read): nothing copied, nothing
    // printed, and nothing written where the result, the log and the progress go.
    const core::UserRights refused = RightsStartedBy(L"");
    rights = &refused;
    // A file not yet restored: if the refused run copied anything, it would appear in the user's
    // documents.
    test::WriteFileAt(Saved(L"autre.txt"), "autre", kTime);
    // Known content is placed in the three files beforehand, so that any write shows, even one
    // that would have left a file looking normal.
    for (const std::wstring& sentinel : {p.resultPath, p.logPath, p.progressPath})
        core::WriteWholeFile(sentinel, "sentinelle");
    // Called directly, because Run would try to read a record from the result file, which holds
    // the marker text here.
    EXPECT_EQ(InvokeFilesCopyWorker(p, Environment()), 1);
    for (const std::wstring& sentinel : {p.resultPath, p.logPath, p.progressPath})
        EXPECT_EQ(core::ReadWholeFile(sentinel), "sentinelle");
    EXPECT_FALSE(core::PathExists(Docs(L"autre.txt")));
    // Still the single call of the successful run above.
    EXPECT_EQ(printerCalls.size(), 1u);
}

TEST_F(FilesWorker, PrintersFailureIsOneError) {
    test::WriteFileAt(Docs(L"a.txt"), "a");
    // The lower-case entry asks for the printers all the same.
    p.selections = L"Documents,imprimantes";
    printerFailure = L"PrintBRM absent de cette édition de Windows.";
    const core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 1);
    // The file is copied and counted although the printers fail: their failure adds one error and
    // one warning and makes the exit code 1.
    EXPECT_EQ(Message(record),
              L"1 fichier(s) copiés (0 Go), 0 déjà présents, 1 erreur(s). Imprimantes : ÉCHEC (voir "
              L"journal). Consulte le journal : 1 avertissement(s).");
    EXPECT_NE(
        Log().find(L"\r\nERREUR : Imprimantes : PrintBRM absent de cette édition de Windows.\r\nFin : "),
        std::wstring::npos);
    // The file of this category was copied without trouble, yet the receipt reports a failure,
    // because the printers' error belongs to the same run.
    EXPECT_EQ(Receipt(L"Documents")["Success"], false);
}

// Two selected folders, one with only empty folders inside and one with nothing at all. There is
// no file to fail, so both succeed, but nothing was compared either, so the receipts must not
// claim a verification that was asked for and had no object.
TEST_F(FilesWorker, EmptyFoldersSucceedUnverifiedEvenWithVerification) {
    core::CreateDirectories(Docs(L"Vide\\Encore plus vide"));
    p.selections = L"Documents,Images";
    p.verifyCopy = true;
    const core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 0);
    EXPECT_EQ(Message(record), L"0 fichier(s) copiés (0 Go), 0 déjà présents, 0 erreur(s).");
    for (const wchar_t* key : {L"Documents", L"Images"}) {
        const core::Record receipt = Receipt(key);
        EXPECT_EQ(receipt["Success"], true);
        EXPECT_EQ(receipt["Verified"], false);
        EXPECT_EQ(receipt["Notice"], "Copie terminée sans vérification SHA256.");
    }
    EXPECT_FALSE(core::PathExists(target + L"\\Mes documents")) << "empty folders are not reproduced";
    const core::Record progress = core::ReadRecord(p.progressPath);
    EXPECT_EQ(progress["Phase"], "Terminé");
    EXPECT_EQ(progress["Percent"], 0) << "0 of 0 bytes outside the copy phase";
}

TEST_F(FilesWorker, AStopBeforeOrDuringTheCopy) {
    // Enough files for the watcher below to see the copy under way and stop it before the end.
    // Their sizes run from 20000 to 20399 bytes.
    for (int i = 0; i < 400; ++i)
        test::WriteFileAt(Docs(L"lot\\f" + std::to_wstring(i) + L".bin"), std::string(20'000 + i, 'x'),
                          kTime);
    // The stop file exists before the start, so the first run has to end as cancelled.
    core::WriteStopFile(p.stopPath);
    core::Record record = Run();
    EXPECT_EQ(record["ExitCode"], 1);
    EXPECT_EQ(Message(record), L"Opération annulée par l'utilisateur.");
    EXPECT_TRUE(Log().ends_with(L"ERREUR : Opération annulée par l'utilisateur.\r\n"));
    ::DeleteFileW(p.stopPath.c_str());

    // A stop while copying: the watcher asks for it once some files are done.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        // Ends either by asking for the stop or when the run is over, so that the join below
        // cannot wait forever if the threshold was missed.
        while (!done) {
            try {
                // The progress file may be absent or in the middle of a change when it is read;
                // the exception is swallowed and the next round tries again.
                const core::Record progress = core::ReadRecord(p.progressPath);
                // Waits for 20 files in the copy phase, so the stop falls among the copies and not
                // in the phases around them.
                if (progress["Phase"] == "Copie" && progress["Count"].get<int>() >= 20) {
                    core::WriteStopFile(p.stopPath);
                    return;
                }
            } catch (...) {
            }
            ::Sleep(1);
        }
    });
    ::DeleteFileW(p.progressPath.c_str());
    record = Run();
    done = true;
    watcher.join();
    EXPECT_EQ(Message(record), L"Opération annulée par l'utilisateur.");
    // The exact number depends on the speed of the machine, so only the limits are tested: some
    // files done, but not all of the 400.
    EXPECT_GT(record["Count"].get<int>(), 0);
    EXPECT_LT(record["Count"].get<int>(), 400);
    const auto names = test::NamesIn(target + L"\\Mes documents\\lot");
    // Every file counted is on the disk and no other: one in progress at the stop either finished
    // and was counted, or left nothing.
    EXPECT_EQ(static_cast<int>(names.size()), record["Count"].get<int>())
        << "copied files stay, nothing else";
    for (const auto& name : names) {
        EXPECT_FALSE(IsTemporaryFileName(name));
        // A stop must not leave a shortened file under a final name, so each copy is compared with
        // its source.
        EXPECT_EQ(test::Digest(target + L"\\Mes documents\\lot\\" + name),
                  test::Digest(Docs(L"lot\\" + name)));
    }
    EXPECT_FALSE(core::PathExists(target + L"\\.Orvane-Controles")) << "no receipt after a stop";
}

// Many files on several lanes at once: progress never goes back and ends on the totals; the
// files that cannot be read are each one error with its own message, the others are copied.
TEST_F(FilesWorker, ManyFilesAtOnceProgressGrowsAndEachFailureOnce) {
    // Adds up the bytes of all the sources, including those that will fail, to compare with the
    // final progress.
    int64_t total = 0;
    for (int i = 0; i < 600; ++i) {
        // The remainder is taken before 100 is added, so sizes lie between 100 and 5099 bytes:
        // file 599 has 22163 % 5000 + 100 = 2263. Seven folders and varied sizes make the lanes
        // finish out of order.
        const std::string content(100 + i * 37 % 5000, static_cast<char>('a' + i % 26));
        test::WriteFileAt(Docs(L"d" + std::to_wstring(i % 7) + L"\\f" + std::to_wstring(i) + L".txt"),
                          content, kTime + i);
        total += static_cast<int64_t>(content.size());
    }
    // 9 MiB, far more than all the others, so that a long copy runs beside the many short ones.
    test::WriteFileAt(Docs(L"grand.bin"), std::string(9 << 20, 'g'), kTime);
    total += 9 << 20;
    // Other programs hold some sources without any sharing: they cannot be read.
    std::vector<core::UniqueHandle> locks;
    std::vector<std::wstring> locked;
    // The four files fall into four different folders, d5, d0, d6 and d4, and the last one is also
    // the last of the series.
    for (int i : {5, 77, 300, 599}) {
        locked.push_back(Docs(L"d" + std::to_wstring(i % 7) + L"\\f" + std::to_wstring(i) + L".txt"));
        // The handles stay in the vector until the end of the test, so the files remain unreadable
        // during both the copy and the verification.
        locks.emplace_back(
            ::CreateFileW(locked.back().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locks.back());
    }

    struct Seen {
        int64_t done = 0, count = 0;
    };
    std::vector<Seen> seen;
    std::atomic<bool> finished{false};
    // Only this thread adds to `seen`, and the test reads it after the join, so the vector needs
    // no lock.
    std::thread watcher([&] {
        while (!finished) {
            try {
                const core::Record progress = core::ReadRecord(p.progressPath);
                // Other phases are left out: the promise that the figures never go back is tested
                // within the copy alone.
                if (progress["Phase"] == "Copie")
                    seen.push_back({progress["Done"].get<int64_t>(), progress["Count"].get<int64_t>()});
            } catch (...) {
            }
            ::Sleep(1);
        }
    });
    p.verifyCopy = true;
    const core::Record record = Run();
    finished = true;
    watcher.join();

    // 600 small files and a large one, less the four that are locked.
    EXPECT_EQ(record["Count"], 597);
    // Cuts the message at the first space followed by a parenthesis, which drops the volume
    // copied; "fichier(s)" has no such space and stays whole.
    EXPECT_EQ(Message(record).substr(0, Message(record).find(L" (")), L"597 fichier(s) copiés");
    // Four and not eight, even with verification: these files have no older copy at the
    // destination that could add a second error.
    EXPECT_NE(Message(record).find(L"4 erreur(s)."), std::wstring::npos) << Message(record);
    const std::wstring log = Log();
    for (const std::wstring& source : locked) {
        // Looks for the line of each locked file by its start and its source path, since the lanes
        // may log the failures in any order.
        const size_t first = log.find(L"ERREUR : " + source + L" => ");
        ASSERT_NE(first, std::wstring::npos) << source;
        EXPECT_EQ(log.find(L"ERREUR : " + source + L" => ", first + 1), std::wstring::npos) << "logged once";
        // "ERREUR : " has 9 characters and " => " has 4, so an offset of 14 after the source's
        // length starts the search inside the destination path. The separator in "ERREUR : " is
        // thus passed, and the one found precedes the message.
        EXPECT_NE(log.find(L" : ", first + source.size() + 14), std::wstring::npos) << "with its message";
    }
    // Without at least one sample the loop below would compare nothing and pass.
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].done, seen[i - 1].done) << i;
        EXPECT_GE(seen[i].count, seen[i - 1].count) << i;
    }
    const core::Record progress = core::ReadRecord(p.progressPath);
    // Done reaches the full total although four files failed: the bytes of a failed file count as
    // dealt with, or the progress would stop short of its end.
    EXPECT_EQ(progress["Done"], total);
    EXPECT_EQ(progress["Total"], total);
    // Progress counts every file dealt with, failed ones included, whereas the record's 597 are
    // the copied ones only.
    EXPECT_EQ(progress["Count"], 601);
    EXPECT_EQ(test::Digest(Saved(L"grand.bin")), test::Digest(Docs(L"grand.bin")));
    // Goes through all seven folders, as a failed copy could leave its temporary file in any of
    // the four that held a locked source.
    for (int i = 0; i < 7; ++i)
        for (const auto& name : test::NamesIn(target + L"\\Mes documents\\d" + std::to_wstring(i)))
            EXPECT_FALSE(IsTemporaryFileName(name)) << name;
}

} // namespace
