#!/usr/bin/env python3
"""Runs the launcher under Wine in the bench's prefix (see scripts/run.sh)."""

import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "testbench"))
from orvane_bench import Bench  # noqa: E402

TITLE = "Orvane - Boîte à outils V16"


def main() -> int:
    bench = Bench(sys.argv[1])
    launcher = bench.artifact("OrvaneLauncher")
    if os.environ.get("DISPLAY"):
        bench.start_prefix_only()
        env = bench.env(DISPLAY=os.environ["DISPLAY"])
        print(f"Orvane: starting {launcher} on {os.environ['DISPLAY']}")
        return bench.popen(launcher, env=env).wait()

    bench.start()
    try:
        process = bench.popen(launcher)
        window = bench.ui("wait", TITLE, "30000")[0]
        print(f"Orvane: window \"{window['title']}\" is on screen, client size {window['client']}")
        time.sleep(2)  # let the window and, on a first start, the notice finish painting
        shot = bench.screenshot("toolbox-window")
        print(f"Orvane: screenshot saved to {shot}")
        bench.ui("close", TITLE)
        code = process.wait(timeout=30)
        print(f"Orvane: the launcher ended with exit code {code}")
        return code
    finally:
        bench.stop()


if __name__ == "__main__":
    sys.exit(main())
