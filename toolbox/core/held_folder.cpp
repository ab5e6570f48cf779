#include "core/held_folder.h"

#include <windows.h>
#include <winternl.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>

#include "core/access_list.h"
#include "core/error.h"
#include "core/guid_names.h"
#include "core/files.h"
#include "core/text.h"

namespace orvane::core {

namespace {

// What a held folder's handle may do: list, make entries, read its attributes and access list.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                      FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
// Others may read and write in a held folder, never delete or rename it.
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr size_t kCopyChunk = 1 << 20;

[[noreturn]] void ThrowStatus(std::wstring_view operation, std::wstring_view path, NTSTATUS status) {
    ThrowFileError(operation, path, ::RtlNtStatusToDosError(status));
}

// A child's name: one component, never a way up or into another folder.
void CheckChildName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"\\/:") != std::wstring_view::npos)
        throw Error(L"Nom de fichier non valide : " + std::wstring(name));
}

bool IsMissing(NTSTATUS status) {
    const DWORD error = ::RtlNtStatusToDosError(status);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

BY_HANDLE_FILE_INFORMATION Information(HANDLE entry, std::wstring_view path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(entry, &information)) ThrowFileError(L"lire", path, ::GetLastError());
    return information;
}

// Refuses what an elevated write or read must never go through: a link or junction, and a
// file that is also reachable under another name.
void RefuseLinks(HANDLE entry, std::wstring_view path, bool file) {
    const BY_HANDLE_FILE_INFORMATION information = Information(entry, path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) throw Error(LinkRefusedMessage(path));
    if (file && information.nNumberOfLinks > 1) throw Error(HardLinkRefusedMessage(path));
}

// A child folder opened by name must be that folder: Wine follows a Unix link even when asked not
// to, and reports where it leads.
void RefuseRedirectedChild(HANDLE parent, const std::wstring& parentPath, HANDLE child,
                           std::wstring_view name, const std::wstring& childPath) {
    const std::wstring expected = JoinPath(FinalPathOf(parent, parentPath), name);
    if (!SameFinalPath(expected, FinalPathOf(child, childPath))) throw Error(LinkRefusedMessage(childPath));
}

void WriteAll(HANDLE file, std::string_view bytes, std::wstring_view path) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kCopyChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            ThrowFileError(L"écrire", path, ::GetLastError());
        bytes.remove_prefix(written);
    }
}

void MarkForDeletion(HANDLE entry, std::wstring_view path) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition))
        ThrowFileError(L"supprimer", path, ::GetLastError());
}

// Calls `attempt` (which returns an NTSTATUS) while another program holds the entry for a moment.
NTSTATUS RetryStatus(const std::function<NTSTATUS()>& attempt, const ShareRetry& retry) {
    NTSTATUS status = 0;
    RetryWhileShared(
        [&] {
            status = attempt();
            if (NT_SUCCESS(status)) return true;
            ::SetLastError(::RtlNtStatusToDosError(status));
            return false;
        },
        retry);
    return status;
}

UniqueHandle OpenHeldFolder(const std::wstring& path, ACCESS_MASK access) {
    UniqueHandle folder(::CreateFileW(ExtendedLengthPath(path).c_str(), access, kFolderSharing, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) ThrowFileError(L"ouvrir", path, ::GetLastError());
    const BY_HANDLE_FILE_INFORMATION information = Information(folder.get(), path);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) throw Error(LinkRefusedMessage(path));
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ThrowFileError(L"ouvrir", path, ERROR_DIRECTORY);
    return folder;
}

bool SidIs(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    if (!::CreateWellKnownSid(type, nullptr, buffer, &size)) return false;
    return sid != nullptr && ::EqualSid(sid, buffer);
}

} // namespace

NTSTATUS OpenRelative(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG sharing,
                      ULONG disposition, ULONG options, UniqueHandle& opened, PSECURITY_DESCRIPTOR security) {
    CheckChildName(name);
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, security);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status = ::NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, sharing, disposition,
        options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (NT_SUCCESS(status)) opened.reset(handle);
    return status;
}

NTSTATUS RenameInto(HANDLE entry, HANDLE root, std::wstring_view name, bool replace) {
    CheckChildName(name);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = root;
    rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    return ::NtSetInformationFile(entry, &io, rename, static_cast<ULONG>(buffer.size()),
                                  FileRenameInformation);
}

std::wstring LinkRefusedMessage(std::wstring_view path) {
    return L"Le fichier " + std::wstring(path) +
           L" est un lien (jonction ou lien symbolique) : accès refusé.";
}

std::wstring HardLinkRefusedMessage(std::wstring_view path) {
    return L"Le fichier " + std::wstring(path) + L" a plusieurs liens physiques : accès refusé.";
}

std::wstring FolderInPlaceOfFileMessage(std::wstring_view path) {
    return std::wstring(path) + L" est un dossier, pas un fichier : écriture refusée.";
}

std::wstring UnprotectedWorkFolderMessage(std::wstring_view path) {
    return L"Le dossier de travail " + std::wstring(path) + L" n'est pas protégé : opération refusée.";
}

// ---- the held folder -----------------------------------------------------------------------

HeldFolder HeldFolder::Open(const std::wstring& path, const FinalPathQuery& query) {
    UniqueHandle folder = OpenHeldFolder(path, kFolderAccess);
    CheckOpenFolder(folder.get(), path, query);
    return HeldFolder(std::move(folder), path);
}

HeldFolder HeldFolder::Create(const std::wstring& path, const FinalPathQuery& query) {
    CheckWriteTarget(path, query);
    CreateDirectories(path);
    return Open(path, query);
}

std::wstring HeldFolder::operator/(std::wstring_view name) const {
    return JoinPath(path_, name);
}

HeldFolder HeldFolder::Folder(std::wstring_view name, ChildFolder how) const {
    const std::wstring path = *this / name;
    const ULONG disposition = how == ChildFolder::Existing       ? FILE_OPEN
                              : how == ChildFolder::OpenOrCreate ? FILE_OPEN_IF
                                                                 : FILE_CREATE;
    UniqueHandle child;
    const NTSTATUS status = OpenRelative(handle_.get(), name, kFolderAccess, kFolderSharing, disposition,
                                         FILE_DIRECTORY_FILE, child);
    if (!NT_SUCCESS(status)) ThrowStatus(how == ChildFolder::Existing ? L"ouvrir" : L"créer", path, status);
    RefuseLinks(child.get(), path, false);
    RefuseRedirectedChild(handle_.get(), path_, child.get(), name, path);
    return HeldFolder(std::move(child), path);
}

bool HeldFolder::Has(std::wstring_view name) const {
    UniqueHandle child;
    const NTSTATUS status =
        OpenRelative(handle_.get(), name, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, child);
    if (NT_SUCCESS(status)) return true;
    if (IsMissing(status)) return false;
    ThrowStatus(L"ouvrir", *this / name, status);
}

std::string HeldFolder::Read(std::wstring_view name) const {
    const std::wstring path = *this / name;
    UniqueHandle file;
    const NTSTATUS status = OpenRelative(handle_.get(), name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                         FILE_NON_DIRECTORY_FILE, file);
    if (!NT_SUCCESS(status)) ThrowStatus(L"lire", path, status);
    RefuseLinks(file.get(), path, true);
    std::string content;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            ThrowFileError(L"lire", path, ::GetLastError());
        if (read == 0) return content;
        content.append(buffer.data(), read);
    }
}

void HeldFolder::Write(std::wstring_view name, std::string_view bytes, std::wstring_view givenSide) const {
    const std::wstring_view sideName = givenSide.empty() ? name : givenSide;
    const std::wstring sidePath = *this / sideName;
    if (!givenSide.empty()) RefuseFolderAt(name);
    RemoveFile(sideName);
    UniqueHandle side;
    const NTSTATUS created =
        OpenRelative(handle_.get(), sideName, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, FILE_CREATE,
                     FILE_NON_DIRECTORY_FILE, side);
    if (!NT_SUCCESS(created)) ThrowStatus(L"créer", sidePath, created);
    try {
        RefuseLinks(side.get(), sidePath, true);
        WriteAll(side.get(), bytes, sidePath);
        if (!::FlushFileBuffers(side.get())) ThrowFileError(L"écrire", sidePath, ::GetLastError());
        if (givenSide.empty()) return;
        const NTSTATUS renamed =
            RetryStatus([&] { return RenameInto(side.get(), handle_.get(), name); }, kReplaceHold);
        if (!NT_SUCCESS(renamed)) ThrowStatus(L"remplacer", *this / name, renamed);
    } catch (...) {
        try {
            MarkForDeletion(side.get(), sidePath);
        } catch (...) {
        }
        throw;
    }
}

void HeldFolder::AppendLine(std::wstring_view name, std::wstring_view line) const {
    const std::wstring path = *this / name;
    UniqueHandle log;
    const NTSTATUS status = RetryStatus(
        [&] {
            return OpenRelative(handle_.get(), name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE, log);
        },
        kBriefHold);
    if (!NT_SUCCESS(status)) ThrowStatus(L"écrire", path, status);
    RefuseLinks(log.get(), path, true);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(log.get(), &size)) ThrowFileError(L"écrire", path, ::GetLastError());
    WriteAll(log.get(), LogLineBytes(line, size.QuadPart == 0), path);
}

void HeldFolder::Rename(std::wstring_view from, std::wstring_view to) const {
    UniqueHandle entry;
    const NTSTATUS opened = OpenRelative(handle_.get(), from, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                         FILE_OPEN, 0, entry);
    if (!NT_SUCCESS(opened)) ThrowStatus(L"ouvrir", *this / from, opened);
    const NTSTATUS renamed =
        RetryStatus([&] { return RenameInto(entry.get(), handle_.get(), to); }, kReplaceHold);
    if (!NT_SUCCESS(renamed)) ThrowStatus(L"remplacer", *this / to, renamed);
}

void HeldFolder::Delete(std::wstring_view name) const {
    DeleteEntry(name, true);
}

void HeldFolder::RemoveFile(std::wstring_view name) const {
    DeleteEntry(name, false);
}

// An entry that is a folder (not a link to one) where a file is expected is refused, as seen
// through the handle of the entry itself.
void HeldFolder::RefuseFolderAt(std::wstring_view name) const {
    UniqueHandle entry;
    const NTSTATUS status =
        OpenRelative(handle_.get(), name, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, entry);
    if (IsMissing(status)) return;
    if (!NT_SUCCESS(status)) ThrowStatus(L"ouvrir", *this / name, status);
    const DWORD attributes = Information(entry.get(), *this / name).dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw Error(FolderInPlaceOfFileMessage(*this / name));
}

void HeldFolder::DeleteEntry(std::wstring_view name, bool folders) const {
    const std::wstring path = *this / name;
    UniqueHandle entry;
    const NTSTATUS status = OpenRelative(
        handle_.get(), name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, entry);
    if (IsMissing(status)) return;
    if (!NT_SUCCESS(status)) ThrowStatus(L"supprimer", path, status);
    const BY_HANDLE_FILE_INFORMATION information = Information(entry.get(), path);
    const bool link = information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
        if (!folders) throw Error(FolderInPlaceOfFileMessage(path));
        RefuseRedirectedChild(handle_.get(), path_, entry.get(), name, path);
        const HeldFolder folder(std::move(entry), path);
        folder.RemoveContents();
        MarkForDeletion(folder.Handle(), path);
        return;
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes =
            (information.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(entry.get(), FileBasicInfo, &basic, sizeof basic);
    }
    MarkForDeletion(entry.get(), path);
}

std::vector<HeldEntry> HeldFolder::List() const {
    std::vector<HeldEntry> entries;
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(handle_.get(), kind, buffer.data(),
                                            static_cast<DWORD>(buffer.size()))) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_NO_MORE_FILES) return entries;
            ThrowFileError(L"lire", path_, error);
        }
        kind = FileIdBothDirectoryInfo;
        for (size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({std::wstring(name), entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

void HeldFolder::RemoveContents() const {
    for (const HeldEntry& entry : List())
        Delete(entry.name);
}

size_t HeldFolder::CopyInto(const HeldFolder& target) const {
    size_t copied = 0;
    for (const HeldEntry& entry : List()) {
        if (entry.IsReparsePoint()) continue;
        if (entry.IsFolder()) {
            copied += Folder(entry.name, ChildFolder::Existing)
                          .CopyInto(target.Folder(entry.name, ChildFolder::OpenOrCreate));
            continue;
        }
        const std::wstring from = *this / entry.name;
        const std::wstring to = target / entry.name;
        UniqueHandle source;
        const NTSTATUS opened = OpenRelative(handle_.get(), entry.name, GENERIC_READ, FILE_SHARE_READ,
                                             FILE_OPEN, FILE_NON_DIRECTORY_FILE, source);
        if (!NT_SUCCESS(opened)) ThrowStatus(L"lire", from, opened);
        RefuseLinks(source.get(), from, true);
        UniqueHandle copy;
        const NTSTATUS created =
            OpenRelative(target.handle_.get(), entry.name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                         FILE_CREATE, FILE_NON_DIRECTORY_FILE, copy);
        if (!NT_SUCCESS(created)) ThrowStatus(L"créer", to, created);
        std::string chunk(kCopyChunk, '\0');
        for (;;) {
            DWORD read = 0;
            if (!::ReadFile(source.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr))
                ThrowFileError(L"lire", from, ::GetLastError());
            if (read == 0) break;
            WriteAll(copy.get(), std::string_view(chunk.data(), read), to);
        }
        if (!::FlushFileBuffers(copy.get())) ThrowFileError(L"écrire", to, ::GetLastError());
        ++copied;
    }
    return copied;
}

// ---- private folders -------------------------------------------------------------------------

bool IsPrivateAccessList(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !SidIs(owner, WinBuiltinAdministratorsSid))
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision) || !(control & SE_DACL_PROTECTED))
        return false;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
        dacl == nullptr || dacl->AceCount == 0)
        return false;
    for (WORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!::GetAce(dacl, index, &ace)) return false;
        if (static_cast<const ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        if (!SidIs(sid, WinLocalSystemSid) && !SidIs(sid, WinBuiltinAdministratorsSid)) return false;
    }
    return true;
}

bool HasPrivateAccessList(HANDLE entry) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const UniqueLocal held(descriptor);
    return IsPrivateAccessList(descriptor);
}

bool KeepsAccessLists(HANDLE entry) {
    DWORD flags = 0;
    if (!::GetVolumeInformationByHandleW(entry, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return true;
    if (!(flags & FILE_PERSISTENT_ACLS)) return false;
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

bool IsPrivateWhereKept(HANDLE folder) {
    return !KeepsAccessLists(folder) || HasPrivateAccessList(folder);
}

PrivateFolder::PrivateFolder(const std::wstring& parent, std::wstring_view name,
                             const PrivateFolderCheck& isPrivate) {
    const HeldFolder base = HeldFolder::Open(parent);
    const std::wstring path = base / name;
    const NewObjectSecurity security(kPrivateFolderSddl);
    UniqueHandle folder;
    const NTSTATUS status = OpenRelative(base.Handle(), name, kFolderAccess | DELETE, kFolderSharing,
                                         FILE_CREATE, FILE_DIRECTORY_FILE, folder, security.descriptor());
    if (!NT_SUCCESS(status)) ThrowStatus(L"créer", path, status);
    folder_ = HeldFolder(std::move(folder), path);
    try {
        RefuseLinks(folder_.Handle(), path, false);
        if (!isPrivate(folder_.Handle())) throw Error(UnprotectedWorkFolderMessage(path));
    } catch (...) {
        try {
            MarkForDeletion(folder_.Handle(), path);
        } catch (...) {
        }
        throw;
    }
}

PrivateFolder::~PrivateFolder() {
    if (keep_) return;
    try {
        folder_.RemoveContents();
    } catch (...) {
    }
    try {
        MarkForDeletion(folder_.Handle(), folder_.Path());
    } catch (...) {
    }
}

bool RemoveAbandonedPrivateFolder(const std::wstring& parent, std::wstring_view name,
                                  const PrivateFolderCheck& isPrivate) noexcept {
    try {
        const HeldFolder base = HeldFolder::Open(parent);
        // A running worker holds its folder without delete sharing: this open then fails.
        UniqueHandle folder;
        const NTSTATUS status = OpenRelative(base.Handle(), name, kFolderAccess | DELETE, kFolderSharing,
                                             FILE_OPEN, FILE_DIRECTORY_FILE, folder);
        if (!NT_SUCCESS(status)) return false;
        const BY_HANDLE_FILE_INFORMATION information = Information(folder.get(), base / name);
        if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
        RefuseRedirectedChild(base.Handle(), base.Path(), folder.get(), name, base / name);
        if (!isPrivate(folder.get())) return false;
        const HeldFolder held(std::move(folder), base / name);
        held.RemoveContents();
        MarkForDeletion(held.Handle(), held.Path());
        return true;
    } catch (...) {
        return false;
    }
}

void RemoveAbandonedPrivateFolders(const std::wstring& parent, std::wstring_view prefix,
                                   const PrivateFolderCheck& isPrivate) noexcept {
    try {
        // The system picks the candidates out of a folder that may hold many thousands of entries.
        std::vector<std::wstring> names;
        ForEachEntry(
            parent,
            [&](const FolderEntry& entry) {
                if (entry.IsFolder() && IsPrefixedGuidName(entry.name, prefix))
                    names.emplace_back(entry.name);
                return true;
            },
            std::wstring(prefix) + L"*");
        for (const std::wstring& name : names)
            RemoveAbandonedPrivateFolder(parent, name, isPrivate);
    } catch (...) {
    }
}

} // namespace orvane::core
