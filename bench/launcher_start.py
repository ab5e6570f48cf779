#!/usr/bin/env python3
"""Start-up time of the launcher: from starting Orvane-Toolbox-V16.exe until the toolbox
has written its ready file, against a minimal Win32 program that shows a window and writes
a file, both started the same way under Wine in the same run.

    bench/launcher_start.py [BUILD_DIR] [ROUNDS]
Prints the medians and their ratio (launcher / minimal program)."""

import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "bench"))
from orvane_bench import Bench  # noqa: E402

TITLE = "Orvane - Boîte à outils V16"


def wait_for(predicate, timeout=60.0):
    start = time.perf_counter()
    while time.perf_counter() - start < timeout:
        found = predicate()
        if found:
            return found
        time.sleep(0.002)
    raise TimeoutError("nothing appeared")


def time_minimal(bench: Bench, folder: Path) -> float:
    ready = folder / "ready.txt"
    ready.unlink(missing_ok=True)
    start = time.perf_counter()
    process = bench.popen(bench.artifact("orvane_minimal_window"), Bench.windows_path(ready))
    wait_for(ready.exists)
    elapsed = time.perf_counter() - start
    process.wait(timeout=30)
    return elapsed


def time_launcher(bench: Bench) -> float:
    temp = bench.temp_dir()
    start = time.perf_counter()
    process = bench.popen(bench.artifact("OrvaneLauncher"))
    wait_for(lambda: any(temp.glob("Orvane-V16-*/gui-visible.txt")))
    elapsed = time.perf_counter() - start
    bench.ui("close", TITLE)
    process.wait(timeout=30)
    return elapsed


def main() -> int:
    build = sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).resolve().parent.parent / "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    bench = Bench(build)
    bench.start()
    try:
        with tempfile.TemporaryDirectory() as folder:
            time_minimal(bench, Path(folder))  # warm-up of both
            time_launcher(bench)
            minimal, launcher = [], []
            for _ in range(rounds):
                minimal.append(time_minimal(bench, Path(folder)))
                launcher.append(time_launcher(bench))
    finally:
        bench.stop()
    m, l = statistics.median(minimal), statistics.median(launcher)
    print(f"minimal window program: median {m * 1000:.0f} ms over {rounds} starts")
    print(f"launcher to ready file: median {l * 1000:.0f} ms over {rounds} starts")
    print(f"ratio launcher / minimal: {l / m:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
