"""The bench's own helpers, used by later end-to-end tests: fake Windows tools installed into
the prefix's system folder, and backup drives mapped to folders with a chosen serial."""

import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from orvane_bench import Bench, BenchError

bench = Bench()


class FakeTools(unittest.TestCase):
    def test_scenario_output_files_and_recorded_arguments(self):
        with tempfile.TemporaryDirectory() as work:
            target = Path(work) / "Drivers"
            bench.install_fake("pnputil.exe", {
                "stdout": "Exporting driver package... {arg2}",
                "rules": [
                    {"match": "/export-driver", "exit": 0,
                     "files": [{"path": "{arg3}\\oem1.inf_amd64\\oem1.inf", "text": "[Version]"}]},
                    {"match": "/add-driver", "exit": 3010},
                ],
            })
            result = bench.run("pnputil.exe", "/export-driver", "*", Bench.windows_path(target))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.decode(), "Exporting driver package... *")
            self.assertEqual((target / "oem1.inf_amd64" / "oem1.inf").read_text(), "[Version]")
            result = bench.run("pnputil.exe", "/add-driver", "x.inf", "/install")
            self.assertEqual(result.returncode, 3010 & 0xFF, "Linux sees the low byte of the exit code")
            calls = bench.fake_calls("pnputil.exe")
            self.assertEqual([c["args"] for c in calls],
                             [["/export-driver", "*", Bench.windows_path(target)], ["/add-driver", "x.inf", "/install"]])
            self.assertTrue(calls[0]["elevated"])

    def test_a_fake_replaces_a_program_wine_ships_only_when_overridden(self):
        bench.install_fake("dism.exe", {"stdout": "fake dism", "exit": 0})
        self.addCleanup(bench.remove_fake, "dism.exe")
        overridden = bench.run("dism.exe", "/Online", env=bench.env(overrides=bench.fake_overrides("dism.exe")))
        self.assertEqual(overridden.stdout.decode(), "fake dism")
        self.assertEqual(len(bench.fake_calls("dism.exe")), 1)


class WineRestart(unittest.TestCase):
    def test_the_sweep_ends_the_prefix_programs_and_their_hold_on_the_callers_output(self):
        # A program the ended server no longer knows cannot be made on purpose; one it knows is
        # found the same way, by its loader and its prefix.
        bench.install_fake("pnputil.exe", {"delay_ms": 120000})
        self.addCleanup(bench.remove_fake, "pnputil.exe")
        sleeper = bench.popen("pnputil.exe", stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        self.addCleanup(sleeper.stdout.close)
        self.addCleanup(sleeper.wait)
        self.addCleanup(sleeper.kill)  # first, when a check below fails
        deadline = time.monotonic() + 30
        while not bench.fake_calls("pnputil.exe"):
            self.assertLess(time.monotonic(), deadline, "the tool did not start")
            time.sleep(0.05)
        self.assertIsNone(sleeper.poll(), "the tool sleeps")
        bench._end_stragglers()
        self.assertEqual(sleeper.wait(timeout=10), -9)
        self.assertEqual(sleeper.stdout.read(), b"", "the output's pipe ends with the program")
        self.assertIn("ok", bench.run_capture("cmd.exe", "/c", "echo ok"), "the server was left running")


class BackupDrives(unittest.TestCase):
    def tearDown(self):
        bench.unmap_backup_drives()

    def test_drive_letters_map_to_folders_with_their_serial(self):
        with tempfile.TemporaryDirectory() as work:
            bench.map_drive("E", Path(work) / "e", serial="1a2b3c4d", restart=False)
            bench.map_drive("F:", Path(work) / "f", serial="0badf00d")
            (Path(work) / "e" / "marker.txt").write_text("on E")
            self.assertIn("on E", bench.run_capture("cmd.exe", "/c", "type E:\\marker.txt"))
            volumes = bench.ui("volume", "E:", "F:")
            self.assertEqual([(v["drive"], v["serial"], v["type"]) for v in volumes],
                             [("E:", "1a2b3c4d", "fixed"), ("F:", "0badf00d", "fixed")])
            bench.unmap_drive("F")
            with self.assertRaises(BenchError):
                bench.ui("volume", "F:")
            with self.assertRaises(BenchError):
                bench.map_drive("C", Path(work) / "c")


if __name__ == "__main__":
    unittest.main()
