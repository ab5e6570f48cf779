#!/usr/bin/env python3
"""The test bench: a Wine prefix inside the build tree, an Xvfb display and a persistent
wineserver, plus the helpers that end-to-end tests use (UI driver, screenshots, backup
drives, fake Windows tools, waiting for a condition with wait_until / wait_equal / stays,
judging a worker's end with check_worker_end), and the toolbox's window as the tests drive it
(Toolbox: start, cards, boxes, the footer's texts, the end of a job; WorkerWatch: what a worker
receives).

Command line (used by CTest's fixtures and the scripts):
    orvane_bench.py start BUILD_DIR     create the prefix once, start Xvfb and wineserver
    orvane_bench.py stop BUILD_DIR      stop wineserver and Xvfb
    orvane_bench.py env BUILD_DIR       print the environment (shell syntax) of the bench
"""

from __future__ import annotations

import filecmp
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
# Wine's loader as every Windows program of the bench is started: without address-space
# randomisation. Debian's Wine has no preloader to reserve the places Windows fixes (the shared
# user data at 0x7ffe0000 among them), so with randomisation a start now and then finds one taken
# and ends at once with code 1 ("failed to map the shared user data"), before the program runs.
# The setting is inherited by every process the program starts.
LAUNCH = ["setarch", "x86_64", "--addr-no-randomize", WINE]

# Bumped whenever the prefix set-up below changes, so existing build trees redo it.
PREFIX_VERSION = "1"

# Families the interface asks for, made from fonts that Debian ships, renamed so that both
# GDI and GDI+ find them under the Windows names.
FONT_MAP = [
    # (source file, family, subfamily, weight class, output file)
    ("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "Segoe UI", "Regular", 400, "segoeui.ttf"),
    ("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", "Segoe UI", "Bold", 700, "segoeuib.ttf"),
    ("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", "Segoe UI Semibold", "Regular", 600,
     "seguisb.ttf"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Segoe UI Symbol", "Regular", 400, "seguisym.ttf"),
    ("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", "Consolas", "Regular", 400, "consola.ttf"),
    ("/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf", "Consolas", "Bold", 700, "consolab.ttf"),
]

# Windows tools that Wine provides itself: a fake under one of these names runs only when
# WINEDLLOVERRIDES names it as native.
WINE_BUILTIN_TOOLS = {"dism.exe", "netsh.exe", "taskkill.exe", "robocopy.exe", "xcopy.exe", "reg.exe", "sc.exe",
                      "schtasks.exe", "ipconfig.exe", "ping.exe", "whoami.exe", "cmd.exe", "powershell.exe",
                      "explorer.exe", "notepad.exe", "control.exe", "rundll32.exe", "msiexec.exe", "hostname.exe"}


class BenchError(RuntimeError):
    pass


class WaitTimeout(AssertionError):
    """A condition an end-to-end test waited for did not come in time (a test failure)."""


class WorkerCrashed(AssertionError):
    """A worker process ended otherwise than workers end (a test failure)."""


def wait_until(predicate, timeout: float, what: str, interval: float = 0.05):
    """Polls `predicate` until it returns a true value, and returns that value; raises
    WaitTimeout("still waiting for: <what>") when `timeout` seconds pass first. End-to-end tests
    wait for the state they assert on this way instead of sleeping a fixed time before it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout(f"still waiting after {timeout:g} s for: {what}")
        time.sleep(interval)


def wait_equal(read, expected, timeout: float, what: str, interval: float = 0.05):
    """Polls `read()` until it returns `expected`; raises WaitTimeout with the last value read
    when `timeout` seconds pass first."""
    last = []

    def matches():
        last[:] = [read()]
        return last[0] == expected

    try:
        wait_until(matches, timeout, what, interval)
    except WaitTimeout as timeout_error:
        raise WaitTimeout(f"{timeout_error}: expected {expected!r}, last read {last[0]!r}") from None
    return expected


def stays(predicate, seconds: float, what: str, interval: float = 0.05) -> None:
    """Checks that `predicate` holds throughout `seconds` (for what must NOT happen, such as a
    dialog that must not open: no event tells that it never will); raises WaitTimeout at the
    first moment it does not."""
    deadline = time.monotonic() + seconds
    while True:
        if not predicate():
            raise WaitTimeout(f"no longer true: {what}")
        if time.monotonic() >= deadline:
            return
        time.sleep(interval)


# Exit codes of a worker (RunWorker's): the work succeeded, or it failed and said why in its record.
WORKER_EXIT_CODES = (0, 1)

# What a crash's exit code looks like from Linux, which sees only its low byte.
_CRASH_CODES = {0x05: "0xC0000005 seen through its low byte: an access violation?", 0x03: "abort()?",
                0x1D: "0xC000001D seen through its low byte: an illegal instruction?",
                0xFD: "0xC00000FD seen through its low byte: a stack overflow?",
                0x09: "0xC0000409 seen through its low byte: a fail-fast exception?",
                0x74: "0xC0000374 seen through its low byte: a heap corruption?"}


def check_worker_end(code: int, result: Path | str | None, stderr: bytes | str = b"") -> dict | None:
    """Judges how a worker process ended and returns its record (None when it was given no result
    path). A worker ends with exit code 0 or 1 and, when it was given a result path, leaves a record
    whose Success is true exactly when it ended with 0. Anything else is a crash and raises
    WorkerCrashed: an access violation, abort(), an exit that skipped the record. Linux sees only
    the low byte of a Windows exit code (0xC0000005 ends as 5, abort() as 3), and a negative
    code for a process ended by a signal."""
    if isinstance(stderr, bytes):
        stderr = stderr.decode("utf-8", "replace")
    tail = f"\nstandard error: {stderr.strip()[-600:]}" if stderr.strip() else ""
    if code not in WORKER_EXIT_CODES:
        guess = f" ({_CRASH_CODES[code]})" if code in _CRASH_CODES else ""
        raise WorkerCrashed(f"the worker crashed: exit code {code}{guess}{tail}")
    if not result:
        return None
    try:
        text = Path(result).read_text(encoding="utf-8-sig")
    except FileNotFoundError:
        raise WorkerCrashed(f"the worker ended with {code} without writing its record {result}{tail}") from None
    try:
        record = json.loads(text)
    except ValueError as error:
        raise WorkerCrashed(f"the worker's record {result} is not JSON ({error}): {text[:300]!r}") from None
    success = record.get("Success") if isinstance(record, dict) else None
    if not isinstance(success, bool):
        raise WorkerCrashed(f"the worker's record has no Success: {text[:300]!r}")
    if success != (code == 0):
        raise WorkerCrashed(f"the worker ended with {code} but its record says Success {success}: {text[:300]!r}")
    return record


class Bench:
    def __init__(self, build_dir: str | os.PathLike | None = None):
        build_dir = build_dir or os.environ.get("ORVANE_BUILD_DIR")
        if not build_dir:
            raise BenchError("ORVANE_BUILD_DIR is not set")
        self.build = Path(build_dir).resolve()
        self.prefix = self.build / "wineprefix"
        self.state = self.build / "testbench"
        self.screenshots = self.build / "screenshots"
        self.fake_dir = self.prefix / "drive_c" / "orvane-fakes"
        self.state.mkdir(parents=True, exist_ok=True)

    # ---- environment -------------------------------------------------------------------

    def display(self) -> str | None:
        info = self._read_json(self.state / "xvfb.json")
        return info.get("display") if info else None

    def env(self, overrides: list[str] | None = None, **extra: str) -> dict:
        env = dict(os.environ)
        env.update({
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "ORVANE_BUILD_DIR": str(self.build),
        })
        # Groups are separated by ';'; no Mono or Gecko installer prompts in a prefix without network.
        dlls = ["mscoree,mshtml="] + [f"{name}=n" for name in (overrides or [])]
        env["WINEDLLOVERRIDES"] = ";".join(dlls)
        display = self.display()
        if display:
            env["DISPLAY"] = display
        env.update(extra)
        return env

    def artifact(self, name: str) -> Path:
        """Path of a built program, by CMake target name (see testbench/artifacts.json in the build tree)."""
        artifacts = self._read_json(self.state / "artifacts.json") or {}
        if name not in artifacts:
            raise BenchError(f"unknown artifact {name}")
        return Path(artifacts[name])

    # ---- prefix, display, wineserver ---------------------------------------------------

    def start(self) -> None:
        self._start_xvfb()
        self.start_prefix_only()

    def start_prefix_only(self) -> None:
        """The prefix and a persistent wineserver, on whatever display the caller has."""
        self._ensure_prefix()
        # The server outlives this call: it must not hold the caller's output open. A server
        # left by an earlier run refuses to become persistent: end it first.
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        if subprocess.run([WINESERVER, "-p"], env=self.env(), **quiet).returncode != 0:
            self._end_wine()
            subprocess.run([WINESERVER, "-p"], env=self.env(), check=True, **quiet)
        self._warm_up()

    def _warm_up(self) -> None:
        # The first Wine process starts the prefix's background services, which inherit its
        # standard handles: start them with none, so no later caller's pipe stays open.
        subprocess.run([*LAUNCH, "cmd.exe", "/c", "exit"], env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def stop(self) -> None:
        self._end_wine()
        info = self._read_json(self.state / "xvfb.json")
        if info:
            try:
                os.kill(info["pid"], signal.SIGTERM)
            except ProcessLookupError:
                pass
            (self.state / "xvfb.json").unlink(missing_ok=True)

    def _start_xvfb(self) -> None:
        info = self._read_json(self.state / "xvfb.json")
        if info and _alive(info["pid"]) and Path(f"/tmp/.X11-unix/X{info['display'][1:]}").exists():
            return
        for number in range(90, 200):
            if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
                continue
            proc = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            for _ in range(100):
                if Path(f"/tmp/.X11-unix/X{number}").exists():
                    self._write_json(self.state / "xvfb.json", {"display": f":{number}", "pid": proc.pid})
                    return
                if proc.poll() is not None:
                    break
                time.sleep(0.05)
            proc.kill()
        raise BenchError("could not start Xvfb")

    def _ensure_prefix(self) -> None:
        marker = self.prefix / ".orvane-bench"
        if marker.exists() and marker.read_text().strip() == PREFIX_VERSION:
            if not (self.state / "paths.json").exists():  # a prefix made when the state lay elsewhere
                self._record_paths()
            return
        self.prefix.mkdir(parents=True, exist_ok=True)
        subprocess.run([*LAUNCH, "wineboot", "-i"], env=self.env(), check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._warm_up()
        self._install_fonts()
        self.reg_add(r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0")
        self._record_paths()
        marker.write_text(PREFIX_VERSION + "\n")

    def _record_paths(self) -> None:
        """Keeps the prefix user's folders in the state, read once from the prefix, and lets the
        server this started end."""
        paths = self.run_capture("cmd.exe", "/c", "echo %TEMP%^|%LOCALAPPDATA%^|%USERPROFILE%^|%WINDIR%")
        temp, local, profile, windir = [p.strip() for p in paths.strip().split("|")]
        self._write_json(self.state / "paths.json",
                         {"TEMP": temp, "LOCALAPPDATA": local, "USERPROFILE": profile, "WINDIR": windir})
        subprocess.run([WINESERVER, "-w"], env=self.env(), check=True)

    def _install_fonts(self) -> None:
        from fontTools.ttLib import TTFont  # Debian's python3-fonttools

        fonts = self.prefix / "drive_c" / "windows" / "Fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        for source, family, subfamily, weight, output in FONT_MAP:
            font = TTFont(source)
            names = font["name"]
            full = family if subfamily == "Regular" else f"{family} {subfamily}"
            postscript = full.replace(" ", "")
            for record in list(names.names):
                if record.nameID in (16, 17, 21, 22):
                    names.removeNames(nameID=record.nameID)
            for name_id, value in ((1, family), (2, subfamily), (3, f"Orvane bench {full}"), (4, full),
                                   (6, postscript)):
                names.setName(value, name_id, 3, 1, 0x409)
                names.setName(value, name_id, 1, 0, 0)
            font["OS/2"].usWeightClass = weight
            font.save(str(fonts / output))
            self.reg_add(r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts",
                         f"{full} (TrueType)", "REG_SZ", output)

    # ---- running Windows programs ------------------------------------------------------

    def command(self, program: str | os.PathLike, *args: str) -> list[str]:
        return [*LAUNCH, str(program), *[str(a) for a in args]]

    def popen(self, program, *args, env: dict | None = None, **kwargs) -> subprocess.Popen:
        """Starts a program and returns at once. Unless the caller says otherwise, its standard
        output and error go to build/testbench/programs.log, never to the test's own: under Wine
        every process the program starts, down to a tool its worker runs, inherits the Unix
        standard error, and one that outlives the test (a tool left suspended by a worker killed
        while starting it) would keep CTest waiting for the end of the test's output."""
        if "stdout" not in kwargs or "stderr" not in kwargs:
            with open(self.state / "programs.log", "ab") as log:
                kwargs.setdefault("stdout", log)
                kwargs.setdefault("stderr", log)
                return subprocess.Popen(self.command(program, *args), env=env or self.env(), **kwargs)
        return subprocess.Popen(self.command(program, *args), env=env or self.env(), **kwargs)

    CLOSE_TIMEOUT = 30  # seconds a program has to end once its windows were asked to close

    def close_program(self, process: subprocess.Popen | None, *titles: str) -> None:
        """Ends a program a test started, in whatever state the test left it: closes the windows
        of these titles in that order (message boxes and dialogs before the main window), waits
        for the program to end, and when it does not end in time kills it and every other Wine
        program of the prefix, so that the next test starts clean. Nothing to do once it ended."""
        if process is None or process.poll() is not None:
            return
        for title in titles:
            self.ui("close", title, check=False)
        try:
            process.wait(timeout=self.CLOSE_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.restart_wine()

    def run(self, program, *args, env: dict | None = None, timeout: float = 120,
            check: bool = False) -> subprocess.CompletedProcess:
        """Runs a program to its end. Its output goes through temporary files, not pipes: a Wine
        process it starts (Wine's desktop process, a tool) inherits its standard handles and can
        outlive it, and a pipe would keep the reader waiting for an end that never comes."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run(self.command(program, *args), env=env or self.env(), timeout=timeout,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())
        if check:
            result.check_returncode()
        return result

    def run_capture(self, program, *args, **kwargs) -> str:
        result = self.run(program, *args, check=True, **kwargs)
        return result.stdout.decode("utf-8", "replace")

    def reg_add(self, key: str, name: str, kind: str, data: str) -> None:
        self.run("reg.exe", "add", key, "/v", name, "/t", kind, "/d", data, "/f", check=True)

    # ---- paths ---------------------------------------------------------------------------

    def paths(self) -> dict:
        return self._read_json(self.state / "paths.json") or {}

    def unix_path(self, windows_path: str) -> Path:
        """The Linux path of a Windows path of the prefix (C:, Z: or a mapped drive). Wine finds
        names whatever their letter case ("C:\\windows\\Temp" is drive_c/windows/temp): so
        does this, for the parts that exist; the others are taken as written."""
        drive, rest = windows_path[:2].lower(), windows_path[2:].lstrip("\\")
        path = (self.prefix / "dosdevices" / drive).resolve()
        for part in (part for part in rest.split("\\") if part):
            if not (path / part).exists() and path.is_dir():
                part = next((child.name for child in path.iterdir() if child.name.lower() == part.lower()), part)
            path = path / part
        return path

    @staticmethod
    def windows_path(unix_path: str | os.PathLike) -> str:
        """The Windows form of a Linux path, through Wine's Z: drive."""
        return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")

    def temp_dir(self) -> Path:
        return self.unix_path(self.paths()["TEMP"])

    def local_appdata(self) -> Path:
        return self.unix_path(self.paths()["LOCALAPPDATA"])

    # ---- backup drives -----------------------------------------------------------------

    def map_drive(self, letter: str, folder: str | os.PathLike, serial: str | None = None,
                  restart: bool = True) -> None:
        """Maps drive D: to H: of the prefix to a folder; `serial` (hexadecimal digits)
        becomes the volume serial number. Wine's mount manager reads drives and serials when
        it starts, so the Wine server is restarted (ending every Wine program) unless
        `restart` is false: map several drives with restart=False, then call restart_wine()."""
        letter = letter.rstrip(":").lower()
        if letter not in "defgh" or len(letter) != 1:
            raise BenchError(f"backup drives are D: to H:, not {letter}:")
        folder = Path(folder).resolve()
        folder.mkdir(parents=True, exist_ok=True)
        serial_file = folder / ".windows-serial"
        if serial:
            serial_file.write_text(serial)
        else:
            serial_file.unlink(missing_ok=True)
        link = self.prefix / "dosdevices" / f"{letter}:"
        self.unmap_drive(letter, restart=False)
        link.symlink_to(folder)
        if restart:
            self.restart_wine()

    def unmap_drive(self, letter: str, restart: bool = True) -> None:
        link = self.prefix / "dosdevices" / f"{letter.rstrip(':').lower()}:"
        if link.is_symlink() or link.exists():
            link.unlink()
            if restart:
                self.restart_wine()

    def unmap_backup_drives(self) -> None:
        removed = False
        for letter in "defgh":
            link = self.prefix / "dosdevices" / f"{letter}:"
            if link.is_symlink() or link.exists():
                link.unlink()
                removed = True
        if removed:
            self.restart_wine()

    def restart_wine(self) -> None:
        """Ends every Wine program of the prefix and starts a fresh persistent server."""
        self._end_wine()
        self.start_prefix_only()

    def _end_wine(self) -> None:
        """Ends the prefix's server, waits for its end, then the programs it did not know."""
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run([WINESERVER, "-k"], env=self.env(), check=False, **quiet)
        subprocess.run([WINESERVER, "-w"], env=self.env(), check=False, **quiet)
        self._end_stragglers()

    def _end_stragglers(self) -> None:
        """Kills the Wine programs of this prefix that the ended server did not know: a process
        started just before the server was ended (its parent's request made, its own first request
        not yet) is left waiting forever for a reply, holding the standard handles it inherited,
        so a test runner reading them would wait for an end that never comes."""
        prefix = f"WINEPREFIX={self.prefix}".encode()
        for entry in os.scandir("/proc"):
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                program = os.readlink(f"{entry.path}/exe")
                if os.path.dirname(program) != os.path.dirname(WINE) or program == WINESERVER:
                    continue
                if prefix not in Path(entry.path, "environ").read_bytes().split(b"\0"):
                    continue
                os.kill(int(entry.name), signal.SIGKILL)
            except OSError:
                continue

    # ---- fake Windows tools --------------------------------------------------------------

    def install_fake(self, name: str, scenario: dict | None = None, folder: str = "") -> None:
        """Installs the fake tool under `name` (for example "pnputil.exe") into the
        prefix's system folder, or into `folder` below it (for example "spool\\tools"), with an
        optional scenario; clears its call log."""
        original, kept = self._system_file(name, folder), self._kept_original(name, folder)
        fake = self.artifact("orvane_faketool")
        # A fake installed again over itself is not the prefix's program: keep only the latter.
        if original.exists() and not kept.exists() and not filecmp.cmp(original, fake, shallow=False):
            kept.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(original, kept)
        original.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(fake, original)
        self.fake_dir.mkdir(parents=True, exist_ok=True)
        tool = Path(name).stem.lower()
        (self.fake_dir / f"{tool}.calls.jsonl").unlink(missing_ok=True)
        scenario_file = self.fake_dir / f"{tool}.json"
        if scenario is None:
            scenario_file.unlink(missing_ok=True)
        else:
            scenario_file.write_text(json.dumps(scenario, ensure_ascii=False), encoding="utf-8")

    def remove_fake(self, name: str, folder: str = "") -> None:
        """Puts back the program the prefix had under that name, or removes the fake."""
        target, kept = self._system_file(name, folder), self._kept_original(name, folder)
        if kept.exists():
            shutil.copyfile(kept, target)
        else:
            target.unlink(missing_ok=True)

    def _system_file(self, name: str, folder: str = "") -> Path:
        """A file of the prefix's system folder, or of `folder` below it."""
        system32 = self.prefix / "drive_c" / "windows" / "system32"
        return system32.joinpath(*[part for part in folder.split("\\") if part], name)

    def _kept_original(self, name: str, folder: str = "") -> Path:
        parts = [part.lower() for part in folder.split("\\") if part]
        return self.state.joinpath("originals", *parts, name.lower())

    def fake_overrides(self, *names: str) -> list[str]:
        """The WINEDLLOVERRIDES entries that let fakes replace Wine's own programs."""
        return [n.lower() for n in names if n.lower() in WINE_BUILTIN_TOOLS]

    def fake_calls(self, name: str) -> list[dict]:
        log = self.fake_dir / f"{Path(name).stem.lower()}.calls.jsonl"
        if not log.exists():
            return []
        return [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines() if line.strip()]

    # ---- scenarios of fakes that several tests use ------------------------------------------

    # pnputil /export-driver * {target}: two packages, each in its own folder, as the real tool
    # writes them.
    PNPUTIL_EXPORT_OUTPUT = "Exportation du package de pilotes :   oem1.inf\r\nPilotes exportés : 2\r\n"
    PNPUTIL_EXPORT = {
        "stdout": PNPUTIL_EXPORT_OUTPUT,
        "files": [
            {"path": "{arg3}\\oem1.inf_amd64_1a2b\\oem1.inf", "text": "[Version]\r\n"},
            {"path": "{arg3}\\oem1.inf_amd64_1a2b\\pilote.sys", "text": "binaire"},
            {"path": "{arg3}\\oem7.inf_amd64_3c4d\\OEM7.INF", "text": "[Version]\r\n"},
        ],
    }

    @classmethod
    def pnputil_export(cls, **changes) -> dict:
        """The fake pnputil's scenario of a driver export, with `changes` to its fields."""
        return {**cls.PNPUTIL_EXPORT, **changes}

    # ---- shell handlers ------------------------------------------------------------------

    def set_shell_handlers(self, handlers: dict) -> None:
        """Makes the prefix's shell open each address scheme ("ms-settings") or file extension
        (".msc") named in `handlers` with that program (its Windows path; the target is its one
        argument), in place of any handler the prefix has; None leaves the name without one. The
        keys as they were are saved first and put back by restore_shell_handlers()."""
        saved = self.state / "shell-handlers"
        saved.mkdir(parents=True, exist_ok=True)
        touched = self._read_json(saved / "keys.json") or {}
        lines = ["REGEDIT4", ""]
        for name, program in handlers.items():
            for key in [name] + ([f"OrvaneTest{name}"] if name.startswith(".") else []):
                if key not in touched:
                    backup = saved / f"{len(touched)}.reg"
                    exported = self.run("reg.exe", "export", f"HKCR\\{key}", self.windows_path(backup), "/y")
                    touched[key] = backup.name if exported.returncode == 0 else None
                lines += [f"[-HKEY_CLASSES_ROOT\\{key}]", ""]
            if program is None:
                continue
            command = '"\\"' + program.replace("\\", "\\\\") + '\\" \\"%1\\""'
            if name.startswith("."):
                lines += [f"[HKEY_CLASSES_ROOT\\{name}]", f'@="OrvaneTest{name}"', "",
                          f"[HKEY_CLASSES_ROOT\\OrvaneTest{name}\\shell\\open\\command]", f"@={command}", ""]
            else:
                lines += [f"[HKEY_CLASSES_ROOT\\{name}]", '"URL Protocol"=""', "",
                          f"[HKEY_CLASSES_ROOT\\{name}\\shell\\open\\command]", f"@={command}", ""]
        self._write_json(saved / "keys.json", touched)
        self._import_registry(lines)

    def restore_shell_handlers(self) -> None:
        """Puts back the handlers that set_shell_handlers() replaced or added."""
        saved = self.state / "shell-handlers"
        touched = self._read_json(saved / "keys.json") or {}
        if touched:
            self._import_registry(["REGEDIT4", ""] + [line for key in touched
                                                      for line in (f"[-HKEY_CLASSES_ROOT\\{key}]", "")])
        for backup in touched.values():
            if backup:
                self.run("reg.exe", "import", self.windows_path(saved / backup), check=True)
        shutil.rmtree(saved, ignore_errors=True)

    def _import_registry(self, lines: list) -> None:
        script = self.state / "shell-handlers.reg"
        script.write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
        self.run("regedit.exe", "/S", self.windows_path(script), check=True)

    # ---- UI driver and screenshots -------------------------------------------------------

    def ui(self, *args: str, check: bool = True, timeout: float = 60) -> list:
        """Runs the UI driver; returns the JSON values it printed, one per line. A driver that
        fails raises BenchError with its exit code, how long it ran and its standard error."""
        started = time.monotonic()
        # Wine's own errors kept: a driver that ends at once without a word (seldom, not yet
        # explained) then says what Wine met.
        result = self.run(self.artifact("orvane_uidriver"), *args, timeout=timeout,
                          env=self.env(WINEDEBUG="err+all"))
        if check and result.returncode != 0:
            code = result.returncode
            ended = f"killed by signal {-code}" if code < 0 else f"exit code {code:#x}"
            said = result.stderr.decode("utf-8", "replace").strip() or "nothing on standard error"
            raise BenchError(f"uidriver {' '.join(args)}: {ended} after {time.monotonic() - started:.2f} s: {said}")
        out = result.stdout.decode("utf-8", "replace")
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def screenshot(self, name: str) -> Path:
        self.screenshots.mkdir(parents=True, exist_ok=True)
        target = self.screenshots / f"{name}.png"
        subprocess.run(["import", "-display", self.display(), "-window", "root", str(target)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return target

    # ---- helpers -------------------------------------------------------------------------

    @staticmethod
    def _read_json(path: Path):
        try:
            return json.loads(path.read_text())
        except (OSError, ValueError):
            return None

    @staticmethod
    def _write_json(path: Path, value) -> None:
        path.write_text(json.dumps(value))


class BackupDrives:
    """Backup drives of a test class: the given letters mapped to folders of a new temporary
    folder with one restart of Wine's server. `drives / "e"` is the folder of E:; clear() empties
    every drive between tests; close() unmaps them and removes their folders."""

    def __init__(self, bench: Bench, *letters: str, prefix: str = "orvane-drives-"):
        self.bench = bench
        self.root = Path(tempfile.mkdtemp(prefix=prefix))
        for letter in letters:
            bench.map_drive(letter, self / letter, restart=False)
        bench.restart_wine()

    def __truediv__(self, letter: str) -> Path:
        return self.root / letter.rstrip(":").lower()

    def clear(self) -> None:
        for drive in self.root.iterdir():
            for child in drive.iterdir():
                if child.is_dir() and not child.is_symlink():
                    shutil.rmtree(child, ignore_errors=True)
                else:
                    child.unlink()

    def close(self) -> None:
        self.bench.unmap_backup_drives()
        shutil.rmtree(self.root, ignore_errors=True)


# ---- the toolbox's window ---------------------------------------------------------------------

TOOLBOX_TITLE = "Orvane - Boîte à outils V16"
# The consent file's content once the first-use notice was acknowledged.
CONSENT = b'\xef\xbb\xbf{"Acknowledged": true}\r\n'
STATUS_ID = 910  # the footer's status text
HINT_ID = 911  # the footer's destination label
# The cards of each tab, by number.
TABS = {"OUTILS PRINCIPAUX": range(1, 13), "OUTILS AVANCÉS": range(13, 21), "UTILITAIRES": range(21, 30)}
# The boxes that end a job: the worker's own outcome, or the one for a worker that ended without
# a record (which no test accepts).
OUTCOME_TITLES = ("Orvane - Terminé", "Orvane - Erreur", "Résultat inconnu")


def consent_file(bench: Bench) -> Path:
    return bench.local_appdata() / "Orvane" / "avertissement-lu-v12.json"


def acknowledge_notice(bench: Bench) -> Path:
    """Writes the consent file, so that the toolbox starts without its first-use notice."""
    consent = consent_file(bench)
    consent.parent.mkdir(parents=True, exist_ok=True)
    consent.write_bytes(CONSENT)
    return consent


def destination_file(bench: Bench) -> Path:
    return bench.local_appdata() / "Orvane" / "destination-v9.json"


def write_destination(bench: Bench, drive: str, pc: str, serial: str = "") -> None:
    """The remembered destination, as the toolbox writes it."""
    destination_file(bench).write_bytes(b"\xef\xbb\xbf" + json.dumps({"Drive": drive, "PC": pc, "Serial": serial},
                                                                    separators=(",", ":")).encode() + b"\r\n")


def read_destination(bench: Bench) -> dict:
    return json.loads(destination_file(bench).read_bytes().decode("utf-8-sig"))


def remove_exchange_files(bench: Bench) -> None:
    """Removes the exchange files (records, progress, stop and password files) that windows of
    earlier tests left in the user's temporary folder: a window killed on purpose, or ended with
    the whole prefix, cannot remove its own."""
    for stale in bench.temp_dir().glob("Orvane_*_*"):
        stale.unlink(missing_ok=True)


# The test user's personal folders the toolbox backs up and restores.
USER_FOLDERS = ("Desktop", "Documents", "Pictures", "Music", "Downloads")


def link_user_folders(bench: Bench, test, folder: Path) -> None:
    """The test user's Desktop, Documents, Pictures, Music and Downloads become empty folders
    below `folder` (folder/Desktop, ...) until the unittest case `test` ends: its clean-ups put
    back what was there."""
    profile = bench.unix_path(bench.paths()["USERPROFILE"])
    for name in USER_FOLDERS:
        link, mine = profile / name, folder / name
        mine.mkdir(parents=True)
        if link.is_symlink():
            original = os.readlink(link)
            link.unlink()
            test.addCleanup(lambda l=link, o=original: (l.unlink(missing_ok=True), l.symlink_to(o)))
        elif link.exists():
            aside = link.with_name(name + ".orvane-test")
            link.rename(aside)
            test.addCleanup(lambda l=link, a=aside: (l.unlink(missing_ok=True), a.rename(l)))
        link.symlink_to(mine)


class Toolbox:
    """The toolbox's window, or a test build of it, as the end-to-end tests drive it through the UI
    driver: started, its controls read, its tabs and cards clicked, its boxes answered, closed."""

    TITLE = TOOLBOX_TITLE

    def __init__(self, bench: Bench):
        self.bench = bench
        self.process: subprocess.Popen | None = None
        self.tab: str | None = None

    def start(self, program: str | os.PathLike = "OrvaneToolbox", args: tuple = (), env: dict | None = None,
              wait: bool = True) -> dict | None:
        """Starts the program (a built program's target name, a path, or a program of the prefix
        such as "cmd.exe" that starts the toolbox) and returns the description of its window once
        it shows (None without `wait`). A window an earlier start left is ended first."""
        self.end()
        built = isinstance(program, str) and not program.lower().endswith(".exe")
        path = self.bench.artifact(program) if built else program
        self.process = self.bench.popen(path, *args, env=env)
        self.tab = None
        return self.bench.ui("wait", TOOLBOX_TITLE, "30000")[0] if wait else None

    def close(self) -> int:
        """Closes the window as its user does and returns the program's exit code."""
        self.bench.ui("close", TOOLBOX_TITLE)
        return self.process.wait(timeout=Bench.CLOSE_TIMEOUT)

    def end(self, *titles: str) -> None:
        """Ends the program in whatever state a test left it: the windows of these titles are
        closed first, then the main window (see Bench.close_program)."""
        self.bench.close_program(self.process, *titles, TOOLBOX_TITLE)

    # ---- reading -------------------------------------------------------------------------------

    def controls(self, title: str = TOOLBOX_TITLE) -> list:
        return self.bench.ui("list", title)

    def texts(self, title: str = TOOLBOX_TITLE) -> list:
        return [c["text"] for c in self.controls(title)]

    def control(self, text: str, title: str = TOOLBOX_TITLE) -> dict:
        found = [c for c in self.controls(title) if c["text"] == text]
        if not found:
            raise AssertionError(f"no control with text {text!r} in {title!r}")
        return found[0]

    def text_of(self, control_id: int, title: str = TOOLBOX_TITLE) -> str:
        return next(c["text"] for c in self.controls(title) if c["id"] == control_id)

    def status(self) -> str:
        """The footer's status text."""
        return next(c["text"] for c in self.controls() if c["class"] == "Static" and c["id"] == STATUS_ID)

    def hint(self) -> str:
        """The footer's destination label."""
        return self.text_of(HINT_ID)

    def exists(self, title: str) -> bool:
        return bool(self.bench.ui("window", title, check=False))

    # ---- acting --------------------------------------------------------------------------------

    def show_tab(self, tab: str, card: int | None = None) -> None:
        """Clicks a tab until the page shows (one of its cards, or card `card`, visible): the
        window answered."""
        number = f"{card if card is not None else TABS[tab][0]:02d}"

        def shown():
            self.bench.ui("click", TOOLBOX_TITLE, tab)
            found = [c for c in self.controls() if (c["text"] or "").startswith(number)]
            return found and found[0]["visible"]

        wait_until(shown, 15, f"the tab {tab}")
        self.tab = tab

    def card_caption(self, number: int) -> str:
        """The caption of card `number` as its button shows it ("09   BACKUP FICHIERS")."""
        return next(c["text"] for c in self.controls() if (c["text"] or "").startswith(f"{number:02d}   "))

    def click_card(self, number: int, caption: str | None = None) -> str:
        """Shows the card's tab when another one shows, then clicks the card by its caption (with
        `caption`, the card must show exactly "{number:02d}   {caption}"); returns the caption."""
        tab = next(name for name, numbers in TABS.items() if number in numbers)
        if tab != self.tab:
            self.show_tab(tab, number)
        caption = f"{number:02d}   {caption}" if caption else self.card_caption(number)
        self.bench.ui("click", TOOLBOX_TITLE, caption)
        return caption

    def message(self, title: str, timeout_ms: int = 10000) -> dict:
        """The message box's title, text and buttons once it shows, left open."""
        return self.bench.ui("msgbox", title, str(timeout_ms))[0]

    def box(self, title: str, button: str | int = "OK", timeout_ms: int = 20000) -> dict:
        """Waits for the message box, presses a button (its text, or its position from 0 in the
        box's buttons) and waits for the box to go; returns its title, text and buttons."""
        found = self.message(title, timeout_ms)
        self.bench.ui("click", title, found["buttons"][button] if isinstance(button, int) else button)
        self.bench.ui("gone", title, "10000")
        return found

    def no_box(self, *titles: str, seconds: float = 2) -> None:
        """No window of these titles opens for `seconds`."""
        stays(lambda: not any(self.exists(title) for title in titles), seconds, f"no box {titles}")

    def wait_outcome(self, timeout: float = 60) -> dict:
        """The box that ends the job, whichever it is, as it shows (not answered)."""
        title = wait_until(lambda: next((t for t in OUTCOME_TITLES if self.bench.ui("msgbox", t, "0", check=False)),
                                        None), timeout, "the box that ends the job", interval=0.2)
        return self.message(title)

    def watch_workers(self) -> WorkerWatch:
        """What the workers the toolbox starts receive, read from outside while they run."""
        return WorkerWatch(self.bench)


class WorkerWatch(threading.Thread):
    """Keeps the last argument list seen of every process of this build's toolbox started with
    -Action (other build trees may run tests of their own on the same machine), the header's
    probes left out. Under Wine a process's Linux argument list is its Windows command line,
    split into arguments. Used as a context manager around the action that starts a worker."""

    # The header's probes, which the window starts on its own timers.
    PROBE_MODES = ("network", "pcsummary", "systemstatus")
    TEXT_PARAMETERS = {"-Action", "-Target", "-LogPath", "-ResultPath", "-Selections", "-ProgressPath", "-StopPath",
                       "-PasswordFile"}
    SWITCHES = {"-OverwriteExisting", "-VerifyCopy"}

    def __init__(self, bench: Bench):
        super().__init__(daemon=True)
        self.seen = {}
        self._program = bench.windows_path(bench.artifact("OrvaneToolbox")).lower()
        self._done = threading.Event()

    def run(self):
        while not self._done.is_set():
            for entry in os.scandir("/proc"):
                if not entry.name.isdigit():
                    continue
                try:
                    raw = Path(entry.path, "cmdline").read_bytes()
                except OSError:
                    continue
                args = [a.decode("utf-8", "replace") for a in raw.split(b"\0")]
                if "-Action" in args and args[0].lower() == self._program and not self.probe(args):
                    self.seen[entry.name] = args
            # Often: a worker's arguments can be read only while it runs, which can be brief.
            time.sleep(0.002)

    @classmethod
    def probe(cls, args):
        action = args.index("-Action")
        return action + 1 < len(args) and args[action + 1].lower() in cls.PROBE_MODES

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self._done.set()
        self.join()

    def workers(self):
        """The parameters of each worker seen: text parameters by name, switches as True."""
        found = []
        for args in self.seen.values():
            tokens = args[args.index("-Action"):]
            parameters, i = {}, 0
            while i < len(tokens):
                token = tokens[i]
                if token in self.TEXT_PARAMETERS and i + 1 < len(tokens):
                    parameters[token[1:]] = tokens[i + 1]
                    i += 2
                    continue
                if token in self.SWITCHES:
                    parameters[token[1:]] = True
                elif token:
                    parameters.setdefault("unexpected", []).append(token)
                i += 1
            found.append(parameters)
        return found


def _alive(pid: int) -> bool:
    try:
        os.kill(pid, 0)
        return True
    except (ProcessLookupError, PermissionError):
        return False


def main(argv: list[str]) -> int:
    if len(argv) != 3 or argv[1] not in ("start", "stop", "env"):
        print(__doc__, file=sys.stderr)
        return 2
    bench = Bench(argv[2])
    if argv[1] == "start":
        bench.start()
        print(f"bench ready: prefix {bench.prefix}, display {bench.display()}")
    elif argv[1] == "stop":
        bench.stop()
        print("bench stopped")
    else:
        env = bench.env()
        for key in ("WINEPREFIX", "WINEARCH", "WINEDEBUG", "WINEDLLOVERRIDES", "LANG", "LC_ALL", "DISPLAY"):
            if key in env:
                print(f"export {key}='{env[key]}'")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
