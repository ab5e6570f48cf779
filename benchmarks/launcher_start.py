#!/usr/bin/env python3
"""Start-up time and idle memory of the toolbox.

1. From starting Orvane-Toolbox-V16.exe until the toolbox has written its ready file, against two
   references started the same way under Wine in the same run, the three taking turns: a minimal
   Win32 program that shows a window and writes a file (one process), and a minimal program that
   starts that one and waits for it (two processes, as the launcher starts the toolbox).
2. The toolbox's resident memory once idle (3 s after its window showed), against the minimal
   program's, both read from /proc (the Wine process that runs each program).

    benchmarks/launcher_start.py [BUILD_DIR] [ROUNDS]
Prints the medians and their ratios (launcher / two-process reference, launcher / minimal
program, toolbox's memory / minimal program's)."""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "testbench"))
from orvane_bench import Bench  # noqa: E402

TITLE = "Orvane - Boîte à outils V16"
IDLE_SECONDS = 3


def wait_for(predicate, timeout=60.0):
    start = time.perf_counter()
    while time.perf_counter() - start < timeout:
        found = predicate()
        if found:
            return found
        time.sleep(0.002)
    raise TimeoutError("nothing appeared")


def resident_kib(pattern: str) -> int:
    pids = subprocess.run(["pgrep", "-f", pattern], capture_output=True, text=True).stdout.split()
    for pid in pids:
        try:
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        except OSError:
            continue
    raise RuntimeError(f"no process matches {pattern}")


def time_minimal(bench: Bench, folder: Path, measure_memory=False, program="orvane_minimal_window"):
    ready = folder / "ready.txt"
    ready.unlink(missing_ok=True)
    start = time.perf_counter()
    lifetime = str((IDLE_SECONDS + 2) * 1000) if measure_memory else "300"
    process = bench.popen(bench.artifact(program), Bench.windows_path(ready), lifetime)
    wait_for(ready.exists)
    elapsed = time.perf_counter() - start
    memory = None
    if measure_memory:
        time.sleep(IDLE_SECONDS)
        memory = resident_kib("orvane_minimal_window.exe")
    process.wait(timeout=30)
    return elapsed, memory


def time_launcher(bench: Bench, measure_memory=False):
    temp = bench.temp_dir()
    start = time.perf_counter()
    process = bench.popen(bench.artifact("OrvaneLauncher"))
    wait_for(lambda: any(temp.glob("Orvane-V16-*/gui-visible.txt")))
    elapsed = time.perf_counter() - start
    memory = None
    if measure_memory:
        time.sleep(IDLE_SECONDS)
        memory = resident_kib("OrvaneToolbox.exe")
    bench.ui("wait", TITLE, "10000")
    bench.ui("close", TITLE)
    process.wait(timeout=30)
    return elapsed, memory


def main() -> int:
    build = sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).resolve().parent.parent / "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    bench = Bench(build)
    bench.start()
    consent = bench.local_appdata() / "Orvane" / "avertissement-lu-v12.json"
    consent.parent.mkdir(parents=True, exist_ok=True)
    consent.write_bytes(b'\xef\xbb\xbf{"Acknowledged": true}\r\n')
    try:
        with tempfile.TemporaryDirectory() as folder:
            time_minimal(bench, Path(folder))  # warm-up of all three
            time_minimal(bench, Path(folder), program="orvane_minimal_launcher")
            time_launcher(bench)
            minimal, two, launcher = [], [], []
            for round_ in range(rounds):
                # Each goes first in turn, so no one gains from a warmer machine.
                steps = [lambda: minimal.append(time_minimal(bench, Path(folder))[0]),
                         lambda: two.append(time_minimal(bench, Path(folder), program="orvane_minimal_launcher")[0]),
                         lambda: launcher.append(time_launcher(bench)[0])]
                for step in steps[round_ % 3:] + steps[:round_ % 3]:
                    step()
            minimal_memory = time_minimal(bench, Path(folder), measure_memory=True)[1]
            toolbox_memory = time_launcher(bench, measure_memory=True)[1]
    finally:
        bench.stop()
    m, t, l = statistics.median(minimal), statistics.median(two), statistics.median(launcher)
    print(f"minimal window program: median {m * 1000:.0f} ms over {rounds} starts")
    print(f"two-process reference: median {t * 1000:.0f} ms over {rounds} starts")
    print(f"launcher to ready file: median {l * 1000:.0f} ms over {rounds} starts")
    ratios = sorted(x / y for x, y in zip(launcher, two))
    print(f"ratio launcher / two-process reference: {l / t:.2f} (rounds {ratios[0]:.2f} to {ratios[-1]:.2f})")
    print(f"ratio launcher / minimal: {l / m:.2f}")
    print(f"resident memory once idle: toolbox {toolbox_memory} KiB, minimal program {minimal_memory} KiB, "
          f"ratio {toolbox_memory / minimal_memory:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
