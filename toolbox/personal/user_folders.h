// Get-OrvaneUserFolders: the five personal folders of the account that runs the worker.
#pragma once

#include "personal/folder_choices.h"

namespace orvane::personal {

// Desktop, Documents, Pictures and Music from the shell's known folders (redirections
// honoured; a folder that does not resolve or does not exist is empty), Downloads from the
// user shell folders value of the registry, %USERPROFILE%\Downloads when that is missing.
UserFolders GetOrvaneUserFolders();

} // namespace orvane::personal
