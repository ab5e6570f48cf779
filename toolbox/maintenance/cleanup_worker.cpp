#include "maintenance/cleanup_worker.h"

#include <windows.h>
#include <accctrl.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/access_list.h"
#include "core/error.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/modes.h"
#include "core/process.h"
#include "core/records.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/tool.h"
#include "core/user_rights.h"
#include "core/unique_handle.h"
#include "core/write_target.h"
#include "core/worker.h"
#include "core/write_target.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNoAdminMessage[] = L"Droits administrateur requis.";
constexpr wchar_t kNoTargetMessage[] = L"Dossier temporaire utilisateur non transmis.";

using core::IsPathSeparator;
using core::StartsWithIgnoringCase;

std::wstring_view WithoutTrailingSeparators(std::wstring_view path) {
    while (!path.empty() && IsPathSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// "X:\..." or "\\server\share...", as written: "C:", "C:Temp", "\Temp" or "Temp" depend on the
// current folder, which the system would fill in.
bool IsAbsolutePath(std::wstring_view path) noexcept {
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && IsPathSeparator(path[2]);
    return drive || (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]));
}

// Where the system says an open file is, in comparable form; empty when it cannot say.
std::wstring FinalPathOf(HANDLE file) {
    const std::wstring path = core::GrowingBuffer([&](wchar_t* buffer, DWORD size) {
        return ::GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    return path.empty() ? path : core::ComparablePath(path);
}

// Deletes one old file through a handle opened on the entry itself (a link that took the file's
// place meanwhile is not followed), read-only, hidden and system files too, once the system
// confirms the file lies inside the location (a folder swapped for a junction during the walk
// cannot lead the deletion elsewhere) and `mayDelete`, when set, allows it. Adds its size to
// `bytes` when it went. False when it is in use, protected, outside, refused, or no longer a
// plain file.
bool DeleteOldFile(const std::wstring& path, const std::wstring& rootFinal, const DeletePermission& mayDelete,
                   uint64_t& bytes) {
    const core::UniqueHandle file(
        ::CreateFileW(core::ExtendedLengthPath(path).c_str(),
                      DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    if (!IsInsideFinalRoot(FinalPathOf(file.get()), rootFinal)) return false;
    if (mayDelete && !mayDelete(file.get(), path)) return false;
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;

    FILE_BASIC_INFO basic{};
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly) {
        if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) return false;
        FILE_BASIC_INFO writable = basic;
        writable.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::SetFileInformationByHandle(file.get(), FileBasicInfo, &writable, sizeof writable))
            return false;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        // Left as it was found.
        if (readOnly) ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
        return false;
    }
    bytes += size;
    return true;
}

// True when the token is granted `desired` by the security descriptor.
bool Grants(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD desired) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges, granted = 0;
    BOOL allowed = FALSE;
    return ::AccessCheck(descriptor, token, desired, &mapping, &privileges, &privilegesSize, &granted,
                         &allowed) &&
           allowed;
}

constexpr SECURITY_INFORMATION kCheckedParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The token the user has without elevation, for access checks: the token of the window that
// started this worker when the worker adopted it (the same user, or the standard user whose
// window an administrator's password elevated), else the elevated token's linked token, or a
// copy of this process's own token when it is not a split one (the user is then an
// administrator without elevation). Empty when it cannot be had.
core::UniqueHandle UserCheckToken() {
    if (core::UniqueHandle adopted = core::UserRights::OfThisWorker().AdoptedToken()) return adopted;
    core::UniqueHandle own;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.put())) return {};
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    if (::GetTokenInformation(own.get(), TokenElevationType, &type, sizeof type, &size) &&
        type == TokenElevationTypeFull) {
        TOKEN_LINKED_TOKEN linked{};
        if (!::GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof linked, &size)) return {};
        return core::UniqueHandle(linked.LinkedToken);
    }
    core::UniqueHandle copy;
    if (!::DuplicateToken(own.get(), SecurityIdentification, copy.put())) return {};
    return copy;
}

bool TokenMayDelete(HANDLE token, HANDLE file, const std::wstring& path) {
    if (!token) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, kCheckedParts, nullptr, nullptr, nullptr, nullptr,
                          &descriptor) == ERROR_SUCCESS) {
        const core::UniqueLocal owned(descriptor);
        if (Grants(token, descriptor, DELETE)) return true;
    }
    // Deleting a child of a folder that grants it works whatever the file itself says. The folder
    // is the one that holds the opened file now (its final path), not the one the walk named:
    // a folder of the walk's path renamed and replaced meanwhile is not asked.
    std::wstring finalPath;
    try {
        finalPath = core::FinalPathOf(file, path);
    } catch (const core::Error&) {
        return false;
    }
    const std::wstring parent(core::ParentPath(finalPath));
    if (parent.empty()) return false;
    PSECURITY_DESCRIPTOR folder = nullptr;
    if (::GetNamedSecurityInfoW(parent.c_str(), SE_FILE_OBJECT, kCheckedParts, nullptr, nullptr, nullptr,
                                nullptr, &folder) != ERROR_SUCCESS)
        return false;
    const core::UniqueLocal owned(folder);
    return Grants(token, folder, FILE_DELETE_CHILD);
}

} // namespace

// ---- decisions ----------------------------------------------------------------------------------

std::vector<CleanupLocation> CleanupLocations(std::wstring_view target, std::wstring_view windowsFolder) {
    const std::wstring windowsTemp = core::JoinPath(windowsFolder, L"Temp");
    if (core::EqualsIgnoringCase(WithoutTrailingSeparators(target), WithoutTrailingSeparators(windowsTemp)))
        return {{std::wstring(target), false}};
    return {{std::wstring(target), true}, {windowsTemp, false}};
}

std::optional<std::wstring> ExpandProfilePath(std::wstring_view value, std::wstring_view windowsFolder) {
    const std::wstring_view windows = WithoutTrailingSeparators(windowsFolder);
    std::wstring expanded;
    for (;;) {
        const size_t open = value.find(L'%');
        if (open == std::wstring_view::npos) break;
        const size_t close = value.find(L'%', open + 1);
        if (close == std::wstring_view::npos) return std::nullopt;
        const std::wstring_view name = value.substr(open + 1, close - open - 1);
        expanded += value.substr(0, open);
        if (core::EqualsIgnoringCase(name, L"SystemDrive")) {
            const std::wstring drive = core::DriveOf(windows);
            if (drive.empty()) return std::nullopt;
            expanded += drive;
        } else if (core::EqualsIgnoringCase(name, L"SystemRoot") ||
                   core::EqualsIgnoringCase(name, L"windir")) {
            expanded += windows;
        } else {
            return std::nullopt;
        }
        value.remove_prefix(close + 1);
    }
    expanded += value;
    return expanded;
}

std::wstring CleanupRoot(std::wstring_view fullPath) {
    return std::wstring(WithoutTrailingSeparators(fullPath)) + L'\\';
}

bool IsDriveRoot(std::wstring_view root) {
    const std::wstring_view bare = WithoutTrailingSeparators(root);
    if (bare.size() == 2 && bare[1] == L':') return true;
    // A share's root ("\\server\share\") is a volume's root too.
    const std::wstring volume = core::PathRoot(root);
    return !volume.empty() && core::EqualsIgnoringCase(WithoutTrailingSeparators(volume), bare);
}

bool IsInsideFinalRoot(std::wstring_view fileFinal, std::wstring_view rootFinal) {
    if (fileFinal.empty() || rootFinal.empty()) return false;
    const std::wstring file = core::ComparablePath(fileFinal), root = core::ComparablePath(rootFinal);
    return file.size() > root.size() + 1 && file[root.size()] == L'\\' && StartsWithIgnoringCase(file, root);
}

FileVerdict DecideCleanupFile(uint64_t lastWriteTicks, uint64_t cutoffTicks, bool reparsePoint,
                              std::wstring_view fullPath, std::wstring_view root) {
    if (lastWriteTicks >= cutoffTicks) return FileVerdict::Recent;
    if (reparsePoint) return FileVerdict::Skip;
    if (!StartsWithIgnoringCase(fullPath, root)) return FileVerdict::Skip;
    return FileVerdict::Delete;
}

std::wstring MegabytesText(uint64_t bytes) {
    // Tenths of a megabyte, rounded half away from zero, in whole numbers: no binary fraction.
    const uint64_t tenths = (bytes / 1048576) * 10 + ((bytes % 1048576) * 10 + 524288) / 1048576;
    std::wstring text = std::to_wstring(tenths / 10);
    if (tenths % 10 != 0) text += L'.' + std::to_wstring(tenths % 10);
    return text;
}

std::wstring CleanupMessage(int64_t count, uint64_t bytes, int64_t skipped) {
    return std::to_wstring(count) +
           L" fichiers temporaires de plus de 7 jours supprimés. Espace récupéré : " + MegabytesText(bytes) +
           L" Mo. Fichiers ignorés : " + std::to_wstring(skipped) + L".";
}

std::wstring CleanupLogText(const core::Instant& now, std::wstring_view message,
                            const std::vector<std::wstring>& locations) {
    std::wstring joined;
    for (const std::wstring& location : locations)
        joined += (joined.empty() ? L"" : L", ") + location;
    return L"ORVANE - Nettoyage prudent\r\n" + core::ReadableLocal(now) + L"\r\n" + std::wstring(message) +
           L"\r\nEmplacements : " + joined + L"\r\n";
}

// ---- the walk -----------------------------------------------------------------------------------

bool CleanLocation(const std::wstring& location, uint64_t cutoffTicks, CleanupTally& tally,
                   const CleanupLimits& limits) {
    // Only an absolute path names one folder whatever the current folder is.
    if (!IsAbsolutePath(location) || core::PathRoot(location).empty() || !core::IsDirectory(location))
        return false;
    const std::wstring root = CleanupRoot(core::FullPath(location));
    if (IsDriveRoot(root)) return false;
    std::wstring rootFinal;
    try {
        rootFinal = core::SystemFinalPath(root);
    } catch (const core::Error&) {
        return false; // a location the system cannot place is passed over
    }
    // A location that is a link to a drive's root is that root.
    if (IsDriveRoot(core::ComparablePath(rootFinal))) return false;
    // Where the location really is, not what its name says, must lie inside the limit.
    if (!limits.within.empty()) {
        try {
            if (!IsInsideFinalRoot(rootFinal,
                                   core::SystemFinalPath(CleanupRoot(core::FullPath(limits.within)))))
                return false;
        } catch (const core::Error&) {
            return false;
        }
    }

    // A junction or a folder link leads out of the location: reported by the walk, never entered.
    // A folder that cannot be listed is passed over.
    core::WalkTree(std::wstring(WithoutTrailingSeparators(root)),
                   [&](const std::wstring& folder, const core::FolderEntry& entry) {
                       if (entry.IsFolder()) return core::WalkStep::Continue;
                       const std::wstring path = core::JoinPath(folder, entry.name);
                       switch (DecideCleanupFile(core::ToTicks(entry.lastWrite), cutoffTicks,
                                                 entry.IsReparsePoint(), path, root)) {
                       case FileVerdict::Recent:
                           break;
                       case FileVerdict::Skip:
                           ++tally.skipped;
                           break;
                       case FileVerdict::Delete:
                           if (DeleteOldFile(path, rootFinal, limits.mayDelete, tally.bytes))
                               ++tally.count;
                           else
                               ++tally.skipped;
                           break;
                       }
                       return core::WalkStep::Continue;
                   });
    return true;
}

// ---- the user's side, from the system ------------------------------------------------------------

// The user whose profile holds the places the window named: the adopted window's user, else
// this process's.
std::wstring ProcessUserSid() {
    core::UniqueHandle token = core::UserRights::OfThisWorker().AdoptedToken();
    if (!token && !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        throw core::SystemError(::GetLastError());
    return core::TokenUserSid(token.get());
}

std::wstring ProfileFolderOf(const std::wstring& sid, std::wstring_view windowsFolder) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid;
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | RRF_SUBKEY_WOW6464KEY;
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath", kFlags, nullptr, nullptr,
                       &bytes) != ERROR_SUCCESS)
        return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath", kFlags, nullptr, value.data(),
                       &bytes) != ERROR_SUCCESS)
        return {};
    value.resize(wcsnlen(value.data(), value.size()));
    return ExpandProfilePath(value, windowsFolder).value_or(L"");
}

bool UserMayDelete(HANDLE file, const std::wstring& path) {
    return TokenMayDelete(UserCheckToken().get(), file, path);
}

// ---- the worker -----------------------------------------------------------------------------------

CleanupSystem SystemCleanup() {
    // One token for the whole run.
    auto token = std::make_shared<core::UniqueHandle>(UserCheckToken());
    return {
        core::TestOrvaneAdmin, core::WindowsFolder, core::Now,
        [] {
            try {
                return ProfileFolderOf(ProcessUserSid(), core::WindowsFolder());
            } catch (const core::Error&) {
                return std::wstring(); // no user known: no profile the target may lie in
            }
        },
        [token](HANDLE file, const std::wstring& path) { return TokenMayDelete(token->get(), file, path); }};
}

int InvokeCleanupWorker(const core::WorkerRequest& parameters) {
    return RunCleanupWorker(parameters, SystemCleanup());
}

int RunCleanupWorker(const core::WorkerRequest& parameters, const CleanupSystem& system) {
    core::Record start = core::WorkerStartRecord(core::Mode::Cleanup, parameters);
    start["Count"] = 0;
    start["Skipped"] = 0;
    start["Bytes"] = 0;
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        if (!system.isAdmin()) throw core::Error(kNoAdminMessage);
        if (core::IsBlank(p.target)) throw core::Error(kNoTargetMessage);
        const core::Instant now = system.now();
        const uint64_t cutoff = now.utcTicks - kCleanupAgeTicks;
        const std::vector<CleanupLocation> locations = CleanupLocations(p.target, system.windowsFolder());
        CleanupTally tally;
        for (const CleanupLocation& location : locations) {
            if (!location.userRights) {
                CleanLocation(location.path, cutoff, tally);
                continue;
            }
            // A profile the system does not list leaves nothing the target may lie in.
            const std::wstring profile = system.profileFolder();
            if (profile.empty()) continue;
            CleanLocation(location.path, cutoff, tally, {profile, system.userMayDelete});
        }
        std::vector<std::wstring> paths;
        for (const CleanupLocation& location : locations)
            paths.push_back(location.path);

        std::wstring message = CleanupMessage(tally.count, tally.bytes, tally.skipped);
        if (!core::IsBlank(p.logPath)) {
            try {
                // The log is the user's: written with the user's rights, never through a link.
                core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
                log.Replace();
                log.Write(std::string(core::kUtf8Bom) +
                          core::WideToUtf8(CleanupLogText(now, message, paths)));
            } catch (...) {
                message = core::CurrentExceptionMessage();
            }
        }
        core::SetWorkerOutcome(record, true, message);
        record["Count"] = tally.count;
        record["Skipped"] = tally.skipped;
        record["Bytes"] = tally.bytes;
    });
}

} // namespace orvane::maintenance
