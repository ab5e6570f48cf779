/*
 * Runs one Wi-Fi backup or restore: netsh exports the PC's profiles or adds them back, and one
 * encrypted archive in the PC folder carries them. RunWifiWorker checks the rights, the target and
 * the password, makes a private work folder for the clear profiles, then calls Backup or Restore
 * with it. The password file and the archive are opened while acting as the user, the work
 * folder's files with the worker's own rights, so the scope of each switch matters. An exception
 * from these steps becomes the message of the worker's record.
 */
#include "personal/wifi_worker.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/held_folder.h"
#include "core/modes.h"
#include "core/process.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/secret.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/unique_handle.h"
#include "core/user_places.h"
#include "core/worker.h"
#include "personal/wifi_archive.h"
#include "personal/wifi_places.h"
#include "personal/zip.h"

namespace orvane::personal {

namespace {

using core::Error;
using core::JoinPath;

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis pour exporter les clés Wi-Fi.";
constexpr wchar_t kNoTargetMessage[] = L"Dossier de PC manquant.";
constexpr wchar_t kShortPasswordMessage[] = L"Mot de passe trop court (minimum 8 caractères).";
constexpr wchar_t kNoProfileMessage[] = L"Aucun profil Wi-Fi exportable sur ce PC.";
constexpr wchar_t kNoArchiveMessage[] = L"Archive Wi-Fi introuvable dans cette sauvegarde.";
constexpr wchar_t kRefusedPasswordFileMessage[] = L"Fichier de mot de passe refusé : un fichier ordinaire du "
                                                  L"dossier temporaire de l'utilisateur est attendu.";
constexpr size_t kShortestPassword = 8;

struct Listed {
    std::wstring name;
    bool folder;
};

// Sorted by name without regard to case, so the order of the ZIP entries and of the imports does
// not depend on the file system.
std::vector<Listed> ListFolder(const std::wstring& folder) {
    std::vector<Listed> items;
    const DWORD error = core::ForEachEntry(folder, [&](const core::FolderEntry& entry) {
        items.push_back({std::wstring(entry.name), entry.IsFolder()});
        return true;
    });
    // ERROR_FILE_NOT_FOUND counts as an empty folder; any other error throws, so an unreadable
    // folder is not taken for one without profiles.
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) core::ThrowFileError(L"lire", folder, error);
    std::sort(items.begin(), items.end(),
              [](const Listed& a, const Listed& b) { return core::LessIgnoringCase(a.name, b.name); });
    return items;
}

// The XML files of a folder (and of its sub-folders when `recursive`): a folder's files by
// name, then its sub-folders by name.
void ListXmlFiles(const std::wstring& folder, bool recursive, std::vector<std::wstring>& files) {
    const std::vector<Listed> items = ListFolder(folder);
    for (const auto& item : items)
        if (!item.folder && HasXmlExtension(item.name)) files.push_back(JoinPath(folder, item.name));
    if (!recursive) return;
    for (const auto& item : items)
        if (item.folder) ListXmlFiles(JoinPath(folder, item.name), true, files);
}

// The XML files that the extraction of `zipBytes` into `folder` wrote, in the order of
// ListXmlFiles. A file that something else put into the folder is not among them.
std::vector<std::wstring> ExtractedXmlFiles(std::string_view zipBytes, const std::wstring& folder) {
    const ZipReader reader(zipBytes);
    std::vector<std::wstring> written;
    // Folder entries are left out: only names that stand for a file can match a file found on
    // disk.
    for (const auto& entry : reader.entries())
        if (!entry.IsFolder()) written.push_back(ZipEntryRelativePath(entry.name));
    std::vector<std::wstring> files;
    ListXmlFiles(folder, true, files);
    std::erase_if(files, [&](const std::wstring& file) {
        // The folder and one separator are cut off: with folder "C:\W\XML" (8 characters),
        // "C:\W\XML\a\b.xml" is cut at 9 and gives "a\b.xml". `folder` must therefore come without
        // a trailing separator.
        const std::wstring_view relative = std::wstring_view(file).substr(folder.size() + 1);
        return std::none_of(written.begin(), written.end(), [&](const std::wstring& name) {
            return core::EqualsIgnoringCase(name, relative);
        });
    });
    return files;
}

// The password file the window wrote: a regular file of a single link directly in the user's
// temporary folder, opened, read and unprotected with the user's rights, through the handle that
// was checked. Anything else is refused before a byte of it is read (a link could make this
// elevated worker read another file).
core::SecretText ReadPasswordFile(const std::wstring& path, const WifiWorkerSystem& system) {
    if (core::IsBlank(path)) throw Error(core::kMissingPasswordMessage);
    // Held until the function returns, so the opening, the checks and the reading are all done as
    // the user.
    const core::ActingAs asUser = system.rights->ActAsUser();
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself and not its target, so the attribute test
    // below can see it. FILE_FLAG_BACKUP_SEMANTICS lets a folder open too, so that it is refused
    // by that same test with the proper message.
    const core::UniqueHandle file(
        ::CreateFileW(core::ExtendedLengthPath(path).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw Error(core::kMissingPasswordMessage);
        core::ThrowFileError(L"lire", path, error);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.get(), &information))
        core::ThrowFileError(L"lire", path, ::GetLastError());
    // A link count above 1 means that the same file has another name elsewhere, which its path
    // alone would not show.
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        ::GetFileType(file.get()) != FILE_TYPE_DISK || information.nNumberOfLinks != 1)
        throw Error(kRefusedPasswordFileMessage);
    // SystemWifiWorker leaves the folder blank when it cannot be found. With nothing to compare
    // against, the file is refused.
    if (core::IsBlank(system.tempFolder)) throw Error(kRefusedPasswordFileMessage);
    // The location comes from the open handle, so a path swapped after the opening changes
    // nothing. The parent must be the temporary folder itself: a file in one of its sub-folders is
    // refused.
    const std::wstring where = core::FinalPathOf(file.get(), path);
    const std::wstring temp =
        system.finalPath ? system.finalPath(system.tempFolder) : core::SystemFinalPath(system.tempFolder);
    if (!core::SameFinalPath(core::ParentPath(where), temp)) throw Error(kRefusedPasswordFileMessage);

    std::string content;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr))
            core::ThrowFileError(L"lire", path, ::GetLastError());
        // A successful read of zero bytes is the end of the file.
        if (read == 0) break;
        content.append(buffer, read);
    }
    return core::UnprotectOrvaneSecret(std::move(content));
}

// netsh works with the private work folder as its temporary folder.
std::wstring RunNetsh(const WifiWorkerSystem& system, const core::PrivateFolder& work,
                      const std::vector<std::wstring>& arguments, DWORD& code) {
    // Returns the output as one line and the exit code through `code`, without judging it: Backup
    // fails on a code other than 0, while Restore logs it and goes on.
    core::ToolOptions options;
    options.privateFolder = work.Path();
    const core::ToolRun run = core::RunTool(system.netsh, arguments, options);
    code = run.exitCode;
    return JoinedOutputLines(core::ToolOutputText(run.output));
}

// Exports to clear XML in the work folder, zips and encrypts there, then writes only the encrypted
// bytes to the user's folder. `message` is set at the end, so a throw leaves it to the caller.
// Returns the number of profiles archived.
size_t Backup(const std::wstring& target, const WifiWorkerSystem& system, const core::PrivateFolder& work,
              std::wstring_view secret, std::wstring& message) {
    const std::wstring xml = work / L"XML";
    core::CreateDirectories(xml);
    DWORD code = 0;
    const std::wstring output = RunNetsh(system, work, WifiExportArguments(xml), code);
    if (code != 0) throw Error(L"Export Wi-Fi impossible : " + output);

    std::vector<std::wstring> files;
    ListXmlFiles(xml, false, files);
    // netsh may succeed and write nothing. Failing here, before the user's folders are touched,
    // keeps an earlier archive from being replaced by an empty one.
    if (files.empty()) throw Error(kNoProfileMessage);
    ZipWriter zip;
    for (const auto& file : files) {
        const WipedBytes content(core::ReadWholeFile(file));
        // The bare file name is enough for the entry: the files come from a single folder, so no
        // two share a name.
        zip.Add(std::wstring(core::LastPathComponent(file)), content.view());
    }
    {
        const WipedBytes bytes(zip.Finish());
        core::WriteWholeFile(work / L"profiles.zip", bytes.view());
    }

    // The user's folders, made with the user's rights: they must be where their paths say, and
    // are held while the archive takes its place (a copy beside it, then one rename over the
    // earlier archive), relative to them.
    core::HeldFolder pc, folder;
    {
        // The user's rights end with this block, since the encryption that follows works on the
        // private folder with the worker's own. `pc` and `folder` are declared outside it so that
        // they stay held until the archive is written.
        const core::ActingAs asUser = system.rights->ActAsUser();
        // Both sub-folders are checked before Create runs, so a refused one stops the backup
        // before this function makes anything in the target.
        core::CheckWriteTarget(JoinPath(target, kWifiCategory), system.finalPath);
        core::CheckWriteTarget(JoinPath(target, core::kReceiptFolder), system.finalPath);
        pc = core::HeldFolder::Create(target, system.finalPath);
        folder = pc.Folder(kWifiCategory, core::ChildFolder::OpenOrCreate);
    }

    ProtectOrvaneFile(work / L"profiles.zip", work / L"profiles.orvwifi", secret);
    // Read into memory before the next switch to the user's rights, because the source lies in the
    // work folder and the destination in the user's.
    const std::string sealed = core::ReadWholeFile(work / L"profiles.orvwifi");
    const std::wstring archive = WifiArchivePath(target);
    const core::ActingAs asUser = system.rights->ActAsUser();
    folder.Write(kWifiArchiveName, sealed, L".Tous-les-reseaux." + core::NewGuidText() + L".tmp");
    // The receipt comes after the archive: if the write throws, no receipt speaks of a backup that
    // was not made.
    core::SaveOrvaneReceipt(pc, kWifiCategory, true, false, WifiReceiptNotice(files.size()));
    message = WifiBackupMessage(files.size(), archive);
    return files.size();
}

// Brings the archive into the work folder, decrypts and extracts it there, then gives netsh one
// XML file at a time. Returns how many it accepted, which may be fewer than the archive holds.
size_t Restore(const std::wstring& target, const core::WorkerRequest& p, core::LogFile& log,
               const WifiWorkerSystem& system, const core::PrivateFolder& work, std::wstring_view secret,
               std::wstring& message) {
    const std::wstring archive = WifiArchivePath(target);
    if (!core::IsRegularFile(archive)) throw Error(kNoArchiveMessage);
    // The archive is read with the user's rights through the held folders (never through a
    // link), then written into the work folder with the worker's own.
    std::string sealed;
    {
        const core::ActingAs asUser = system.rights->ActAsUser();
        sealed = core::HeldFolder::Open(target, system.finalPath)
                     .Folder(kWifiCategory, core::ChildFolder::Existing)
                     .Read(kWifiArchiveName);
    }
    core::WriteWholeFile(work / kWifiArchiveName, sealed);
    UnprotectOrvaneFile(work / kWifiArchiveName, work / L"profiles.zip", secret);
    const std::wstring xml = work / L"XML";
    core::CreateDirectories(xml);
    std::vector<std::wstring> files;
    {
        const WipedBytes bytes(core::ReadWholeFile(work / L"profiles.zip"));
        ExtractZip(bytes.view(), xml);
        // The list is built from the same bytes that were just extracted, so a file that did not
        // come from the archive is not imported.
        files = ExtractedXmlFiles(bytes.view(), xml);
    }
    size_t count = 0;
    for (const auto& file : files) {
        // Tested before each import. If this throws, the profiles added so far stay on the PC, as
        // nothing here takes them back.
        core::TestOrvaneCancel(p.stopPath);
        DWORD code = 0;
        const std::wstring output = RunNetsh(system, work, WifiImportArguments(file), code);
        // One refused profile does not stop the others: with 5 files and 1 refusal, the count is 4
        // and the message says 4 out of 5.
        if (code == 0)
            ++count;
        else
            log.Line(L"Impossible : " + std::wstring(core::LastPathComponent(file)) + L" : " + output);
    }
    message = WifiRestoreMessage(count, files.size());
    return count;
}

} // namespace

// ---- plain decisions --------------------------------------------------------------------------

std::wstring WifiArchivePath(std::wstring_view pcFolder) {
    return JoinPath(JoinPath(pcFolder, kWifiCategory), kWifiArchiveName);
}

// Without key=clear, netsh writes the keys in a protected form tied to this PC, of no use for a
// restore on another one. With it the XML holds them in clear, hence the private folder.
std::vector<std::wstring> WifiExportArguments(std::wstring_view xmlFolder) {
    return {L"wlan", L"export", L"profile", L"folder=" + std::wstring(xmlFolder), L"key=clear"};
}

// user=all adds the profile for all users of the PC, not just for the account that runs the
// worker.
std::vector<std::wstring> WifiImportArguments(std::wstring_view xmlFile) {
    return {L"wlan", L"add", L"profile", L"filename=" + std::wstring(xmlFile), L"user=all"};
}

// Line ends, LF or CRLF, become single spaces, and a final one adds nothing: "a\r\nb\r\n" gives "a
// b". An empty line in between still adds its space, so "a\n\nb" gives two.
std::wstring JoinedOutputLines(std::wstring_view output) {
    std::wstring joined;
    bool first = true;
    while (!output.empty()) {
        size_t stop = output.find(L'\n');
        std::wstring_view line = output.substr(0, stop);
        output = stop == std::wstring_view::npos ? std::wstring_view() : output.substr(stop + 1);
        if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
        if (!first) joined += L' ';
        joined += line;
        first = false;
    }
    return joined;
}

bool HasXmlExtension(std::wstring_view name) noexcept {
    // The length test comes first because size() - 4 would wrap around on a shorter name.
    return name.size() >= 4 && core::EqualsIgnoringCase(name.substr(name.size() - 4), L".xml");
}

std::wstring WifiBackupMessage(size_t count, std::wstring_view archive) {
    return std::to_wstring(count) + L" réseau(x) Wi-Fi sauvegardé(s) en archive chiffrée dans : " +
           std::wstring(archive);
}

std::wstring WifiRestoreMessage(size_t count, size_t total) {
    return std::to_wstring(count) + L" profil(s) Wi-Fi restauré(s) sur " + std::to_wstring(total) +
           L" présents dans la sauvegarde. Certains Wi-Fi d'entreprise peuvent nécessiter une "
           L"réauthentification.";
}

std::wstring WifiReceiptNotice(size_t count) {
    return std::to_wstring(count) + L" profils archivés et chiffrés.";
}

// Looks for the prefix that RunWifiWorker gives its work folders; the two must stay the same for
// leftovers to be found.
void RemoveAbandonedWifiFolders(const std::wstring& workBase,
                                const core::PrivateFolderCheck& isPrivate) noexcept {
    core::RemoveAbandonedPrivateFolders(workBase, kWifiWorkPrefix, isPrivate);
}

// ---- the worker -------------------------------------------------------------------------------

WifiWorkerSystem SystemWifiWorker() {
    WifiWorkerSystem system;
    system.isAdmin = [] { return core::TestOrvaneAdmin(); };
    system.netsh = core::SystemToolPath(L"netsh.exe");
    // The user's places, through the user's token (none: the worker's own user). A place that
    // cannot be found is none: the password file, or the desktop place, is then refused.
    const core::UniqueHandle token = system.rights->AdoptedToken();
    try {
        system.tempFolder = core::UserTempFolder(token.get());
    } catch (...) {
    }
    // Apart from the first try, so that a temporary folder that cannot be found does not cost the
    // desktop as well.
    try {
        system.desktop = core::UserDesktopFolder(token.get());
    } catch (...) {
    }
    return system;
}

int InvokeWiFiWorker(const core::WorkerRequest& parameters) {
    return RunWifiWorker(parameters, SystemWifiWorker());
}

// The system's parts are a parameter, so a caller can put its own in place of those of
// SystemWifiWorker.
int RunWifiWorker(const core::WorkerRequest& parameters, const WifiWorkerSystem& system) {
    core::Record start =
        core::WorkerStartRecord(parameters.action, parameters, core::StartKeys::ActionLogTarget);
    // Set from the start, so the record has a count even before the job has produced one.
    start["Count"] = 0;
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        bool success = false;
        std::wstring message;
        size_t count = 0;
        // Opened outside the try because the catch block writes to it; a failure to open it goes
        // to RunWorker.
        core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
        try {
            if (!system.isAdmin()) throw Error(kNoAdminMessage);
            if (core::IsBlank(p.target)) throw Error(kNoTargetMessage);
            // The place is checked before the password file is opened or any folder made, so a
            // refused target leaves nothing behind.
            if (!IsWifiPlace(p.target, system.allowedRoots, system.desktop))
                throw Error(kWifiPlaceRefusedMessage);
            const std::wstring target = destination::AbsoluteFolder(p.target);
            const core::SecretText secret = ReadPasswordFile(p.passwordFile, system);
            // Applies to a restore as well as a backup: 7 characters are refused, 8 pass.
            if (secret.size() < kShortestPassword) throw Error(kShortPasswordMessage);

            // Runs before this job's own folder exists, so the sweep cannot meet it.
            RemoveAbandonedWifiFolders(system.workBase, system.isPrivateFolder);
            const core::PrivateFolder work(system.workBase, kWifiWorkPrefix + core::NewGuidText(),
                                           system.madePrivate);
            // Any action other than WiFiRestore is a backup. The count is assigned when the call
            // returns, so a job that throws midway reports 0.
            count = p.action == core::Mode::WiFiRestore
                        ? Restore(target, p, log, system, work, secret.view(), message)
                        : Backup(target, system, work, secret.view(), message);
            log.Line(L"Fin : " + message);
            // Set last, so an exception from any step above, the final log line included, makes
            // the job a failure.
            success = true;
        } catch (...) {
            message = core::CurrentExceptionMessage();
            log.TryLine(L"ERREUR : " + message);
        }
        core::SetWorkerOutcome(record, success, message);
        record["Count"] = static_cast<int64_t>(count);
    });
}

} // namespace orvane::personal
