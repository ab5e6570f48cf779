#!/usr/bin/env python3
"""The files copy worker on a real tree, against the platform's own copy tool and Linux's cp.

A tree of about 20,000 small files in nested folders and a few large files is made once. Then,
in the same run and on the same disk:

1. the worker (OrvaneToolbox.exe -Action FilesBackup, the user's Documents redirected to the
   tree, the backup drive E: mapped to a folder): a first backup into an empty PC folder, then
   an unchanged re-run (every file "déjà présent");
2. the platform's copy tool under Wine: robocopy /E when Wine's robocopy copies anything (Wine 8's
   is a stub that copies nothing), otherwise xcopy /E /I /H /Y /Q, and for the re-run the same
   with /D (copy only what is newer);
3. cp -a on Linux (the platform's ceiling), and cp -a -u for the re-run.

The source tree is read once before the runs so every tool reads from the same warm cache, and
the disk's dirty pages are written back before each timed run. Each copy goes to a folder of
its own. The worker's peak memory per queued file is the difference of
its peak resident size (VmHWM of its process) between this tree and an empty folder, divided by
the number of files.

    benchmarks/files_copy.py [BUILD_DIR] [ROUNDS] [FILES]
Prints the times (medians over ROUNDS, default 5; the worker and the platform tool take turns at
going first), the ratios and the memory per file."""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "testbench"))
from orvane_bench import Bench  # noqa: E402
from orvane_files import FOLDERS, FilesWorker, UserFolders, sha256  # noqa: E402

PC = r"E:\Sauvegarde Tools Orvane\Banc"
LARGE_FILES = 4
LARGE_SIZE = 48 << 20


def make_tree(root: Path, files: int) -> int:
    """Nested folders of about 80 files each, sizes from a few hundred bytes to 64 KiB (most
    small), some accented and Asian names, and a few large files. Returns the byte count."""
    rng = random.Random(16)
    total, made = 0, 0
    projects = max(1, files // 400)
    while made < files:
        for p in range(projects):
            for year in ("2022", "2023", "2024", "2025", "Été 2025"):
                folder = root / f"Projet {p:03d}" / year
                folder.mkdir(parents=True, exist_ok=True)
                for _ in range(80):
                    if made >= files:
                        break
                    name = rng.choice(("facture", "photo", "lettre", "résumé", "写真", "notes")) + f" {made}.dat"
                    size = min(int(rng.lognormvariate(8.5, 1.2)), 65536)
                    (folder / name).write_bytes(rng.randbytes(size))
                    total += size
                    made += 1
            if made >= files:
                break
    for i in range(LARGE_FILES):
        (root / f"Vidéo {i}.mp4").write_bytes(rng.randbytes(LARGE_SIZE))
        total += LARGE_SIZE
    return total


def warm(root: Path) -> None:
    for folder, _, names in os.walk(root):
        for name in names:
            with open(os.path.join(folder, name), "rb") as file:
                while file.read(1 << 20):
                    pass


def settle() -> None:
    """Writes back what earlier runs left dirty, so that no run pays for another's writes."""
    os.sync()
    time.sleep(0.5)


def timed(command: list[str], env: dict | None = None, ok: tuple[int, ...] = (0,)) -> float:
    settle()
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if result.returncode not in ok:
        raise RuntimeError(f"{command[:2]} ended with {result.returncode}: {result.stderr[-400:]!r}")
    return elapsed


def run_worker(bench: Bench, worker: FilesWorker, verify: bool = False,
               poll: float = 0.005) -> tuple[float, int, dict]:
    """One FilesBackup run: elapsed time, peak resident KiB (VmHWM, read every `poll` seconds
    while it runs) and the result record."""
    settle()
    start = time.perf_counter()
    process = worker.start("FilesBackup", PC, "Documents", verify=verify)
    peak = 0
    status = Path(f"/proc/{process.pid}/status")
    while process.poll() is None:
        try:
            for line in status.read_text().splitlines():
                if line.startswith("VmHWM:"):
                    peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(poll)
    elapsed = time.perf_counter() - start
    run = worker.outcome(process.returncode)
    if run.code != 0 or not run.record or not run.record.get("Success"):
        raise RuntimeError(f"worker failed: {run.record}")
    return elapsed, peak, run.record


# Trees no one here wrote, for the backup, re-run and restore check: the system Python's standard
# library and its packages.
REAL_TREES = {"Documents": Path("/usr/lib/python3.11"), "Musique": Path("/usr/lib/python3")}


def real_files(root: Path) -> dict[str, tuple[str, int]]:
    """Relative path -> (SHA-256, last-write time in 100 ns ticks) of every file below root as the
    worker sees it: links to files read through, links to folders not entered."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = Path(folder) / name
            if path.is_file():
                found[path.relative_to(root).as_posix()] = (sha256(path), path.stat().st_mtime_ns // 100)
    return found


def real_tree_check(bench: Bench, worker: FilesWorker, work: Path) -> str:
    """Backs the real trees up with verification, runs again unchanged, restores them into empty
    folders and compares the restored trees with the originals by SHA-256 and modification time."""
    def redirect(key: str, path: Path) -> None:
        bench.reg_add(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders",
                      FOLDERS[key][0], "REG_EXPAND_SZ", Bench.windows_path(path))

    selections = ",".join(REAL_TREES)
    shutil.rmtree(work / "e" / "Sauvegarde Tools Orvane", ignore_errors=True)
    for key, root in REAL_TREES.items():
        redirect(key, root)
    originals = {key: real_files(root) for key, root in REAL_TREES.items()}
    count = sum(len(files) for files in originals.values())
    start = time.perf_counter()
    first = worker.run("FilesBackup", PC, selections, verify=True)
    elapsed = time.perf_counter() - start
    if first.code != 0 or first.record["Count"] != count:
        raise RuntimeError(f"real tree backup: {first.record}")
    again = worker.run("FilesBackup", PC, selections)
    if again.code != 0 or again.record["Count"] != 0 or again.record["Skipped"] != count:
        raise RuntimeError(f"real tree re-run: {again.record}")
    restored = {}
    for key in REAL_TREES:
        restored[key] = work / "restauré" / key
        restored[key].mkdir(parents=True)
        redirect(key, restored[key])
    back = worker.run("FilesRestore", PC, selections)
    if back.code != 0 or back.record["Count"] != count:
        raise RuntimeError(f"real tree restore: {back.record}")
    for key, root in restored.items():
        copy = real_files(root)
        if copy != originals[key]:
            differ = sorted(set(copy.items()) ^ set(originals[key].items()))[:5]
            raise RuntimeError(f"restored {REAL_TREES[key]} differs: {differ}")
    shutil.rmtree(work / "restauré")
    shutil.rmtree(work / "e" / "Sauvegarde Tools Orvane", ignore_errors=True)
    trees = " and ".join(f"{root} ({len(originals[key])} files)" for key, root in REAL_TREES.items())
    return (f"real trees: {trees} backed up with verification in {elapsed:.1f} s, re-run unchanged, restored: "
            f"identical by SHA-256 and modification time")


def platform_tool(bench: Bench, work: Path) -> str:
    """robocopy when Wine's copies a file, else xcopy."""
    probe = work / "robocopy-probe"
    (probe / "a").mkdir(parents=True)
    (probe / "a" / "x.txt").write_text("x")
    subprocess.run(bench.command("robocopy.exe", Bench.windows_path(probe / "a"), Bench.windows_path(probe / "b"),
                                 "/E"), env=bench.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    works = (probe / "b" / "x.txt").exists()
    shutil.rmtree(probe)
    return "robocopy" if works else "xcopy"


# Exit codes that mean success: robocopy's 0 to 7; xcopy's 1 is "no file to copy" (a re-run).
TOOL_OK = {"robocopy": tuple(range(8)), "xcopy": (0, 1)}


def tool_command(bench: Bench, tool: str, source: Path, target: Path, rerun: bool) -> list[str]:
    s, t = Bench.windows_path(source), Bench.windows_path(target)
    if tool == "robocopy":
        return bench.command("robocopy.exe", s, t, "/E", "/NFL", "/NDL", "/NJH", "/NJS", "/NP")
    return bench.command("xcopy.exe", s, t, "/E", "/I", "/H", "/Y", "/Q", *(["/D"] if rerun else []))


def main() -> int:
    build = sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).resolve().parent.parent / "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 20_000
    bench = Bench(build)
    bench.start()
    times = {key: [] for key in ("worker", "worker-rerun", "worker-verified", "tool", "tool-rerun", "cp", "cp-rerun")}
    with tempfile.TemporaryDirectory(prefix="orvane-bench-files-", dir=bench.build) as tmp:
        work = Path(tmp)
        drive = work / "e"
        bench.map_drive("E", drive)
        try:
            with UserFolders(bench, work / "utilisateur") as folders:
                source = folders.paths["Documents"]
                total = make_tree(source, files)
                count = files + LARGE_FILES
                tool = platform_tool(bench, work)
                worker = FilesWorker(bench, bench.temp_dir() / "orvane-bench-files", name="banc")
                env = bench.env()
                warm(source)

                # Peak memory with an empty Documents folder, as the reference for the queue's cost.
                empty = work / "vide"
                empty.mkdir()
                folders.paths["Documents"] = empty
                bench.reg_add(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders",
                              "Personal", "REG_EXPAND_SZ", Bench.windows_path(empty))
                # A run this short can end between two readings: the highest of three, read
                # without pause (these runs are not timed).
                empty_peak = max(run_worker(bench, worker, poll=0)[1] for _ in range(3))
                bench.reg_add(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders",
                              "Personal", "REG_EXPAND_SZ", Bench.windows_path(source))
                shutil.rmtree(drive / "Sauvegarde Tools Orvane", ignore_errors=True)

                def worker_runs():
                    pc = drive / "Sauvegarde Tools Orvane"
                    shutil.rmtree(pc, ignore_errors=True)
                    elapsed, peak, record = run_worker(bench, worker)
                    assert record["Count"] == count, record
                    times["worker"].append(elapsed)
                    peaks.append(peak)
                    elapsed, peak, record = run_worker(bench, worker)
                    assert record["Count"] == 0 and record["Skipped"] == count, record
                    times["worker-rerun"].append(elapsed)
                    shutil.rmtree(pc, ignore_errors=True)
                    elapsed, _, record = run_worker(bench, worker, verify=True)
                    assert record["Count"] == count, record
                    times["worker-verified"].append(elapsed)
                    shutil.rmtree(pc, ignore_errors=True)

                def tool_runs():
                    target = work / "outil"
                    shutil.rmtree(target, ignore_errors=True)
                    times["tool"].append(timed(tool_command(bench, tool, source, target, False), env, TOOL_OK[tool]))
                    copied = sum(len(n) for _, _, n in os.walk(target))
                    assert copied == count, f"{tool} copied {copied} of {count} files"
                    times["tool-rerun"].append(
                        timed(tool_command(bench, tool, source, target, True), env, TOOL_OK[tool]))
                    shutil.rmtree(target)

                def cp_runs():
                    target = work / "cp"
                    shutil.rmtree(target, ignore_errors=True)
                    times["cp"].append(timed(["cp", "-a", str(source), str(target)]))
                    times["cp-rerun"].append(timed(["cp", "-a", "-u", f"{source}/.", str(target)]))
                    shutil.rmtree(target)

                peaks = []
                for round_ in range(rounds):
                    # The worker and the tool take turns at going first.
                    for runs in ((worker_runs, tool_runs) if round_ % 2 == 0 else (tool_runs, worker_runs)):
                        runs()
                    cp_runs()
                    print(f"round {round_ + 1}: " + ", ".join(f"{k} {v[-1]:.2f} s" for k, v in times.items()) +
                          f"; worker / {tool}: first {times['worker'][-1] / times['tool'][-1]:.2f}, "
                          f"rerun {times['worker-rerun'][-1] / times['tool-rerun'][-1]:.2f}, "
                          f"verified {times['worker-verified'][-1] / times['tool'][-1]:.2f}", flush=True)
                real = real_tree_check(bench, worker, work)
        finally:
            bench.unmap_backup_drives()
    bench.stop()

    m = {key: statistics.median(values) for key, values in times.items()}
    print(f"tree: {count} files, {total / 2**20:.0f} MiB ({files} small files, {LARGE_FILES} of "
          f"{LARGE_SIZE >> 20} MiB); medians of {rounds} rounds")
    print(f"platform tool under Wine: {tool}" + ("" if tool == "robocopy" else
                                                  " (Wine's robocopy is a stub that copies nothing)"))
    print(f"first backup:   worker {m['worker']:.2f} s, {tool} {m['tool']:.2f} s, cp -a {m['cp']:.2f} s")
    print(f"unchanged rerun: worker {m['worker-rerun']:.2f} s, {tool} {m['tool-rerun']:.2f} s, "
          f"cp -a -u {m['cp-rerun']:.2f} s")
    print(f"first backup with verification: worker {m['worker-verified']:.2f} s")

    def spread(worker: str, reference: str) -> str:
        ratios = [w / r for w, r in zip(times[worker], times[reference])]
        return f"{min(ratios):.2f} to {max(ratios):.2f}"

    print(f"spread of the rounds' ratios: first {spread('worker', 'tool')}, rerun {spread('worker-rerun', 'tool-rerun')}, "
          f"verified {spread('worker-verified', 'tool')}")
    print(f"ratio worker with verification / {tool} /E: {m['worker-verified'] / m['tool']:.2f}")
    print(f"ratio worker / {tool}: first {m['worker'] / m['tool']:.2f}, rerun {m['worker-rerun'] / m['tool-rerun']:.2f}")
    print(f"ratio worker / cp: first {m['worker'] / m['cp']:.2f}, rerun {m['worker-rerun'] / m['cp-rerun']:.2f}")
    per_file = (statistics.median(peaks) - empty_peak) * 1024 / count
    print(f"peak memory: {statistics.median(peaks)} KiB with the tree, {empty_peak} KiB with an empty folder "
          f"(the copy lanes' buffers included): {per_file:.0f} bytes per queued file")
    print(real)
    return 0


if __name__ == "__main__":
    sys.exit(main())
