// Test helper: another program that holds a file open for writing while the worker copies it,
// as a program writing its log does (write access, read sharing only).
//   orvane_hold_file FILE READY RELEASE
// Opens FILE (creating it if needed), appends one line, writes READY, and keeps the handle until
// RELEASE exists (at most 10 minutes).
#include <windows.h>

#include "core/unique_handle.h"

int wmain(int argc, wchar_t** argv) {
    using orvane::core::UniqueHandle;
    if (argc != 4) return 2;
    const UniqueHandle file(::CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 3;
    ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
    const char line[] = "ligne écrite pendant la copie\r\n";
    DWORD written = 0;
    if (!::WriteFile(file.get(), line, sizeof line - 1, &written, nullptr)) return 4;
    if (!UniqueHandle(::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr))) return 5;
    for (int i = 0; i < 6000 && ::GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
        ::Sleep(100);
    return 0;
}
