#!/usr/bin/env python3
"""Opening a Wi-Fi archive (one PBKDF2-HMAC-SHA-256 derivation of 150,000 iterations, 64 bytes,
then the tag check and the decryption of a few kilobytes) against Python's hashlib.pbkdf2_hmac
with the same parameters, in the same run.

The archive holds the five test profiles. The toolbox's code runs in orvane_wifi_tool under Wine
(the system's CNG as Wine provides it), timed inside the process, so Wine's start is not
counted; Python's derivation alone is the reference.

    benchmarks/wifi_archive.py [BUILD_DIR] [ROUNDS]
Prints the medians and their ratio (target: no slower than 1.5x Python)."""

import hashlib
import io
import os
import statistics
import sys
import tempfile
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "testbench"))
from orvane_bench import Bench  # noqa: E402
from orvane_wifi import ITERATIONS, profile_files, seal  # noqa: E402

PASSWORD = "Mot de passe du banc d'essai"


def main() -> int:
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    bench = Bench(build)
    bench.start()
    try:
        with tempfile.TemporaryDirectory(prefix="orvane-wifi-bench-") as work:
            work = Path(work)
            stream = io.BytesIO()
            with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
                for name, data in profile_files().items():
                    archive.writestr(name, data)
            (work / "a.orvwifi").write_bytes(seal(stream.getvalue(), PASSWORD))
            (work / "password.txt").write_bytes(PASSWORD.encode("utf-8"))
            run = bench.run(bench.artifact("orvane_wifi_tool"), "time-open", Bench.windows_path(work / "a.orvwifi"),
                            Bench.windows_path(work / "password.txt"), str(rounds), timeout=600, check=True)
            ours = [float(line) / 1000 for line in run.stdout.decode().split()]

        salt = os.urandom(16)
        python = []
        for _ in range(rounds):
            start = time.perf_counter()
            hashlib.pbkdf2_hmac("sha256", PASSWORD.encode("utf-8"), salt, ITERATIONS, 64)
            python.append(time.perf_counter() - start)
    finally:
        bench.stop()

    ours_median, python_median = statistics.median(ours), statistics.median(python)
    print(f"open an archive (CNG under Wine): median {ours_median * 1000:.0f} ms over {rounds} rounds")
    print(f"hashlib.pbkdf2_hmac, same parameters: median {python_median * 1000:.0f} ms over {rounds} rounds")
    print(f"ratio: {ours_median / python_median:.2f}x Python (target: at most 1.5x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
