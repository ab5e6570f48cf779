// The run folder held unchanged while the toolbox runs. Every elevated worker is the run
// folder's toolbox file started again, so nothing in that folder may be renamed, rewritten or
// added under the toolbox: the carried files stay open without write or delete sharing, the
// folder itself stays open without delete sharing, and the folder gets an access list of its
// own that the user cannot widen. Everything the launcher makes or starts in it afterwards is
// reached by the folder's final path, never through a link a user can re-point meanwhile.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/access_list.h"
#include "core/unique_handle.h"

namespace orvane::launcher {

// The folder's access list, in the system's text form: SYSTEM and Administrators full control,
// the user read, execute and delete, and OWNER RIGHTS read-control only, so that owning the
// folder gives no right to change the list. Protected: nothing is inherited from the temporary
// folder. Every entry is inherited by the files inside. While `mayAddFile`, the user may also
// add a file (not a folder) to the folder itself: the toolbox writes its ready file there.
std::wstring RunFolderAccessList(std::wstring_view userSid, bool mayAddFile);

// The same entries for a file that was made before the folder got its list.
std::wstring RunFileAccessList(std::wstring_view userSid);

// "Fichier inattendu dans le dossier de lancement : {path}"
std::wstring UnexpectedFileMessage(std::wstring_view path);

// The user of this process, as a SID string (S-1-5-21-...).
using core::CurrentUserSid;

// Holds the folder and the files given to Hold until it goes away. Failures throw
// core::SystemError naming the failed step.
class RunFolderLock {
public:
    // Opens the folder without delete sharing and sets its first access list (files may still
    // be added).
    explicit RunFolderLock(const std::wstring& folder);
    RunFolderLock(const RunFolderLock&) = delete;
    RunFolderLock& operator=(const RunFolderLock&) = delete;

    // Opens `path` for reading without write or delete sharing, checks that it holds exactly
    // `bytes` (what was written, not what another program put there in between) and gives
    // it the folder's entries.
    // Returns the held handle, which lives as long as this object.
    HANDLE Hold(const std::wstring& path, std::string_view bytes);

    // Where the held folder is: its final path (no link or junction on the way), refused with
    // core::RemovableStartMessage on a removable volume or a network share. Throws core::Error.
    std::wstring FinalPath() const;

    // From now on no file can be added to the folder. Then the folder, listed through its handle,
    // must hold the held files and the file named `readyName` and nothing else: a file another
    // program of the user put there while files could be added (a program under the name of a
    // carried file the build did not carry) fails the run. Throws core::Error naming it.
    void CloseToNewFiles(std::wstring_view readyName);

private:
    std::wstring path_;
    std::wstring userSid_;
    core::UniqueHandle folder_;
    std::vector<core::UniqueHandle> files_;
    std::vector<std::wstring> names_; // of the held files
};

} // namespace orvane::launcher
