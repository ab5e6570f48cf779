"""The tool runner in a real worker of the toolbox under Wine, with a fake PrintBrm.exe: a worker
killed from outside leaves no tool running (the tool is in a Job object that ends with the
worker), and the tool that runs is the system's, whatever is planted beside the toolbox or in
its current folder and whatever WINDIR, SystemRoot and SystemDrive say."""

import json
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from orvane_bench import BackupDrives, Bench

bench = Bench()

TOOL, TOOLS = "PrintBrm.exe", "spool\\tools"
DAY_MS = 24 * 3600 * 1000


def win(path: Path) -> str:
    return Bench.windows_path(path)


def wait_until(condition, what: str, bound: float = 60):
    """Polls `condition` until it gives a true value, which it returns; fails after `bound` seconds."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: still not so after {bound} s")
        time.sleep(0.2)


def windows_processes() -> set[int]:
    """The ids of the prefix's running processes, as Windows reports them (WMI's Win32_Process)."""
    out = bench.run("wmic.exe", "process", "get", "ProcessId", check=True).stdout
    text = out.decode("utf-16-le" if b"\x00" in out[:8] else "utf-8", "replace").lstrip("\ufeff")
    return {int(word) for word in text.split() if word.isdigit()}


def end_process(pid: int) -> None:
    bench.run("taskkill.exe", "/F", "/PID", str(pid))


class ToolRunner(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The printer worker takes a PC folder of a backup root only.
        cls.drives = BackupDrives(bench, "E", prefix="orvane-tools-drives-")

    @classmethod
    def tearDownClass(cls):
        cls.drives.close()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="orvane-tools-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.drives.clear()
        (self.drives / "e" / "Sauvegarde Tools Orvane").mkdir()
        self.pc = self.drives / "e" / "Sauvegarde Tools Orvane" / "PC"
        self.pc_win = "E:\\Sauvegarde Tools Orvane\\PC"
        self.log = self.work / "Orvane_PrintBackup.log"
        self.result = self.work / "Orvane_Result.json"
        self.toolbox = bench.artifact("OrvaneToolbox")
        self.addCleanup(bench.remove_fake, TOOL, TOOLS)
        windows = bench.paths()["WINDIR"]
        self.system_folder = windows + "\\system32"
        self.system_tool = self.system_folder + "\\spool\\tools\\" + TOOL

    def arguments(self) -> list[str]:
        return ["-Action", "PrintBackup", "-Target", self.pc_win, "-LogPath", win(self.log), "-ResultPath",
                win(self.result)]

    def remove_staging(self, call: dict) -> None:
        """The staging folder that a worker ended early leaves in its temporary folder."""
        staged = call["args"][2]
        shutil.rmtree(bench.unix_path(staged.rsplit("\\", 1)[0]), True)

    def test_a_worker_killed_from_outside_leaves_no_tool_running(self):
        def taskkill(worker, call):
            result = bench.run("taskkill.exe", "/F", "/PID", str(call["parent"]))
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        def sigkill(worker, call):
            worker.send_signal(signal.SIGKILL)

        for name, kill in (("TerminateProcess through taskkill /F", taskkill), ("SIGKILL", sigkill)):
            with self.subTest(kill=name):
                bench.install_fake(TOOL, {"delay_ms": DAY_MS}, folder=TOOLS)
                worker = bench.popen(self.toolbox, *self.arguments(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(lambda w=worker: w.poll() is None and w.kill())
                call = wait_until(lambda: (bench.fake_calls(TOOL) or [None])[0], "PrintBrm.exe started")
                self.addCleanup(self.remove_staging, call)
                self.addCleanup(end_process, call["pid"])  # only if the test fails
                running = windows_processes()
                self.assertIn(call["pid"], running, "the tool runs")
                self.assertIn(call["parent"], running, "started by the worker")

                kill(worker, call)
                worker.wait(timeout=60)
                wait_until(lambda: call["pid"] not in windows_processes(), "the tool ended with its worker")
                self.assertFalse(self.result.exists(), "the worker was ended before it could write its result")

    def test_the_system_tool_runs_whatever_is_planted_or_set(self):
        bench.install_fake(TOOL, {"stdout": "Opération réussie.",
                                  "files": [{"path": "{arg3}", "text": "export"}]}, folder=TOOLS)
        fake = bench.artifact("orvane_faketool")
        # The toolbox in a folder of its own with a PrintBrm.exe beside it, run from another
        # folder holding one too, with a Windows folder of the user's own holding a third.
        app, current, planted = self.work / "app", self.work / "current", self.work / "Windows"
        for folder in (app, current, planted / "System32" / "spool" / "tools"):
            folder.mkdir(parents=True)
            shutil.copyfile(fake, folder / TOOL)
        shutil.copyfile(self.toolbox, app / self.toolbox.name)
        spaced = self.work / "temp dir"  # sends the staging to the system drive
        spaced.mkdir()
        fallback = bench.unix_path("C:\\OrvanePrintTemp")
        if not fallback.exists():
            self.addCleanup(shutil.rmtree, fallback, True)
        # Wine takes these variables from the prefix, not from Linux: a batch file sets them, as
        # a user's own environment key would for an elevated worker.
        variables = {"WINDIR": win(planted), "SystemRoot": win(planted), "SystemDrive": "Q:",
                     "TEMP": win(spaced), "TMP": win(spaced)}
        batch = self.work / "run.cmd"
        quoted = " ".join(f'"{a}"' for a in self.arguments())
        batch.write_text("@echo off\r\n" + "".join(f'set "{k}={v}"\r\n' for k, v in variables.items())
                         + f'cd /d "{win(current)}"\r\n"{win(app / self.toolbox.name)}" {quoted}\r\n'
                         + "exit /b %ERRORLEVEL%\r\n", encoding="utf-8")
        process = bench.run("cmd.exe", "/c", win(batch), timeout=120)
        self.assertEqual(process.returncode, 0, process.stderr.decode("utf-8", "replace"))
        record = json.loads(self.result.read_bytes().decode("utf-8-sig"))
        self.assertEqual((record["Success"], record["Message"]),
                         (True, "Opération imprimantes terminée. Vérifie les pilotes et les fonctions scanner."))

        calls = bench.fake_calls(TOOL)
        self.assertEqual([call["path"].lower() for call in calls], [self.system_tool.lower()],
                         "only the system's PrintBrm.exe ran")
        self.assertEqual(calls[0]["cwd"].lower(), self.system_folder.lower(), "run in the system folder")
        staged = calls[0]["args"][2]
        # The staging folder is made in the system's own temporary folder, whatever TEMP says
        # (here a folder with blanks, which PrintBrm.exe could not take).
        self.assertTrue(staged.lower().startswith("c:\\windows\\temp\\orvaneprint_"), staged)
        self.assertEqual((self.pc / "Imprimantes" / "Configuration-Imprimantes.printerExport").read_bytes(),
                         b"export")


if __name__ == "__main__":
    unittest.main()
