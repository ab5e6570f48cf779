"""Helpers for driving the files copy worker (FilesBackup, FilesRestore) under Wine: the user's
folders redirected to folders of the test, the worker started as the job runner starts it, and
trees compared by SHA-256. Used by tests/e2e/test_files_worker.py and benchmarks/files_copy.py."""

from __future__ import annotations

import hashlib
import json
import os
import re
import subprocess
from dataclasses import dataclass
from pathlib import Path

from orvane_bench import Bench, check_worker_end

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"

# Folder key -> (value under User Shell Folders, category folder in the PC folder).
FOLDERS = {
    "Bureau": ("Desktop", "Bureau"),
    "Documents": ("Personal", "Mes documents"),
    "Images": ("My Pictures", "Mes images"),
    "Musique": ("My Music", "Ma musique"),
    "Telechargements": ("{374DE290-123F-4565-9164-39C4925E467B}", "Téléchargements"),
}

TEMPORARY_NAME = re.compile(r"^\.orvane-partial-[0-9a-f]{32}$")


class UserFolders:
    """Points the prefix user's five personal folders at folders under `root` (the shell honours
    the User Shell Folders values, as it does for a OneDrive or policy redirection) and puts the
    previous values back on exit. Without this, Wine's personal folders are links to $HOME."""

    def __init__(self, bench: Bench, root: Path):
        self.bench = bench
        self.root = Path(root)
        self.saved: dict[str, tuple[str, str] | None] = {}
        self.paths = {key: self.root / key for key in FOLDERS}

    def __enter__(self) -> "UserFolders":
        for key, (value, _) in FOLDERS.items():
            self.saved[value] = self._query(value)
            self.paths[key].mkdir(parents=True, exist_ok=True)
            self.bench.reg_add(SHELL_FOLDERS, value, "REG_EXPAND_SZ", Bench.windows_path(self.paths[key]))
        return self

    def __exit__(self, *exc) -> None:
        for value, previous in self.saved.items():
            if previous is None:
                self.bench.run("reg.exe", "delete", SHELL_FOLDERS, "/v", value, "/f")
            else:
                self.bench.reg_add(SHELL_FOLDERS, value, previous[0], previous[1])

    def _query(self, value: str) -> tuple[str, str] | None:
        result = self.bench.run("reg.exe", "query", SHELL_FOLDERS, "/v", value)
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = re.split(r"\s{4}", line.strip())
            if len(parts) == 3 and parts[0] == value:
                return parts[1], parts[2]
        return None


@dataclass
class WorkerRun:
    code: int
    record: dict | None
    log: str
    stderr: str


class FilesWorker:
    """Starts OrvaneToolbox.exe in a files mode with every parameter the job runner passes."""

    def __init__(self, bench: Bench, work: Path, name: str = "job"):
        self.bench = bench
        self.work = Path(work)
        self.work.mkdir(parents=True, exist_ok=True)
        self.result = self.work / f"Orvane_Result_{name}.json"
        self.progress = self.work / f"Orvane_Progress_{name}.json"
        self.stop = self.work / f"Orvane_Stop_{name}.flag"
        self.log = self.work / f"Orvane_FilesBackup_{name}.log"

    def arguments(self, action: str, target: str, selections: str, verify: bool = False,
                  overwrite: bool = False) -> list[str]:
        w = Bench.windows_path
        args = ["-Action", action, "-Target", target, "-LogPath", w(self.log), "-ResultPath", w(self.result),
                "-Selections", selections, "-ProgressPath", w(self.progress), "-StopPath", w(self.stop),
                "-PasswordFile", ""]
        if overwrite:
            args.append("-OverwriteExisting")
        if verify:
            args.append("-VerifyCopy")
        return args

    def clear(self) -> None:
        for path in (self.result, self.progress, self.stop, self.log):
            path.unlink(missing_ok=True)

    def start(self, *args, **kwargs) -> subprocess.Popen:
        self.clear()
        return self.bench.popen(self.bench.artifact("OrvaneToolbox"), *self.arguments(*args, **kwargs),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def run(self, *args, timeout: float = 900, **kwargs) -> WorkerRun:
        self.clear()
        result = self.bench.run(self.bench.artifact("OrvaneToolbox"), *self.arguments(*args, **kwargs),
                                timeout=timeout)
        return self.outcome(result.returncode, result.stderr)

    def outcome(self, code: int, stderr: bytes = b"") -> WorkerRun:
        """The end of a run that was not killed: raises WorkerCrashed unless the worker ended as
        workers end (exit code 0 or 1 and its record)."""
        record = check_worker_end(code, self.result, stderr)
        log = self.log.read_bytes().decode("utf-8-sig") if self.log.exists() else ""
        return WorkerRun(code, record, log, stderr.decode("utf-8", "replace"))

    def read_progress(self) -> dict | None:
        return read_json(self.progress)


def read_json(path: Path) -> dict | None:
    try:
        return json.loads(Path(path).read_text(encoding="utf-8-sig"))
    except (OSError, ValueError):
        return None


def sha256(path: Path) -> str:
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        while chunk := file.read(1 << 20):
            digest.update(chunk)
    return digest.hexdigest()


def tree_files(root: Path) -> dict[str, Path]:
    """Relative path (with '/') -> file, for every regular file below root, links not followed."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in files:
            path = Path(folder) / name
            if path.is_symlink():
                continue
            found[path.relative_to(root).as_posix()] = path
    return found


def tree_digests(root: Path) -> dict[str, str]:
    return {rel: sha256(path) for rel, path in tree_files(root).items()}


def temporary_files(root: Path) -> list[Path]:
    return [path for rel, path in tree_files(root).items() if TEMPORARY_NAME.match(path.name)]
