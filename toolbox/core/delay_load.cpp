// Delay-loaded system DLLs come from the system folder only. Both executables link this file
// (not through a library: the loader helper must find this hook before the run-time's empty
// default). The import tables name only the system's KnownDLLs (cmake/OrvaneDelayLoad.cmake);
// every other DLL is loaded at its first call through this hook, from System32 and nowhere
// else, even before the entry point has set the process's default search folders.
#include <windows.h>
#include <delayimp.h>

#include <iterator>

namespace {

FARPROC WINAPI LoadFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    // A DLL name, not a path: short and ASCII.
    wchar_t name[64];
    size_t length = 0;
    for (; info->szDll[length] != '\0'; ++length) {
        if (length + 1 == std::size(name)) return nullptr;
        name[length] = static_cast<unsigned char>(info->szDll[length]);
    }
    name[length] = L'\0';
    return reinterpret_cast<FARPROC>(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

} // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = LoadFromSystemFolder;
}
