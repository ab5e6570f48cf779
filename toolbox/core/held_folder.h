// Elevated writes into folders a user can change (the backup tree, the log folder, %TEMP%) go
// through a held folder: the folder is opened once, without delete sharing (it cannot be renamed
// away while held), it is no link or junction and it is where its path says; every file and
// folder below it is then opened relative to that handle, never through a link in its last
// component, and a file with more than one link (a hard link to a file elsewhere) is refused.
// Files are written and read through their handles and renamed relative to the held folder.
//
// A private folder is a held folder made for elevated work (a tool's output before it is
// published, plain files that must not be read by the user): created with a protected access
// list (SYSTEM and Administrators only, owned by Administrators), checked by handle, removed by
// handle with everything in it.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_handle.h"
#include "core/write_target.h"

namespace orvane::core {

// One entry of a held folder, as its handle lists it.
struct HeldEntry {
    std::wstring name;
    DWORD attributes = 0;

    bool IsFolder() const noexcept { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsReparsePoint() const noexcept { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// How a child folder is reached.
enum class ChildFolder {
    Existing,     // it must exist
    OpenOrCreate, // made when missing
    CreateNew,    // made now; an entry of that name already there is an error
};

// "Le fichier {path} est un lien (jonction ou lien symbolique) : accès refusé."
std::wstring LinkRefusedMessage(std::wstring_view path);

// "Le fichier {path} a plusieurs liens physiques : accès refusé."
std::wstring HardLinkRefusedMessage(std::wstring_view path);

// "{path} est un dossier, pas un fichier : écriture refusée."
std::wstring FolderInPlaceOfFileMessage(std::wstring_view path);

// "Le dossier de travail {path} n'est pas protégé : opération refusée."
std::wstring UnprotectedWorkFolderMessage(std::wstring_view path);

bool RemoveAbandonedPrivateFolder(const std::wstring& parent, std::wstring_view name,
                                  const std::function<bool(HANDLE)>& isPrivate) noexcept;

// NtCreateFile of `name`, one name component, relative to the folder `root`, never following a
// link in the last component; the handle lands in `opened`. Throws Error for a name that is not
// one component.
NTSTATUS OpenRelative(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG sharing,
                      ULONG disposition, ULONG options, UniqueHandle& opened,
                      PSECURITY_DESCRIPTOR security = nullptr);

// Renames the open entry onto `name` in the folder `root`; an entry of that name is replaced
// only when `replace`.
NTSTATUS RenameInto(HANDLE entry, HANDLE root, std::wstring_view name, bool replace = true);

class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder&&) noexcept = default;
    HeldFolder& operator=(HeldFolder&&) noexcept = default;

    // Opens an existing folder and holds it: refuses a link or junction, checks where it is
    // (CheckOpenFolder with `query`). Throws Error.
    static HeldFolder Open(const std::wstring& path, const FinalPathQuery& query = {});

    // Creates the folder and its missing parents with the rights the calling thread has now (an
    // elevated worker acts as its user while it creates the user's folders: a folder the user
    // may not make is not made), then holds it. The folder, or the nearest parent that exists,
    // must be where its path says (CheckWriteTarget) before anything is made. Throws Error.
    static HeldFolder Create(const std::wstring& path, const FinalPathQuery& query = {});

    const std::wstring& Path() const noexcept { return path_; }
    HANDLE Handle() const noexcept { return handle_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(handle_); }

    // The path of a child, for messages and for tools that take paths.
    std::wstring operator/(std::wstring_view name) const;

    // A child folder, held in turn. Refuses a link or junction.
    HeldFolder Folder(std::wstring_view name, ChildFolder how) const;

    // True when an entry of that name exists (a link counts; it is not followed).
    bool Has(std::wstring_view name) const;

    // The whole content of a child file. Refuses a link and a file with more than one link.
    std::string Read(std::wstring_view name) const;

    // Writes the bytes into `sideName` (an earlier file of that name is deleted, never
    // opened), flushes them and renames that file onto `name`, replacing what was there: a
    // reader sees the previous file or the new one; a link planted under either name is
    // replaced, the file it leads to is never written. With no side name, the file is made new
    // under `name` itself (an earlier file of that name is deleted first). A folder under either
    // name is an error (FolderInPlaceOfFileMessage), never deleted.
    void Write(std::wstring_view name, std::string_view bytes, std::wstring_view sideName) const;

    // Appends one log line (UTF-8, CR LF, a byte-order mark first in an empty file) to a child
    // file, made when missing. Refuses a link and a file with more than one link.
    void AppendLine(std::wstring_view name, std::wstring_view line) const;

    // Renames a child onto another name of this folder, replacing a file there.
    void Rename(std::wstring_view from, std::wstring_view to) const;

    // Deletes a child; a folder with everything in it, deleted relative to its own handle. A
    // link is deleted itself, never what it leads to. A missing child is no error.
    void Delete(std::wstring_view name) const;

    // Deletes a child file (or a link itself); a folder of that name is an error
    // (FolderInPlaceOfFileMessage) and stays. A missing child is no error.
    void RemoveFile(std::wstring_view name) const;

    // The entries of the folder ("." and ".." left out), in the system's order.
    std::vector<HeldEntry> List() const;

    // Copies every file and folder of this folder into `target` (links are passed over), each
    // file made new there (an entry of the same name is an error). Returns the files copied.
    size_t CopyInto(const HeldFolder& target) const;

private:
    friend class PrivateFolder;
    friend bool RemoveAbandonedPrivateFolder(const std::wstring& parent, std::wstring_view name,
                                             const std::function<bool(HANDLE)>& isPrivate) noexcept;
    HeldFolder(UniqueHandle handle, std::wstring path) : handle_(std::move(handle)), path_(std::move(path)) {}
    void RemoveContents() const;
    void DeleteEntry(std::wstring_view name, bool folders) const;
    void RefuseFolderAt(std::wstring_view name) const;

    UniqueHandle handle_;
    std::wstring path_;
};

// The access list of private folders: owner Administrators, protected (nothing inherited),
// full control to SYSTEM and Administrators, inherited by what is made inside.
inline constexpr wchar_t kPrivateFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// True when the descriptor's owner is Administrators and its access list is protected and
// holds only entries that allow SYSTEM or Administrators.
bool IsPrivateAccessList(PSECURITY_DESCRIPTOR descriptor);

// The same for an open entry, its descriptor read through the handle.
bool HasPrivateAccessList(HANDLE entry);

// How the removal of leftovers tells a private folder: HasPrivateAccessList; tests replace it
// (Wine keeps no access list it is given).
using PrivateFolderCheck = std::function<bool(HANDLE folder)>;

// True when the volume of an open entry keeps the access lists it is given: it says so
// (FILE_PERSISTENT_ACLS), and it is not one of Wine's, which say so of every volume and keep
// no list. True when the system cannot tell (the list is then read back).
bool KeepsAccessLists(HANDLE entry);

// How a private folder just made is checked: its access list read back (HasPrivateAccessList)
// where the volume keeps lists; where it keeps none there is nothing to read back.
bool IsPrivateWhereKept(HANDLE folder);

class PrivateFolder {
public:
    // Creates {parent}\{name}, a new folder, with the private access list given at its creation,
    // relative to the held parent, and holds it. The new folder must then pass `isPrivate`:
    // one that does not is removed and refused (UnprotectedWorkFolderMessage) before anything is
    // written into it. Throws Error.
    PrivateFolder(const std::wstring& parent, std::wstring_view name,
                  const PrivateFolderCheck& isPrivate = IsPrivateWhereKept);
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    // Removes the folder with everything in it, by handle, unless it is kept.
    ~PrivateFolder();

    // Leaves the folder in place when this owner goes (kept for diagnosis).
    void Keep() noexcept { keep_ = true; }

    const std::wstring& Path() const noexcept { return folder_.Path(); }
    const HeldFolder& Folder() const noexcept { return folder_; }
    std::wstring operator/(std::wstring_view name) const { return folder_ / name; }

private:
    HeldFolder folder_;
    bool keep_ = false;
};

// Removes {parent}\{name} when it is a private folder that no running worker holds: a folder
// (not a link) owned by Administrators with the private access list, its content deleted
// relative to its handle. A folder of any other kind is left alone. True when it was removed;
// never throws.
bool RemoveAbandonedPrivateFolder(const std::wstring& parent, std::wstring_view name,
                                  const PrivateFolderCheck& isPrivate = HasPrivateAccessList) noexcept;

// The same for every folder of `parent` named `prefix` and a GUID's digits (IsPrefixedGuidName):
// the private folders of one kind that killed workers left. Never throws.
void RemoveAbandonedPrivateFolders(const std::wstring& parent, std::wstring_view prefix,
                                   const PrivateFolderCheck& isPrivate = HasPrivateAccessList) noexcept;

} // namespace orvane::core
