// The places of the user an elevated worker works for, found through that user's token: the
// worker's own environment and shell answers are an elevated process's, which a program of
// the user could have set (TEMP in HKCU\Environment) or which belong to another account (an
// administrator's password typed into the consent prompt). With no token (a worker that keeps
// its own rights) the user is the process's own.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace orvane::core {

// The value of `name` (letter case ignored) in an environment block ("NAME=value\0" ...
// "\0"); empty when it is not there.
std::wstring EnvironmentBlockValue(const wchar_t* block, std::wstring_view name);

// The temporary folder an environment names, as GetTempPathW chooses it: TMP, else TEMP,
// else USERPROFILE; without trailing separators (a drive root keeps its own); empty when none.
std::wstring TempFolderOfEnvironment(const wchar_t* block);

// The user's temporary folder: TempFolderOfEnvironment of the environment the system builds
// for the token's user (CreateEnvironmentBlock), else AppData\Local\Temp of that user's
// profile; with no token, core::TempFolder(). Throws Error when there is none.
std::wstring UserTempFolder(HANDLE token);

// The user's desktop: the shell's Desktop known folder (a redirection followed) of the token's
// user, else Desktop in that user's profile folder; with no token, the process's own user's.
// Throws Error when there is none.
std::wstring UserDesktopFolder(HANDLE token);

} // namespace orvane::core
