// Elevated writes land where they were meant to. Before a worker writes into a folder of the
// backup tree, it asks the system where that folder really is: a junction or a symbolic link
// planted on a backup disk (which any user may write to) must not send an elevated copy into
// a folder of the system. The comparison is a plain function; the system's answer comes
// through a query that tests replace (Wine makes no junction).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace orvane::core {

// A path in the form the comparison uses: "\\?\UNC\server\share\x" becomes
// "\\server\share\x", "\\?\C:\x" becomes "C:\x" (other "\\?\" forms, such as volume
// names, stay as they are), "/" becomes "\", and trailing separators are dropped (a drive
// root "C:\" becomes "C:").
std::wstring ComparablePath(std::wstring_view path);

// Where `folder` is when nothing below its drive root redirects it: the final path the root
// reports (`rootFinal`, for "E:\" usually "\\?\E:\", another place for a substituted or
// network drive), followed by the rest of `folder` after `root`. Both in comparable form.
std::wstring ExpectedFinalPath(std::wstring_view folder, std::wstring_view root, std::wstring_view rootFinal);

// True when both name the same place: comparable forms equal, letter case ignored.
bool SameFinalPath(std::wstring_view expected, std::wstring_view reported);

// "Le dossier {folder} renvoie vers {reported} (jonction ou lien symbolique) : écriture refusée."
std::wstring RedirectedFolderMessage(std::wstring_view folder, std::wstring_view reported);

// Where the system says an existing file or folder is: the final path of the entry opened
// with FILE_FLAG_BACKUP_SEMANTICS. Throws Error on failure. An empty query stands for the
// system's answer.
using FinalPathQuery = std::function<std::wstring(const std::wstring& path)>;

// The system's answer (GetFinalPathNameByHandleW, normalised names, DOS volume names).
std::wstring SystemFinalPath(const std::wstring& path);

// The same answer for an entry already open; `path` names it in the error.
std::wstring FinalPathOf(HANDLE entry, const std::wstring& path);
// Checks that the folder open as `folder` (a handle to it, opened by the path `path`) is where
// its path says: with no query, the handle's own final path is compared (a rename of a parent
// after the open cannot mislead the check); tests pass a query that answers for the path.
// Throws as CheckWriteTarget does.
void CheckOpenFolder(HANDLE folder, const std::wstring& path, const FinalPathQuery& query = {});

// Checks that a write into `folder` lands in `folder`: the folder, or when it does not exist
// yet the nearest of its parents that does, must be where its own path says, relative to the
// place its drive root reports. Throws Error(RedirectedFolderMessage(...)) when it is not,
// and Error("Chemin de sauvegarde non valide : {folder}") for a path on no drive or share.
// Call it before creating the folder and again before writing into it.
void CheckWriteTarget(const std::wstring& folder, const FinalPathQuery& query = SystemFinalPath);

} // namespace orvane::core
