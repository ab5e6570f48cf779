#include "maintenance/print_brm.h"

#include <windows.h>

#include <cstdint>

#include "core/digest.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/held_folder.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/unique_handle.h"

namespace orvane::maintenance {

namespace {

using core::Error;
using core::JoinPath;

constexpr wchar_t kNoAdminMessage[] =
    L"La sauvegarde des imprimantes nécessite une autorisation administrateur.";
constexpr wchar_t kNoToolMessage[] = L"PrintBRM absent de cette édition de Windows.";
constexpr wchar_t kNoFolderMessage[] = L"Aucun dossier de sauvegarde indiqué pour les imprimantes.";
constexpr wchar_t kNoArchiveMessage[] = L"Aucune archive d imprimantes trouvée dans la sauvegarde choisie.";
constexpr wchar_t kNoTempMessage[] = L"Impossible de créer un chemin temporaire sans espaces pour PrintBRM.";
constexpr wchar_t kEmptyArchiveMessage[] = L"Archive imprimantes vide : restauration refusée.";
constexpr wchar_t kNoExportMessage[] = L"PrintBRM a terminé mais aucun fichier exporté n a été créé.";
constexpr wchar_t kEmptyExportMessage[] = L"Fichier d exportation des imprimantes vide.";
constexpr wchar_t kSizeMessage[] = L"Copie des imprimantes incomplète (taille incorrecte).";
constexpr wchar_t kDigestMessage[] = L"Copie des imprimantes différente du fichier exporté.";
constexpr wchar_t kReceiptNotice[] = L"Export PrintBRM copié et contrôlé SHA256. Import pas encore testé.";

core::Sha256Digest Digest(std::string_view bytes) {
    core::Sha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return sha.Finish();
}

// Step 9: the staged export (its bytes, read from the staging folder) becomes the archive,
// through a verified copy beside it, all of it relative to the held printers folder, made
// when missing. The caller acts with the user's rights.
void PublishExport(const std::string& bytes, const core::HeldFolder& pc, core::HeldFolder& printers) {
    if (!printers) printers = pc.Folder(kPrintersFolder, core::ChildFolder::OpenOrCreate);

    const std::wstring copy = PublishingCopyName(core::NewGuidText());
    bool copied = false;
    try {
        printers.Write(copy, bytes, {});
        copied = true;
        const std::string written = printers.Read(copy);
        if (written.size() != bytes.size()) throw Error(kSizeMessage);
        if (Digest(written) != Digest(bytes)) throw Error(kDigestMessage);
        if (printers.Has(kArchiveName))
            printers.Write(std::wstring(kArchiveName) + L".bak", printers.Read(kArchiveName),
                           PublishingCopyName(core::NewGuidText()));
        printers.Rename(copy, kArchiveName);
    } catch (...) {
        // Only the copy this step made goes: whatever else bears its name stays.
        try {
            if (copied) printers.RemoveFile(copy);
        } catch (...) {
        }
        throw;
    }
}

} // namespace

// ---- names and places -------------------------------------------------------------------

std::wstring PrintBrmToolPath(std::wstring_view windowsFolder) {
    if (core::IsBlank(windowsFolder)) return {};
    return JoinPath(windowsFolder, L"System32\\spool\\tools\\PrintBrm.exe");
}

std::wstring PrinterArchivePath(std::wstring_view pcFolder) {
    return JoinPath(JoinPath(pcFolder, kPrintersFolder), kArchiveName);
}

bool HasWhiteSpace(std::wstring_view text) noexcept {
    for (const wchar_t c : text)
        if (core::IsUnicodeSpace(c)) return true;
    return false;
}

std::optional<std::wstring> PrintTempBase(std::wstring_view windowsTemp, std::wstring_view systemDrive) {
    std::wstring folder(windowsTemp);
    while (folder.size() > 3 && core::IsPathSeparator(folder.back()))
        folder.pop_back();
    if (!folder.empty() && !HasWhiteSpace(folder)) return folder;
    if (core::IsBlank(systemDrive)) return std::nullopt;
    const std::wstring fallback = JoinPath(systemDrive, kFallbackTempName);
    if (HasWhiteSpace(fallback)) return std::nullopt;
    return fallback;
}

std::wstring StagingFolderName(std::wstring_view guid) {
    return L"OrvanePrint_" + std::wstring(guid);
}

std::wstring PublishingCopyName(std::wstring_view guid) {
    return L".orvane-print-" + std::wstring(guid) + L".tmp";
}

std::vector<std::wstring> PrintBrmArguments(bool restoring, const std::wstring& stagedFile) {
    return {restoring ? L"-r" : L"-b", L"-f", stagedFile, L"-o", L"force"};
}

// ---- the tool's output and the texts -----------------------------------------------------

std::wstring TrimmedToolOutput(std::string_view bytes) {
    return core::TrimUnicodeSpace(core::ToolOutputText(bytes));
}

std::wstring ExitCodeText(DWORD exitCode) {
    return std::to_wstring(static_cast<int32_t>(exitCode));
}

std::wstring ToolLogLine(bool restoring, std::wstring_view output, DWORD exitCode) {
    return std::wstring(L"PRINTBRM [") + (restoring ? L"-r" : L"-b") + L"] : " + std::wstring(output) +
           L" ; code=" + ExitCodeText(exitCode);
}

std::wstring ToolFailureMessage(std::wstring_view output, DWORD exitCode) {
    return L"PrintBRM a échoué (code " + ExitCodeText(exitCode) + L") : " + std::wstring(output);
}

std::wstring BackupPublishedLine(std::wstring_view archive) {
    return L"SUCCÈS : imprimantes exportées et copiées vers : " + std::wstring(archive);
}

std::wstring RestoreDoneLine(std::wstring_view archive) {
    return L"SUCCÈS : configuration imprimantes réimportée depuis : " + std::wstring(archive);
}

std::wstring StagingKeptLine(std::wstring_view stagingFolder) {
    return L"Export temporaire conservé pour diagnostic : " + std::wstring(stagingFolder);
}

std::wstring ResultLine(std::wstring_view message) {
    return L"RÉSULTAT : " + std::wstring(message);
}

// ---- the step --------------------------------------------------------------------------------

PrintBrmSystem SystemPrintBrm() {
    return {
        [] { return core::TestOrvaneAdmin(); },
        [] { return PrintBrmToolPath(core::WindowsFolder()); },
    };
}

void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, core::LogFile& log,
                          const std::wstring& stopPath) {
    InvokeOrvanePrintBrm(restoring, pcFolder, log, SystemPrintBrm(), stopPath);
}

void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, core::LogFile& log,
                          const PrintBrmSystem& system, const std::wstring& stopPath) {
    // 1-3: rights, tool, archive.
    if (!system.isAdmin()) throw Error(kNoAdminMessage);
    const std::wstring tool = system.toolPath();
    if (tool.empty() || !core::IsRegularFile(tool)) throw Error(kNoToolMessage);
    // A blank folder would put the archive and the receipt into the current folder.
    if (core::IsBlank(pcFolder)) throw Error(kNoFolderMessage);
    const std::wstring archive = PrinterArchivePath(pcFolder);
    if (restoring && !core::IsRegularFile(archive)) throw Error(kNoArchiveMessage);

    // The PC folder, and its printers folder when there is one, are the user's: made and opened
    // with the user's rights, and held from now on: a folder renamed and replaced while the
    // tool runs receives nothing and gives nothing.
    core::HeldFolder pc, printers;
    {
        const core::ActingAs asUser = system.rights->ActAsUser();
        pc = restoring ? core::HeldFolder::Open(pcFolder) : core::HeldFolder::Create(pcFolder);
        if (restoring || pc.Has(kPrintersFolder))
            printers = pc.Folder(kPrintersFolder, core::ChildFolder::Existing);
    }

    // 4: a private place whose path PrintBrm.exe cannot split, never under a TEMP the user sets.
    const auto base = PrintTempBase(core::WindowsTempFolder(), core::SystemDrive());
    if (!base) throw Error(kNoTempMessage);
    core::CreateDirectories(*base);
    core::PrivateFolder staging(*base, StagingFolderName(core::NewGuidText()));
    const std::wstring staged = staging / kStagedName;

    try {
        // 5-6: for a restore, the archive's bytes (read through the held folder) in the staging folder.
        if (restoring) {
            std::string bytes;
            {
                const core::ActingAs asUser = system.rights->ActAsUser();
                bytes = printers.Read(kArchiveName);
            }
            staging.Folder().Write(kStagedName, bytes, {});
            if (bytes.empty()) throw Error(kEmptyArchiveMessage);
        }

        // 7-8: the tool, through the tool runner: merged output, no time limit (an export of
        // many drivers takes long), ended with this process if it is ended, or by the stop file.
        core::ToolOptions options;
        options.stopPath = stopPath;
        options.privateFolder = staging.Path();
        const core::ToolRun run = core::RunTool(tool, PrintBrmArguments(restoring, staged), options);
        if (run.end == core::ToolEnd::Stopped) throw Error(core::kCancelledMessage);
        const std::wstring output = TrimmedToolOutput(run.output);
        log.Line(ToolLogLine(restoring, output, run.exitCode));
        if (run.exitCode != 0) throw Error(ToolFailureMessage(output, run.exitCode));

        // 9-10: publishing a backup; a restore leaves the tree alone.
        if (restoring) {
            log.Line(RestoreDoneLine(archive));
        } else {
            if (!staging.Folder().Has(kStagedName)) throw Error(kNoExportMessage);
            const std::string bytes = staging.Folder().Read(kStagedName);
            if (bytes.empty()) throw Error(kEmptyExportMessage);
            const core::ActingAs asUser = system.rights->ActAsUser();
            PublishExport(bytes, pc, printers);
            core::SaveOrvaneReceipt(pc, kPrintersFolder, true, true, kReceiptNotice);
            log.Line(BackupPublishedLine(archive));
        }
    } catch (...) {
        // 11: the staging folder stays for diagnosis. The failure's own message is what the
        // caller reports, so a log that cannot take this line does not replace it.
        staging.Keep();
        try {
            log.Line(StagingKeptLine(staging.Path()));
        } catch (...) {
        }
        throw;
    }
}

} // namespace orvane::maintenance
