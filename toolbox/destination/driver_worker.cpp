/*
 * Exports the installed third-party drivers to a backup folder, or installs those of a backup, by
 * running pnputil. RunDriverWorker opens the log, checks rights and parameters, then calls Backup
 * or Restore, which fill the result record as they go and throw on failure. Backup changes
 * identity along the way: the user's folders are created and written with the user's rights, while
 * the export runs outside those scopes into a private work folder. Count and Code are recorded
 * before they are judged, so a failed run still carries them.
 */
#include "destination/driver_worker.h"

#include <array>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/held_folder.h"
#include "core/log_file.h"
#include "core/process.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/wmi.h"
#include "core/worker.h"
#include "destination/backups.h"
#include "destination/catalogue.h"

namespace orvane::destination {

namespace {

using core::Error;

// The text is only informative, so any failure of the query yields the fallback instead of
// stopping a backup whose drivers are already copied.
std::wstring WmiOr(const wchar_t* className, const wchar_t* property, const wchar_t* fallback) {
    try {
        return core::WmiTextProperty(className, property);
    } catch (...) {
        return fallback;
    }
}

// Runs pnputil.exe from the system folder and writes its output as the log. Returns its exit code.
DWORD RunPnpUtil(std::span<const std::wstring> arguments, core::LogFile& log,
                 const core::ToolOptions& options = {}) {
    const core::ToolRun run =
        core::RunTool(core::JoinPath(core::SystemFolder(), L"pnputil.exe"), arguments, options);
    // Written before the caller judges the exit code, because the error messages send the user to
    // this log.
    log.Write(ToolLogBytes(run.output));
    return run.exitCode;
}

void CheckExitCode(DWORD code) {
    // Both 0 and 3010 count as success. The cast makes a large unsigned code readable as signed:
    // 0xFFFFFFFF is shown as -1.
    if (code != 0 && code != 3010)
        throw Error(L"PnPUtil a retourné le code " + std::to_wstring(static_cast<int32_t>(code)) +
                    L". Consulte le journal.");
}

void Backup(const core::WorkerRequest& p, const DriverWorkerEnvironment& environment, core::LogFile& log,
            core::Record& record) {
    // The place first: an elevated worker tells nothing of a path outside it (not even whether it exists).
    if (!IsDriverBackupTarget(p.target, environment.allowedRoots)) throw Error(kDriverTargetNotAllowed);
    // An empty root is tested first, so that a path without one is reported as an unavailable disk
    // and never reaches IsDirectory.
    const std::wstring root = core::PathRoot(p.target);
    if (root.empty() || !core::IsDirectory(root)) throw Error(L"Le disque de destination est indisponible.");
    if (core::PathExists(p.target)) throw Error(L"Ce dossier existe déjà, choisis un autre nom.");
    const std::wstring target = AbsoluteFolder(p.target);
    // The PC folder and the new Drivers folder are the user's: made with the user's rights
    // (a folder the user may not make is not made), where their paths say (no junction
    // redirects them, nor the receipts' folder beside), and held from then on. Everything is
    // written relative to them: a folder renamed and replaced while pnputil runs receives nothing.
    core::HeldFolder pc, drivers;
    {
        // Lasts to the end of this block only. The folders pc and drivers are declared outside it
        // because they must stay held until the last file is written.
        const core::ActingAs asUser = environment.rights->ActAsUser();
        const std::wstring pcPath(core::ParentPath(target));
        core::CheckWriteTarget(core::JoinPath(pcPath, core::kReceiptFolder), environment.finalPath);
        pc = core::HeldFolder::Create(pcPath, environment.finalPath);
        // CreateNew goes with the earlier PathExists test: that test gives the clear message,
        // while this asks for a new folder at the moment of creation.
        drivers = pc.Folder(core::LastPathComponent(target), core::ChildFolder::CreateNew);
    }
    log.Replace();

    // pnputil.exe exports into a private folder of {Windows}\Temp (the tool's TEMP beside it);
    // the export is then copied into the held Drivers folder.
    core::RemoveAbandonedPrivateFolders(environment.workBase, kDriverExportFolderPrefix,
                                        environment.isPrivate);
    // Declared before the export folder, so it is destroyed after it, on every way out including a
    // throw. The GUID gives each run its own name under the shared prefix.
    const core::PrivateFolder work(environment.workBase, kDriverExportFolderPrefix + core::NewGuidText(),
                                   environment.madePrivate);
    const core::HeldFolder exported = work.Folder().Folder(L"Export", core::ChildFolder::CreateNew);
    core::ToolOptions options;
    options.privateFolder = work.Path();
    const std::array<std::wstring, 3> arguments{L"/export-driver", L"*", exported.Path()};
    const DWORD code = RunPnpUtil(arguments, log, options);
    record["Code"] = static_cast<int32_t>(code);
    CheckExitCode(code);

    const int64_t count = CountInfFiles(exported.Path());
    record["Count"] = count;
    // A successful exit code does not prove that anything was exported. Stopping here keeps an
    // empty result from being copied and given a receipt.
    if (count == 0) throw Error(L"Aucun pilote exporté. Consulte le journal.");
    exported.CopyInto(drivers);

    const std::wstring model = WmiOr(L"Win32_ComputerSystem", L"Model", L"Non disponible");
    const std::wstring system = WmiOr(L"Win32_OperatingSystem", L"Caption", L"Windows");
    // The user's rights are taken again for the information file and the receipt, which go into
    // the user's folders; they last until the function returns.
    const core::ActingAs asUser = environment.rights->ActAsUser();
    drivers.Write(
        kDriverInfoFileName,
        DriverInfoFileBytes(core::EnvironmentVariable(L"COMPUTERNAME"), model, system, core::Now(), count),
        std::wstring(kDriverInfoFileName) + L".partial");
    core::SaveOrvaneReceipt(pc, CatalogueEntry(L"Drivers").receipt, true, false,
                            std::to_wstring(count) + L" pilotes INF exportés, installation non testée.");
    // Set as the very last step, so this success text is absent from the record if the copy or one
    // of the writes throws.
    record["Message"] = core::WideToUtf8(std::to_wstring(count) + L" fichiers INF exportés vers " + p.target);
}

void Restore(const core::WorkerRequest& p, core::LogFile& log, core::Record& record) {
    if (!core::IsDirectory(p.target)) throw Error(L"Le dossier de sauvegarde est introuvable.");
    // Counted before pnputil starts, so a folder without INF files ends here and the log is not
    // replaced.
    const int64_t count = CountInfFiles(p.target);
    record["Count"] = count;
    if (count == 0) throw Error(L"Aucun fichier INF dans la sauvegarde choisie.");

    // The pattern applies to the chosen folder and, through /subdirs, to those below it, which
    // matters because an export puts each driver package in its own folder.
    const std::array<std::wstring, 4> arguments{L"/add-driver", core::JoinPath(p.target, L"*.inf"),
                                                L"/subdirs", L"/install"};
    log.Replace();
    const DWORD code = RunPnpUtil(arguments, log);
    record["Code"] = static_cast<int32_t>(code);
    CheckExitCode(code);
    record["Message"] = core::WideToUtf8(
        std::to_wstring(count) + L" fichiers INF proposés à Windows. Seuls les pilotes compatibles seront "
                                 L"installés.");
}

} // namespace

// Compares the absolute form of the path, not the text received. For a path ending in "HP
// 1\\Drivers", the last part must be the drivers folder name in any letter case, and the parent
// must be a PC folder of one of the roots.
bool IsDriverBackupTarget(std::wstring_view target, const std::vector<std::wstring>& roots) {
    const std::wstring folder = AbsoluteFolder(target);
    return core::EqualsIgnoringCase(core::LastPathComponent(folder), kDriversFolderName) &&
           IsPcFolderOfRoots(core::ParentPath(folder), roots);
}

std::string DriverInfoFileBytes(const std::wstring& computer, const std::wstring& model,
                                const std::wstring& system, const core::Instant& now, int64_t infCount) {
    const std::wstring lines[] = {
        L"ORVANE - Sauvegarde des pilotes tiers",
        L"Nom du PC : " + computer,
        L"Modele : " + model,
        L"Systeme : " + system,
        L"Date : " + core::ReadableLocal(now),
        L"Fichiers INF : " + std::to_wstring(infCount),
        L"Attention : ne comprend pas tous les pilotes Windows natifs, logiciels et BIOS.",
    };
    std::string bytes(core::kUtf8Bom);
    for (const std::wstring& line : lines)
        bytes += core::WideToUtf8(line) + "\r\n";
    return bytes;
}

std::string ToolLogBytes(std::string_view toolOutput) {
    std::string bytes(core::kUtf8Bom);
    bytes += core::WideToUtf8(core::ToolOutputText(toolOutput));
    // Text that lacks a final newline gets one, so that a later line, such as the error line of
    // RunDriverWorker, starts on its own. Empty output stays as the byte-order mark alone.
    if (bytes.size() > core::kUtf8Bom.size() && !bytes.ends_with('\n')) bytes += "\r\n";
    return bytes;
}

int InvokeDriverWorker(const core::WorkerRequest& parameters) {
    return RunDriverWorker(parameters, DriverWorkerEnvironment{});
}

int RunDriverWorker(const core::WorkerRequest& parameters, const DriverWorkerEnvironment& environment) {
    core::Record start =
        core::WorkerStartRecord(parameters.action, parameters, core::StartKeys::ActionLogTarget);
    // Starting values for a run that stops before the tool does: no INF file counted, and -1 where
    // pnputil has given no code.
    start["Count"] = 0;
    start["Code"] = -1;
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        // The log is the user's: opened once, with the user's rights.
        core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
        try {
            if (!core::TestOrvaneAdmin()) throw Error(L"Droits administrateur requis.");
            if (core::IsBlank(p.target) || core::IsBlank(p.logPath))
                throw Error(L"Un paramètre est manquant.");
            if (p.action == core::Mode::Backup)
                Backup(p, environment, log, record);
            else
                Restore(p, log, record);
            // Reached only when Backup or Restore returned normally; each failure in them leaves
            // by an exception.
            record[core::kResultSuccess] = true;
        } catch (...) {
            const std::wstring message = core::CurrentExceptionMessage();
            log.TryLine(L"ERREUR : " + message);
            // Thrown on after logging so that RunWorker sees the failure too, and as core::Error
            // whatever the original type was.
            throw Error(message);
        }
    });
}

} // namespace orvane::destination
