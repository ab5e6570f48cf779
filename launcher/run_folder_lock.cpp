/*
 * Keeps a folder and chosen files open through handles and replaces their access lists with ones
 * built here as SDDL text. The constructor opens the folder and sets a list that still lets the
 * user add files; Hold then compares a file with its expected bytes, sets its list and records its
 * name. CloseToNewFiles withdraws the right to add and checks a listing of the folder against the
 * recorded names. Hold must therefore have run for each expected file first, because an unrecorded
 * name makes CloseToNewFiles throw.
 */
#include "launcher/run_folder_lock.h"

#include <algorithm>
#include <cstddef>

#include "core/access_list.h"
#include "core/error.h"
#include "core/held_program.h"
#include "core/text.h"

namespace orvane::launcher {

namespace {

using core::CurrentUserSid;
using core::SetProtectedAccessList;
using core::UniqueHandle;

// Read, execute and delete: what the user keeps on the folder and on every file in it.
constexpr DWORD kUserRights = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE;

std::wstring Hex(DWORD value) {
    wchar_t text[16];
    ::swprintf(text, std::size(text), L"0x%lx", static_cast<unsigned long>(value));
    return text;
}

// SYSTEM, Administrators, the user, OWNER RIGHTS; `flags` are the entries' inheritance flags.
std::wstring Entries(std::wstring_view flags, std::wstring_view userSid) {
    const std::wstring f(flags);
    // With empty flags the first entry reads (A;;FA;;;SY); with OICI it reads (A;OICI;FA;;;SY) and
    // passes to files and subfolders.
    return L"(A;" + f + L";FA;;;SY)(A;" + f + L";FA;;;BA)(A;" + f + L";" + Hex(kUserRights) + L";;;" +
           std::wstring(userSid) + L")(A;" + f + L";RC;;;OW)";
}

// The code arrives as an argument, so callers read GetLastError before the text is built and
// building it cannot change the code.
[[noreturn]] void Fail(std::wstring_view operation, std::wstring_view path, DWORD code) {
    throw core::SystemError(code, core::FileErrorText(operation, path, code));
}

// True when the file behind `file` holds exactly `bytes`, read from its start.
bool HoldsExactly(HANDLE file, std::string_view bytes) {
    LARGE_INTEGER size{};
    // Comparing sizes first refuses a longer file that merely begins with the right bytes.
    if (!::GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) != bytes.size()) return false;
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    // At most 1 MiB is read at a time; empty `bytes` skip the loop, so an empty file matches them.
    std::string buffer(std::min<size_t>(bytes.size(), 1u << 20), '\0');
    while (!bytes.empty()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), buffer.size()));
        // A successful read of 0 bytes is the end of the file; without this test `bytes` would
        // stop shrinking and the loop would not end.
        if (!::ReadFile(file, buffer.data(), chunk, &read, nullptr) || read == 0) return false;
        if (std::string_view(buffer.data(), read) != bytes.substr(0, read)) return false;
        bytes.remove_prefix(read);
    }
    return true;
}

} // namespace

std::wstring RunFolderAccessList(std::wstring_view userSid, bool mayAddFile) {
    std::wstring sddl = L"D:P" + Entries(L"OICI", userSid);
    // No inheritance flags here: FILE_ADD_FILE is the same bit as FILE_WRITE_DATA, so an inherited
    // entry would let the user write to the files.
    if (mayAddFile) sddl += L"(A;;" + Hex(FILE_ADD_FILE) + L";;;" + std::wstring(userSid) + L")";
    return sddl;
}

std::wstring RunFileAccessList(std::wstring_view userSid) {
    return L"D:P" + Entries(L"", userSid);
}

RunFolderLock::RunFolderLock(const std::wstring& folder) : path_(folder) {
    try {
        userSid_ = CurrentUserSid();
    } catch (const core::SystemError& error) {
        Fail(L"protéger", folder, error.code());
    }
    // Without delete sharing: the folder can be neither renamed nor removed while held.
    folder_.reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL | WRITE_DAC | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder_) Fail(L"ouvrir", folder, ::GetLastError());
    // The folder made a moment ago, not a link put in its place since.
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(folder_.get(), &information)) Fail(L"ouvrir", folder, ::GetLastError());
    // The open did not follow links, so a junction shows both bits here and is refused, as is a
    // plain file, which has neither.
    if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
        FILE_ATTRIBUTE_DIRECTORY)
        Fail(L"ouvrir", folder, ERROR_DIRECTORY);
    SetProtectedAccessList(folder_.get(), RunFolderAccessList(userSid_, true), folder);
}

HANDLE RunFolderLock::Hold(const std::wstring& path, std::string_view bytes) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | WRITE_DAC, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    if (!file) Fail(L"ouvrir", path, ::GetLastError());
    // Compared only once the handle denies writing, so the content cannot change between this
    // check and the later use of the file.
    if (!HoldsExactly(file.get(), bytes)) Fail(L"relire", path, ERROR_FILE_INVALID);
    SetProtectedAccessList(file.get(), RunFileAccessList(userSid_), path);
    files_.push_back(std::move(file));
    // Only the last path component is kept, since the folder listing gives bare names:
    // C:\run\a.exe is recorded as a.exe.
    const size_t cut = path.find_last_of(L"\\/");
    names_.push_back(cut == std::wstring::npos ? path : path.substr(cut + 1));
    return files_.back().get();
}

std::wstring RunFolderLock::FinalPath() const {
    return core::StartPathOf(folder_.get(), path_);
}

void RunFolderLock::CloseToNewFiles(std::wstring_view readyName) {
    // The right goes before the listing; in the other order a file could be added after the
    // listing and go unnoticed.
    SetProtectedAccessList(folder_.get(), RunFolderAccessList(userSid_, false), path_);
    // Listed through the held handle, from its first entry.
    std::vector<std::byte> buffer(64 * 1024);
    // Only the first call uses the restart class; repeating it would return the first batch again
    // and again.
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!::GetFileInformationByHandleEx(folder_.get(), kind, buffer.data(),
                                            static_cast<DWORD>(buffer.size()))) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_NO_MORE_FILES) return;
            Fail(L"lister", path_, error);
        }
        for (size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            // FileNameLength counts bytes and the name has no terminator: 24 bytes make 12
            // characters.
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            const bool expected =
                name == L"." || name == L".." || core::EqualsIgnoringCase(name, readyName) ||
                std::any_of(names_.begin(), names_.end(),
                            [&](const std::wstring& held) { return core::EqualsIgnoringCase(name, held); });
            // This refuses extra names only; a missing ready file or held file raises no error
            // here.
            if (!expected) throw core::Error(UnexpectedFileMessage(path_ + L"\\" + std::wstring(name)));
            // Offset 0 marks the last entry of this buffer, not of the folder, so the outer loop
            // asks for more.
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

std::wstring UnexpectedFileMessage(std::wstring_view path) {
    return L"Fichier inattendu dans le dossier de lancement : " + std::wstring(path);
}

} // namespace orvane::launcher
