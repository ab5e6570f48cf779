/*
 * Compares where a folder's path says it is with where the system reports it, and throws when the
 * two differ. Both checks make the path full, take its root, ask for the final paths of the root
 * and of the folder, then rebuild the expected path from the root's answer. Comparisons go through
 * ComparablePath, so prefixes, slash direction and trailing separators do not count as
 * differences. One check works on a folder already open, the other on a path whose last parts may
 * not exist yet.
 */
#include "core/write_target.h"

#include <windows.h>

#include <algorithm>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"

namespace orvane::core {

namespace {

constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";

// The ordinary form of an absolute path, a drive root keeping its separator ("E:\").
std::wstring OrdinaryFullPath(std::wstring_view path) {
    std::wstring ordinary = ComparablePath(FullPath(path));
    // ComparablePath has cut "E:\" down to "E:", which Windows reads as the current folder of that
    // drive, so the separator is put back.
    if (ordinary.size() == 2 && ordinary[1] == L':') ordinary.push_back(L'\\');
    return ordinary;
}

// The path with each short (8.3) name replaced by the long one, as final paths are written;
// the path itself when the system cannot tell.
std::wstring LongPath(const std::wstring& path) {
    const std::wstring extended = ExtendedLengthPath(path);
    const std::wstring longPath = GrowingBuffer(
        [&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(extended.c_str(), buffer, size); },
        extended.size() + 1);
    return longPath.empty() ? path : longPath;
}

} // namespace

std::wstring ComparablePath(std::wstring_view path) {
    std::wstring text(path);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    // In the second case the character at index 5, after the four of the prefix and the drive
    // letter, must be a colon. Without that test a volume name would lose the prefix it needs to
    // be a valid path; the size test keeps the index in range.
    if (StartsWithIgnoringCase(text, kExtendedUncPrefix))
        text = L"\\\\" + text.substr(kExtendedUncPrefix.size());
    else if (text.starts_with(kExtendedPrefix) && text.size() > kExtendedPrefix.size() + 1 &&
             text[kExtendedPrefix.size() + 1] == L':')
        text.erase(0, kExtendedPrefix.size());
    while (!text.empty() && text.back() == L'\\')
        text.pop_back();
    return text;
}

std::wstring ExpectedFinalPath(std::wstring_view folder, std::wstring_view root,
                               std::wstring_view rootFinal) {
    const std::wstring comparableFolder = ComparablePath(folder);
    const std::wstring comparableRoot = ComparablePath(root);
    // A folder that does not start with the root has no remainder to carry over, so it is expected
    // exactly where it says.
    if (!StartsWithIgnoringCase(comparableFolder, comparableRoot)) return comparableFolder;
    // The comparable root has no final separator, so the remainder begins with one. For
    // "E:\Orvane\PC1" under "E:\", the remainder is "\Orvane\PC1": a root reported as "\\?\E:\"
    // gives "E:\Orvane\PC1", and one reported as "\\?\C:\Data" gives "C:\Data\Orvane\PC1".
    return ComparablePath(rootFinal) + comparableFolder.substr(comparableRoot.size());
}

bool SameFinalPath(std::wstring_view expected, std::wstring_view reported) {
    return EqualsIgnoringCase(ComparablePath(expected), ComparablePath(reported));
}

std::wstring RedirectedFolderMessage(std::wstring_view folder, std::wstring_view reported) {
    return L"Le dossier " + std::wstring(folder) + L" renvoie vers " + ComparablePath(reported) +
           L" (jonction ou lien symbolique) : écriture refusée.";
}

std::wstring SystemFinalPath(const std::wstring& path) {
    // The open must follow links, so FILE_FLAG_OPEN_REPARSE_POINT must not be added: the handle is
    // then on the link's target, and its final path shows the redirection.
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened, and the wide sharing mode
    // leaves other programs free to use the entry meanwhile.
    const UniqueHandle entry(::CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) ThrowFileError(L"ouvrir", path, ::GetLastError());
    return FinalPathOf(entry.get(), path);
}

std::wstring FinalPathOf(HANDLE entry, const std::wstring& path) {
    std::wstring finalPath = GrowingBuffer(
        [&](wchar_t* buffer, DWORD size) {
            return ::GetFinalPathNameByHandleW(entry, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        },
        path.size() + 16);
    if (finalPath.empty()) ThrowFileError(L"situer", path, ::GetLastError());
    return finalPath;
}

void CheckOpenFolder(HANDLE folder, const std::wstring& path, const FinalPathQuery& query) {
    const std::wstring full = OrdinaryFullPath(path);
    const std::wstring root = PathRoot(full);
    if (root.empty()) throw Error(L"Chemin de sauvegarde non valide : " + path);
    if (SameFinalPath(full, root)) return;
    // Without a query the root is still looked up by path, since the handle speaks for the folder
    // alone.
    const std::wstring rootFinal = query ? query(root) : SystemFinalPath(root);
    const std::wstring reported = query ? query(full) : FinalPathOf(folder, full);
    if (!SameFinalPath(ExpectedFinalPath(LongPath(full), root, rootFinal), reported))
        throw Error(RedirectedFolderMessage(full, reported));
}

void CheckWriteTarget(const std::wstring& folder, const FinalPathQuery& givenQuery) {
    // An empty query is replaced here because calling an empty std::function throws
    // std::bad_function_call.
    const FinalPathQuery query = givenQuery ? givenQuery : FinalPathQuery(SystemFinalPath);
    const std::wstring full = OrdinaryFullPath(folder);
    const std::wstring root = PathRoot(full);
    if (root.empty()) throw Error(L"Chemin de sauvegarde non valide : " + folder);

    // The nearest part of the path that exists: the folder, or the parent it will be made in.
    std::wstring existing = full;
    // Each round drops the last part. If only "E:\Orvane" exists, "E:\Orvane\PC1\Drivers" is cut
    // twice and stops there. If that is missing too, the next cut falls at index 2, inside the
    // root "E:\", so the root itself is taken instead of "E:".
    while (existing.size() > root.size() && !PathExists(existing)) {
        const size_t cut = existing.find_last_of(L'\\');
        existing = (cut == std::wstring::npos || cut < root.size()) ? root : existing.substr(0, cut);
    }
    if (SameFinalPath(existing, root)) return; // nothing below the root to redirect

    const std::wstring rootFinal = query(root);
    const std::wstring reported = query(existing);
    // The reported path has long names, so a path written with a short one, such as "E:\SAUVEG~1",
    // is made long first; otherwise it would pass for a redirection.
    if (!SameFinalPath(ExpectedFinalPath(LongPath(existing), root, rootFinal), reported))
        throw Error(RedirectedFolderMessage(existing, reported));
}

} // namespace orvane::core
