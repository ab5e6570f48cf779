"""Only known DLLs at load time: reads the import table of each executable given (with MinGW's
objdump) and fails when it names a DLL that is not one of the system's KnownDLLs. Such a DLL
would be searched for beside the executable, in the user's %TEMP%, at load time; it must be
delay-loaded instead (cmake/OrvaneDelayLoad.cmake), which loads it from System32 only.

Usage: check_imports.py OBJDUMP EXECUTABLE...
"""

import re
import subprocess
import sys
from pathlib import Path

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs on Windows 10 and 11, with
# ntdll and kernelbase, which the loader always takes from the system folder.
KNOWN_DLLS = {
    "advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus", "imagehlp",
    "imm32", "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32", "psapi", "rpcrt4",
    "sechost", "setupapi", "shcore", "shell32", "shlwapi", "user32", "wldap32", "ws2_32",
    "ntdll", "kernelbase",
}

DLL_NAME = re.compile(r"^\s+DLL Name:\s+(\S+)\s*$")


def imported_dlls(objdump: str, executable: Path) -> list[str] | None:
    """The DLL names of the import table, in order; None when objdump shows no import table.
    (Delay-loaded DLLs are not in it: the loader never sees them.)"""
    output = subprocess.run([objdump, "-p", str(executable)], check=True, capture_output=True,
                            text=True).stdout
    names = None
    inside = False
    for line in output.splitlines():
        # A heading starts at the left margin: "The Import Tables (interpreted .idata section
        # contents)" opens the table, the next heading closes it.
        if line.startswith("The "):
            inside = line.startswith("The Import Tables")
            if inside:
                names = []
            continue
        name = DLL_NAME.match(line)
        if name and inside:
            names.append(name.group(1))
    return names


def stem(dll: str) -> str:
    return dll.lower().removesuffix(".dll")


def main() -> int:
    objdump, executables = sys.argv[1], [Path(p) for p in sys.argv[2:]]
    if not executables:
        print(__doc__)
        return 2
    failed = False
    for executable in executables:
        imports = imported_dlls(objdump, executable)
        print(f"{executable.name}: imports {', '.join(imports or []) or '(none)'}")
        # Every Windows program imports kernel32: a table without it was not read.
        if not imports or "kernel32" not in {stem(dll) for dll in imports}:
            print(f"  FAIL: no import table with KERNEL32.dll could be read from {executable}")
            failed = True
            continue
        for dll in imports:
            if stem(dll) not in KNOWN_DLLS:
                print(f"  FAIL: {dll} is not a KnownDLL: link delayload::{stem(dll)} instead "
                      f"(cmake/OrvaneDelayLoad.cmake)")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
