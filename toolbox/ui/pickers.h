// The system's pickers, owned by the dialog that opens them: a file to open, a file to save and
// a folder. Each returns the chosen path, or nothing when the user cancelled.
#pragma once

#include <windows.h>

#include <string>

namespace orvane::ui {

struct FilePick {
    const wchar_t* title = nullptr;            // the system's own when null
    const wchar_t* filter = nullptr;           // pairs "text\0pattern\0", the first one chosen
    std::wstring name;                         // the name offered at first
    const wchar_t* defaultExtension = nullptr; // added to a name typed without one
};

// An existing file.
std::wstring PickFileToOpen(HWND owner, const FilePick& pick);

// A file to write, in an existing folder; replacing a file is confirmed first.
std::wstring PickFileToSave(HWND owner, const FilePick& pick);

// A folder of the file system, the picker opened on `start` when it is not empty.
std::wstring PickFolder(HWND owner, const std::wstring& description, const std::wstring& start);

} // namespace orvane::ui
