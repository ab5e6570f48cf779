#include "maintenance/print_brm.h"

#include <windows.h>

#include <cstdint>

#include "core/digest.h"
#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/unique_handle.h"

namespace orvane::maintenance {

namespace {

using core::Error;
using core::ExtendedLengthPath;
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

int64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(ExtendedLengthPath(path).c_str(), GetFileExInfoStandard, &data))
        core::ThrowFileError(L"lire", path, ::GetLastError());
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Copies a file over any file of that name, waiting out another program that holds it for a
// moment. Throws Error("copier {source} vers {target} : ...").
void CopyReplacing(const std::wstring& source, const std::wstring& target) {
    const DWORD error = core::RetryWhileShared([&] {
        return ::CopyFileW(ExtendedLengthPath(source).c_str(), ExtendedLengthPath(target).c_str(), FALSE) !=
               FALSE;
    });
    if (error != ERROR_SUCCESS) core::ThrowFileError(L"copier " + source + L" vers", target, error);
}

// Moves a file onto a name in the same folder, replacing what is there.
void MoveReplacing(const std::wstring& source, const std::wstring& target) {
    core::ShareRetry retry;
    retry.accessDenied = true;
    const DWORD error = core::RetryWhileShared(
        [&] {
            return ::MoveFileExW(ExtendedLengthPath(source).c_str(), ExtendedLengthPath(target).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        },
        retry);
    if (error != ERROR_SUCCESS) core::ThrowFileError(L"remplacer", target, error);
}

// Step 9: the staged export becomes the archive, through a verified copy beside it.
void PublishExport(const std::wstring& staged, const std::wstring& printersFolder,
                   const std::wstring& archive) {
    if (!core::IsRegularFile(staged)) throw Error(kNoExportMessage);
    const int64_t size = FileSize(staged);
    if (size == 0) throw Error(kEmptyExportMessage);
    core::CreateDirectories(printersFolder);

    const std::wstring copy = JoinPath(printersFolder, PublishingCopyName(core::NewGuidText()));
    try {
        CopyReplacing(staged, copy);
        if (FileSize(copy) != size) throw Error(kSizeMessage);
        if (core::FileSha256(staged) != core::FileSha256(copy)) throw Error(kDigestMessage);
        if (core::PathExists(archive)) CopyReplacing(archive, archive + L".bak");
        MoveReplacing(copy, archive);
    } catch (...) {
        core::DeleteIfPresent(copy);
        throw;
    }
    core::DeleteIfPresent(copy);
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

std::optional<std::wstring> PrintTempBase(std::wstring_view tempFolder, std::wstring_view systemDrive) {
    std::wstring temp(tempFolder);
    while (temp.size() > 3 && core::IsPathSeparator(temp.back()))
        temp.pop_back();
    if (!temp.empty() && !HasWhiteSpace(temp)) return temp;
    if (systemDrive.empty()) return std::nullopt;
    std::wstring fallback = JoinPath(systemDrive, kFallbackTempName);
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

void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, core::LogFile& log) {
    InvokeOrvanePrintBrm(restoring, pcFolder, log, SystemPrintBrm());
}

void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, core::LogFile& log,
                          const PrintBrmSystem& system) {
    // 1-3: rights, tool, archive.
    if (!system.isAdmin()) throw Error(kNoAdminMessage);
    const std::wstring tool = system.toolPath();
    if (tool.empty() || !core::IsRegularFile(tool)) throw Error(kNoToolMessage);
    // A blank folder would put the archive and the receipt into the current folder.
    if (core::IsBlank(pcFolder)) throw Error(kNoFolderMessage);
    const std::wstring printersFolder = JoinPath(pcFolder, kPrintersFolder);
    const std::wstring archive = PrinterArchivePath(pcFolder);
    if (restoring && !core::IsRegularFile(archive)) throw Error(kNoArchiveMessage);

    // 4: a temporary place whose path PrintBrm.exe cannot split. The fallback's drive is the
    // one Windows is on, as the system says, never %SystemDrive%, which the user can set.
    const auto base = PrintTempBase(core::TempFolder(), core::SystemDrive());
    if (!base) throw Error(kNoTempMessage);
    const std::wstring staging = JoinPath(*base, StagingFolderName(core::NewGuidText()));
    const std::wstring staged = JoinPath(staging, kStagedName);

    try {
        // 5-6: the staging folder, and for a restore the archive's copy in it.
        core::CreateDirectories(staging);
        if (restoring) {
            CopyReplacing(archive, staged);
            if (FileSize(staged) == 0) throw Error(kEmptyArchiveMessage);
        }

        // 7-8: the tool, through the tool runner: merged output, no time limit (an export of
        // many drivers takes long), ended with this process if it is ended.
        const core::ToolRun run = core::RunTool(tool, PrintBrmArguments(restoring, staged));
        const std::wstring output = TrimmedToolOutput(run.output);
        log.Line(ToolLogLine(restoring, output, run.exitCode));
        if (run.exitCode != 0) throw Error(ToolFailureMessage(output, run.exitCode));

        // 9-10: publishing a backup; a restore leaves the tree alone.
        if (restoring) {
            log.Line(RestoreDoneLine(archive));
        } else {
            PublishExport(staged, printersFolder, archive);
            core::SaveOrvaneReceipt(pcFolder, kPrintersFolder, true, true, kReceiptNotice);
            log.Line(BackupPublishedLine(archive));
        }
    } catch (...) {
        // 11: the staging folder stays for diagnosis. The failure's own message is what the
        // caller reports, so a log that cannot take this line does not replace it.
        if (core::IsDirectory(staging)) {
            try {
                log.Line(StagingKeptLine(staging));
            } catch (...) {
            }
        }
        throw;
    }
    core::RemoveTree(staging);
}

} // namespace orvane::maintenance
