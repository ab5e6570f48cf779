// The printer step's decisions and texts, and its early refusals through the system seam
// (the administrator test cannot fail under Wine, which runs everything as administrator).
// The whole run against a fake PrintBrm.exe is in tests/e2e/test_printers.py.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/tool.h"
#include "maintenance/print_brm.h"
#include "scratch.h"

namespace {

using namespace orvane::maintenance;
using orvane::core::Error;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

std::string Utf8(std::wstring_view text) {
    return orvane::core::WideToUtf8(text);
}

// The message of the Error the call throws; fails the test when it does not throw one.
template <typename Call> std::wstring FailureOf(Call call) {
    // Only Error is caught; any other exception goes on to the test framework, which reports it as
    // a failure. Without an exception the empty result also makes the caller's comparison fail.
    try {
        call();
    } catch (const Error& error) {
        return error.message();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

TEST(PrintBrmPlaces, ToolAndArchive) {
    EXPECT_EQ(PrintBrmToolPath(L"C:\\Windows"), L"C:\\Windows\\System32\\spool\\tools\\PrintBrm.exe");
    // A Windows folder given with its trailing separator must not lead to a doubled one in the
    // path.
    EXPECT_EQ(PrintBrmToolPath(L"C:\\Windows\\"), L"C:\\Windows\\System32\\spool\\tools\\PrintBrm.exe");
    // The empty path goes on to the step as a tool that does not exist; ToolMissing below covers
    // that case.
    EXPECT_EQ(PrintBrmToolPath(L""), L"") << "no Windows folder, no tool";
    EXPECT_EQ(PrinterArchivePath(L"E:\\Sauvegarde Tools Orvane\\PC Salon"),
              L"E:\\Sauvegarde Tools Orvane\\PC Salon\\Imprimantes\\Configuration-Imprimantes.printerExport");
}

TEST(PrintBrmPlaces, TemporaryBaseFolder) {
    // The system's own temporary folder when its path has no white space, without trailing
    // separator; a TEMP the user sets takes no part.
    EXPECT_EQ(PrintTempBase(L"C:\\Windows\\Temp", L"C:"), L"C:\\Windows\\Temp");
    EXPECT_EQ(PrintTempBase(L"C:\\Windows\\Temp\\", L"C:"), L"C:\\Windows\\Temp");
    EXPECT_EQ(PrintTempBase(L"C:\\Système\\Temp", L"C:"), L"C:\\Système\\Temp")
        << "accented letters are not white space";
    // Any white space, not only the ASCII space: OrvanePrintTemp at the root of the system drive.
    for (const std::wstring temp :
         {L"C:\\Windows Server\\Temp", L"C:\\Win\tdows\\Temp", L"C:\\Win\u00A0dows\\Temp",
          L"C:\\Win\u3000dows\\Temp", L"C:\\Win\u2009dows\\Temp", L"C:\\Temp\\ "}) {
        // The last path ends in a space after its separator. That space counts as white space and
        // is not trimmed away, so the fallback is used there too.
        EXPECT_EQ(PrintTempBase(temp, L"C:"), L"C:\\OrvanePrintTemp") << Utf8(temp);
    }
    // The fallback is built on the drive that is passed in, here D:, not on a fixed C:.
    EXPECT_EQ(PrintTempBase(L"D:\\Documents and Settings\\Temp", L"D:"), L"D:\\OrvanePrintTemp");
    EXPECT_EQ(PrintTempBase(L"", L"C:"), L"C:\\OrvanePrintTemp") << "no temporary folder";
    // The fallback holds white space too, or there is no drive.
    EXPECT_FALSE(PrintTempBase(L"C:\\Windows Server\\Temp", L"\\\\serveur\\partage commun").has_value());
    // With no usable base the result is empty rather than a path with white space, so a caller
    // must check it before using it.
    EXPECT_FALSE(PrintTempBase(L"C:\\Windows Server\\Temp", L"").has_value());
    EXPECT_EQ(PrintTempBase(L"C:\\Windows\\Temp", L""), L"C:\\Windows\\Temp")
        << "the drive only matters as the fallback";
}

TEST(PrintBrmPlaces, WhiteSpace) {
    EXPECT_FALSE(HasWhiteSpace(L""));
    EXPECT_FALSE(HasWhiteSpace(L"C:\\Users\\ana_b-c.d"));
    EXPECT_TRUE(HasWhiteSpace(L"a b"));
    EXPECT_TRUE(HasWhiteSpace(L"a\r\nb"));
    // U+202F is the narrow no-break space, common in French typography, so a test for ASCII spaces
    // alone would miss it.
    EXPECT_TRUE(HasWhiteSpace(L"\u202F"));
}

TEST(PrintBrmPlaces, NamesAndArguments) {
    // The identifier is 32 characters without hyphens, and both names take it unchanged. The
    // staging test below counts on that length.
    const std::wstring guid = L"0123456789abcdef0123456789abcdef";
    EXPECT_EQ(StagingFolderName(guid), L"OrvanePrint_0123456789abcdef0123456789abcdef");
    EXPECT_EQ(PublishingCopyName(guid), L".orvane-print-0123456789abcdef0123456789abcdef.tmp");
    const std::wstring staged = L"C:\\Temp\\OrvanePrint_" + guid + L"\\Export.printerExport";
    // The first parameter chooses the direction: false gives -b for a backup, true gives -r for a
    // restore. The path is one element of the list, with no quotes of its own.
    EXPECT_EQ(PrintBrmArguments(false, staged),
              (std::vector<std::wstring>{L"-b", L"-f", staged, L"-o", L"force"}));
    EXPECT_EQ(PrintBrmArguments(true, staged),
              (std::vector<std::wstring>{L"-r", L"-f", staged, L"-o", L"force"}));
}

TEST(PrintBrmTexts, OutputTrimmedAtBothEndsOnly) {
    // The blank lines around the text go, but the line break inside it stays.
    EXPECT_EQ(TrimmedToolOutput("\r\n  Opération réussie.\r\nFichier : x\r\n\r\n"),
              L"Opération réussie.\r\nFichier : x");
    EXPECT_EQ(TrimmedToolOutput(""), L"");
    EXPECT_EQ(TrimmedToolOutput(" \r\n\t"), L"");
    // The length is given because the text is UTF-16 and full of null bytes; without it the string
    // would stop after 3 bytes. The 12 bytes are the 2 of the byte order mark and five characters
    // of 2 each: a space, O, K, CR and LF.
    const std::string utf16("\xFF\xFE \0O\0K\0\r\0\n\0", 12);
    EXPECT_EQ(TrimmedToolOutput(utf16), L"OK");
}

TEST(PrintBrmTexts, ExitCodesAsTheShellShowsThem) {
    EXPECT_EQ(ExitCodeText(0), L"0");
    EXPECT_EQ(ExitCodeText(1), L"1");
    // The code is shown as a signed 32-bit number: 0xC0000005 is 3221225477, and 3221225477 -
    // 4294967296 = -1073741819.
    EXPECT_EQ(ExitCodeText(0xC0000005), L"-1073741819");
    EXPECT_EQ(ExitCodeText(0xFFFFFFFF), L"-1");
}

TEST(PrintBrmTexts, LogLinesAndFailure) {
    EXPECT_EQ(ToolLogLine(false, L"Opération réussie.", 0), L"PRINTBRM [-b] : Opération réussie. ; code=0");
    // Empty output leaves its place empty, hence the two spaces before the semicolon; the line
    // keeps its form so that the code can still be found.
    EXPECT_EQ(ToolLogLine(true, L"", 1), L"PRINTBRM [-r] :  ; code=1");
    EXPECT_EQ(ToolFailureMessage(L"Accès refusé.", 1), L"PrintBRM a échoué (code 1) : Accès refusé.");
    EXPECT_EQ(ToolFailureMessage(L"", 0x80070005), L"PrintBRM a échoué (code -2147024891) : ");
    EXPECT_EQ(BackupPublishedLine(L"E:\\PC\\Imprimantes\\Configuration-Imprimantes.printerExport"),
              L"SUCCÈS : imprimantes exportées et copiées vers : "
              L"E:\\PC\\Imprimantes\\Configuration-Imprimantes.printerExport");
    EXPECT_EQ(RestoreDoneLine(L"E:\\PC\\Imprimantes\\Configuration-Imprimantes.printerExport"),
              L"SUCCÈS : configuration imprimantes réimportée depuis : "
              L"E:\\PC\\Imprimantes\\Configuration-Imprimantes.printerExport");
    EXPECT_EQ(StagingKeptLine(L"C:\\Temp\\OrvanePrint_ab"),
              L"Export temporaire conservé pour diagnostic : C:\\Temp\\OrvanePrint_ab");
    EXPECT_EQ(ResultLine(L"Fait."), L"RÉSULTAT : Fait.");
}

TEST(PrintBrmLog, BytesAndAppends) {
    // With true the line is preceded by the three bytes of the UTF-8 byte order mark, which
    // belongs only at the start of a file. É takes two bytes, C3 89.
    EXPECT_EQ(LogLineBytes(L"RÉSULTAT : x", true), "\xEF\xBB\xBFR\xC3\x89SULTAT : x\r\n");
    EXPECT_EQ(LogLineBytes(L"RÉSULTAT : x", false), "R\xC3\x89SULTAT : x\r\n");
}

// The step with the run's log at `logPath` (blank: no log).
void RunPrintBrm(bool restoring, const std::wstring& pcFolder, const std::wstring& logPath,
                 const PrintBrmSystem& system) {
    // The log lives only for this call and is destroyed even when the step throws, so the tests
    // read the file after its owner is gone.
    orvane::core::LogFile log(logPath);
    InvokeOrvanePrintBrm(restoring, pcFolder, log, system);
}

// A seam whose answers the test chooses, counting the questions asked.
struct FakeSystem {
    bool admin = true;
    std::wstring tool;
    int toolAsked = 0;

    // The functions read the fields when they are called, so a test may change `tool` or `admin`
    // between runs. They keep a pointer to this object, which must outlive the returned system.
    PrintBrmSystem System() {
        return {[this] { return admin; },
                [this] {
                    ++toolAsked;
                    return tool;
                }};
    }
};

TEST(InvokeOrvanePrintBrm, RefusedWithoutAdministratorRightsBeforeAnythingElse) {
    ScratchFolder folder(L"print-admin");
    FakeSystem fake;
    fake.admin = false;
    const std::wstring log = folder / L"print.log";
    for (const bool restoring : {false, true}) {
        EXPECT_EQ(FailureOf([&] { RunPrintBrm(restoring, folder / L"PC", log, fake.System()); }),
                  L"La sauvegarde des imprimantes nécessite une autorisation administrateur.")
            << "the same text for a restore";
    }
    // The tool was not even asked for, so the rights are checked first. The folder and the log
    // must also be absent, because a refused run leaves no trace on the disk.
    EXPECT_EQ(fake.toolAsked, 0);
    EXPECT_FALSE(orvane::core::PathExists(folder / L"PC"));
    EXPECT_FALSE(orvane::core::PathExists(log)) << "nothing logged";
}

TEST(InvokeOrvanePrintBrm, ToolMissing) {
    ScratchFolder folder(L"print-tool");
    FakeSystem fake;
    // Three ways of having no tool: a path to nothing, an empty path, and a folder, which exists
    // but cannot be run. Testing only that the path exists would let the last one through.
    for (const std::wstring& tool : {folder / L"absent\\PrintBrm.exe", std::wstring(), folder.path()}) {
        fake.tool = tool;
        for (const bool restoring : {false, true})
            EXPECT_EQ(FailureOf([&] { RunPrintBrm(restoring, folder / L"PC", L"", fake.System()); }),
                      L"PrintBRM absent de cette édition de Windows.")
                << Utf8(tool) << " is not an existing file";
    }
}

TEST(InvokeOrvanePrintBrm, RestoreWithoutArchiveOrFolder) {
    ScratchFolder folder(L"print-archive");
    FakeSystem fake;
    fake.tool = folder / L"PrintBrm.exe";
    // The file only has to exist to get past the tool check. Its content does not matter, since
    // each call below is refused before the tool would run.
    orvane::core::WriteWholeFile(fake.tool, "not run");
    const std::wstring pc = folder / L"PC";
    // The last part of this path is the archive's own name, so a folder is created where the
    // restore expects a file.
    orvane::core::CreateDirectories(pc + L"\\Imprimantes\\Configuration-Imprimantes.printerExport");
    EXPECT_EQ(FailureOf([&] { RunPrintBrm(true, pc, L"", fake.System()); }),
              L"Aucune archive d imprimantes trouvée dans la sauvegarde choisie.")
        << "a folder under the archive's name is no archive";
    EXPECT_EQ(FailureOf([&] { RunPrintBrm(true, folder / L"ailleurs", L"", fake.System()); }),
              L"Aucune archive d imprimantes trouvée dans la sauvegarde choisie.");
    // A blank folder name counts as none. The backup has its own message for it, unlike the
    // restores above, which complain about the archive.
    EXPECT_EQ(FailureOf([&] { RunPrintBrm(false, L" ", L"", fake.System()); }),
              L"Aucun dossier de sauvegarde indiqué pour les imprimantes.");
}

// The path that the "kept" line names, after checking that the log ends with it.
std::wstring KeptStagingFolder(const std::wstring& log) {
    const std::wstring text = orvane::core::Utf8ToWide(orvane::core::ReadWholeFile(log));
    const std::wstring prefix = L"Export temporaire conservé pour diagnostic : ";
    // The search runs from the end, so the last such line is taken if the log holds several.
    const size_t at = text.rfind(prefix);
    if (at == std::wstring::npos || !text.ends_with(L"\r\n")) {
        ADD_FAILURE() << "no kept staging folder in the log: " << Utf8(text);
        return {};
    }
    // The length leaves out everything before the path and the final CR LF. With a log of 110
    // characters and the 45-character prefix at 30, the path starts at 75 and has 110 - 2 - 30 -
    // 45 = 33 characters.
    return text.substr(at + prefix.size(), text.size() - 2 - at - prefix.size());
}

TEST(InvokeOrvanePrintBrm, EmptyArchiveRefusedBeforeTheToolRunsAndStagingKept) {
    ScratchFolder folder(L"print-empty");
    FakeSystem fake;
    fake.tool = folder / L"PrintBrm.exe"; // a text file: starting it would fail with another message
    orvane::core::WriteWholeFile(fake.tool, "not a program");
    const std::wstring pc = folder / L"PC";
    const std::wstring archive = PrinterArchivePath(pc);
    orvane::core::CreateDirectories(pc + L"\\Imprimantes");
    // An empty file passes the check that an archive exists, so the refusal must come from the
    // later check of its size.
    orvane::core::WriteWholeFile(archive, "");
    const std::wstring log = folder / L"print.log";

    EXPECT_EQ(FailureOf([&] { RunPrintBrm(true, pc, log, fake.System()); }),
              L"Archive imprimantes vide : restauration refusée.");
    const std::wstring staging = KeptStagingFolder(log);
    // An empty path must stop the test here, because the folder is handed to RemoveTree at the
    // end.
    ASSERT_FALSE(staging.empty());
    // The archive had already been copied to the staging folder under its fixed name when it was
    // refused.
    EXPECT_TRUE(orvane::core::IsRegularFile(orvane::core::JoinPath(staging, L"Export.printerExport")));
    const std::wstring base = *PrintTempBase(orvane::core::WindowsTempFolder(), orvane::core::SystemDrive());
    // 13 is the length of "\OrvanePrint_": one separator and 12 characters. The 32 in the next
    // check are the identifier that makes each folder's name its own.
    EXPECT_EQ(staging.substr(0, base.size() + 13), base + L"\\OrvanePrint_");
    EXPECT_EQ(staging.size(), base.size() + 13 + 32);
    // PRINTBRM opens the line that ToolLogLine writes about a run, so its absence means no run was
    // logged.
    EXPECT_EQ(orvane::core::ReadWholeFile(log).find("PRINTBRM"), std::string::npos) << "the tool never ran";
    // The staging folder lies outside the scratch folder, and the step keeps it after a failure,
    // so the test has to remove it itself.
    orvane::core::RemoveTree(staging);
}

TEST(InvokeOrvanePrintBrm, ABackupWhoseToolCannotStartKeepsTheArchive) {
    ScratchFolder folder(L"print-nostart");
    FakeSystem fake;
    fake.tool = folder / L"PrintBrm.exe";
    orvane::core::WriteWholeFile(fake.tool, "not a program");
    const std::wstring pc = folder / L"PC";
    const std::wstring archive = PrinterArchivePath(pc);
    orvane::core::CreateDirectories(pc + L"\\Imprimantes");
    orvane::core::WriteWholeFile(archive, "previous export");
    const std::wstring log = folder / L"print.log";

    const std::wstring message = FailureOf([&] { RunPrintBrm(false, pc, log, fake.System()); });
    // Only the beginning is compared; after it comes the reason the start failed.
    EXPECT_EQ(message.rfind(L"démarrer " + fake.tool + L" : ", 0), 0u) << Utf8(message);
    // The earlier export must survive a backup that produced nothing. Neither a .bak copy nor a
    // receipt may appear, since those belong to a backup that went further.
    EXPECT_EQ(orvane::core::ReadWholeFile(archive), "previous export");
    EXPECT_FALSE(orvane::core::PathExists(archive + L".bak"));
    EXPECT_FALSE(orvane::core::PathExists(pc + L"\\.Orvane-Controles")) << "no receipt";
    const std::wstring staging = KeptStagingFolder(log);
    EXPECT_TRUE(orvane::core::IsDirectory(staging));
    orvane::core::RemoveTree(staging);
}

// The environment of an elevated worker comes from keys the user can write: a Windows folder
// there with its own PrintBrm.exe, and another system drive, move nothing.
TEST(InvokeOrvanePrintBrm, ToolAndStagingDriveComeFromTheSystemNotTheEnvironment) {
    namespace core = orvane::core;
    ScratchFolder folder(L"print-environment");
    const std::wstring planted = folder / L"Windows";
    core::CreateDirectories(planted + L"\\System32\\spool\\tools");
    core::WriteWholeFile(PrintBrmToolPath(planted), "planted");
    // The staging goes to the system's own temporary folder, whatever TEMP says.
    const std::wstring spaced = folder / L"dossier temporaire";
    core::CreateDirectories(spaced);
    const std::wstring fallback = core::WindowsFolder() + L"\\Temp";

    // All five variables are redirected together, so that a lookup through any one of them would
    // give a visibly wrong path. They must stay in scope until the staging folder has been
    // checked.
    const ScopedVariable windir(L"WINDIR", planted), root(L"SystemRoot", planted),
        drive(L"SystemDrive", L"Q:"), tmp(L"TMP", spaced), temp(L"TEMP", spaced);
    // This shows that the redirected variables really take effect in this process; without it, the
    // checks below could pass merely because nothing had changed.
    ASSERT_EQ(core::TempFolder(), spaced);
    const std::wstring tool = SystemPrintBrm().toolPath();
    EXPECT_EQ(tool, core::WindowsFolder() + L"\\System32\\spool\\tools\\PrintBrm.exe");
    EXPECT_NE(tool, PrintBrmToolPath(planted));

    // Where the staging went, read from a restore refused for its empty archive.
    FakeSystem fake;
    fake.tool = PrintBrmToolPath(planted); // an existing file; the step stops before running it
    const std::wstring pc = folder / L"PC";
    core::CreateDirectories(pc + L"\\Imprimantes");
    core::WriteWholeFile(PrinterArchivePath(pc), "");
    const std::wstring log = folder / L"print.log";
    EXPECT_EQ(FailureOf([&] { RunPrintBrm(true, pc, log, fake.System()); }),
              L"Archive imprimantes vide : restauration refusée.");
    const std::wstring staging = KeptStagingFolder(log);
    // A staging folder chosen through TEMP would lie under the scratch folder, and one on the
    // false system drive would start with Q:. Either would fail this comparison with the real
    // Windows folder.
    EXPECT_EQ(staging.rfind(fallback + L"\\OrvanePrint_", 0), 0u) << Utf8(staging);
    core::RemoveTree(staging);
}

} // namespace
