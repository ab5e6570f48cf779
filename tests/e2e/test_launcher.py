"""The launcher end to end under Wine: the real launcher with the real toolbox, and test
launchers that carry a stand-in toolbox whose behaviour a scenario picks."""

import hashlib
import json
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE, Bench, acknowledge_notice, stays, wait_until

BOX_TITLE = "Orvane \u2013 Boîte à outils V16"
STANDIN_TITLE = "Orvane stand-in"
LOG_FIRST_LINE = "Orvane V16 \u2013 journal de démarrage\n".encode()
INSTALLER = "Ninite Brave Chrome VLC Installer.exe"
# What the test launcher carries; the shipped launcher carries the installer only when the build had it.
CARRIED = ["OrvaneToolbox.exe", "LISEZ-MOI-ORVANE-V16.txt", INSTALLER, "Orvane.ico"]
SHARING_VIOLATION = 32
ACCESS_DENIED = 5
# The access list's well-known names and rights, as the system may write them in SDDL.
SDDL_SIDS = {"SY": "S-1-5-18", "BA": "S-1-5-32-544", "OW": "S-1-3-4"}
SDDL_RIGHTS = {"FA": 0x1F01FF, "RC": 0x20000}
USER_RIGHTS = 0x1300A9  # read, execute and delete
ACE = re.compile(r"\(([^;()]*);([^;()]*);([^;()]*);[^;()]*;[^;()]*;([^;()]*)\)")

bench = Bench()


def sha256(path: Path) -> str:
    return hashlib.sha256(path.read_bytes()).hexdigest()


class LauncherCase(unittest.TestCase):
    def setUp(self):
        self.temp = bench.temp_dir()
        self.logs = bench.local_appdata() / "Orvane" / "Logs"
        for folder in self.run_folders():
            shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(self.logs, ignore_errors=True)
        self.process = None

    def tearDown(self):
        bench.close_program(self.process, BOX_TITLE, STANDIN_TITLE, TOOLBOX_TITLE)

    def run_folders(self):
        return sorted(self.temp.glob("Orvane-V16-*"))

    def start(self, launcher="orvane_test_launcher", scenario="normal", env=None):
        env = env or bench.env(ORVANE_STANDIN=scenario)
        self.process = bench.popen(bench.artifact(launcher), env=env)
        return self.process

    def the_log(self, folder=None) -> Path:
        logs = sorted((folder or self.logs).glob("demarrage-V16-*.log"))
        self.assertEqual(len(logs), 1, f"one start-up log expected in {folder or self.logs}")
        self.assertRegex(logs[0].name, r"^demarrage-V16-\d{8}-\d{6}\.log$")
        return logs[0]

    def read_box(self, timeout_ms="30000"):
        box = bench.ui("msgbox", BOX_TITLE, timeout_ms)[0]
        self.assertEqual(box["title"], BOX_TITLE)
        return box

    def dismiss_box_and_expect_exit(self, code):
        bench.ui("click", BOX_TITLE, "OK")
        self.assertEqual(self.process.wait(timeout=20), code)

    def run_through_cmd(self, launcher, commands, cwd):
        """Starts the launcher from a batch file after `commands` (set VAR=...), in `cwd`."""
        batch = Path(cwd) / "start-launcher.cmd"
        lines = ["@echo off", *commands, f'cd /d "{Bench.windows_path(cwd)}"',
                 f'"{Bench.windows_path(bench.artifact(launcher))}"', "exit /b %errorlevel%"]
        batch.write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
        self.process = bench.popen("cmd.exe", "/c", Bench.windows_path(batch), env=bench.env(ORVANE_STANDIN="normal"))
        return self.process

    def expect_failure_box(self, prefix, with_tail=True):
        """Reads the error box; checks its text against the start-up log; the run folder
        is already gone while the box is shown. Returns the box text."""
        box = self.read_box()
        text = box["text"].replace("\r\n", "\n")
        log = self.the_log()
        self.assertTrue(text.startswith(prefix), text)
        journal = f"\n\nJournal : {bench.paths()['LOCALAPPDATA']}\\Orvane\\Logs\\{log.name}"
        self.assertIn(journal, text)
        if with_tail:
            tail = log.read_bytes().decode("utf-8", "replace").strip()
            self.assertTrue(text.endswith("\n\n" + tail), text)
        self.assertEqual(self.run_folders(), [], "the run folder is removed before the box shows")
        self.assertTrue(log.read_bytes().startswith(LOG_FIRST_LINE))
        self.dismiss_box_and_expect_exit(1)
        return text


class NormalRun(LauncherCase):
    def test_start_then_close(self):
        self.start()
        bench.ui("wait", STANDIN_TITLE, "20000")
        folders = self.run_folders()
        self.assertEqual(len(folders), 1)
        run = folders[0]
        self.assertRegex(run.name, r"^Orvane-V16-\d+$")
        ready = run / "gui-visible.txt"
        wait_until(ready.exists, 10, "the stand-in's ready file")
        self.assertEqual(ready.read_bytes(), b"GUI_VISIBLE")
        # The carried files, byte for byte.
        self.assertEqual(sorted(p.name for p in run.iterdir()), sorted(CARRIED + ["gui-visible.txt"]))
        self.assertEqual(sha256(run / "OrvaneToolbox.exe"), sha256(bench.artifact("orvane_standin_toolbox")))
        assets = Path(__file__).resolve().parents[2] / "assets"
        for name in ("LISEZ-MOI-ORVANE-V16.txt", "Orvane.ico"):
            self.assertEqual(sha256(run / name), sha256(assets / name), name)
        self.assertEqual(sha256(run / INSTALLER), sha256(Path(__file__).resolve().parents[1] / "launcher" / "not-a-program.exe"))

        bench.ui("close", STANDIN_TITLE)
        self.assertEqual(self.process.wait(timeout=20), 0)
        self.assertEqual(self.run_folders(), [], "the run folder is removed")
        bench.ui("gone", BOX_TITLE, "500")  # no error box

        log = self.the_log().read_bytes()
        self.assertTrue(log.startswith(LOG_FIRST_LINE), log[:80])
        text = log.decode("utf-8")
        # Started directly with the ready file's path alone, in the run folder; both output streams logged.
        windows_run = f"{bench.paths()['TEMP']}\\{run.name}"
        argv_line = next(line for line in text.splitlines() if line.startswith("standin: argv="))
        self.assertEqual(json.loads(argv_line.split("=", 1)[1]),
                         ["-ReadyPath", f"{windows_run}\\gui-visible.txt"])
        self.assertIn(f"standin: cwd={windows_run}", text)
        self.assertIn("standin: stderr ok", text)

    def test_real_toolbox(self):
        self.start("OrvaneLauncher")
        window = bench.ui("wait", TOOLBOX_TITLE, "30000")[0]
        self.assertEqual(window["client"], [803, 551])
        bench.screenshot("launcher-real-toolbox")
        bench.ui("close", TOOLBOX_TITLE)
        self.assertEqual(self.process.wait(timeout=20), 0)
        self.assertEqual(self.run_folders(), [])
        self.assertTrue(self.the_log().read_bytes().startswith(LOG_FIRST_LINE))


def access_list(sddl: str) -> tuple[bool, set]:
    """(protected, {(type, flags, rights, SID)}) of an SDDL access list."""
    dacl = sddl[sddl.index("D:") + 2:]
    entries = set()
    for kind, flags, rights, sid in ACE.findall(dacl):
        mask = SDDL_RIGHTS[rights] if rights in SDDL_RIGHTS else int(rights, 16)
        entries.add((kind, flags, mask, SDDL_SIDS.get(sid, sid)))
    return dacl.startswith("P"), entries


class RunFolderHeld(LauncherCase):
    """While the toolbox runs, another program of the same user can change nothing in the run
    folder: every carried file and the folder are held without write or delete sharing, and the
    folder has an access list of its own."""

    def probe(self, run: Path) -> dict:
        windows_run = f"{bench.paths()['TEMP']}\\{run.name}"
        output = bench.run_capture(bench.artifact("orvane_run_folder_probe"), windows_run, *CARRIED)
        return json.loads(output)

    def start_and_wait_for_the_window(self) -> Path:
        self.start()
        bench.ui("wait", STANDIN_TITLE, "20000")
        run = self.run_folders()[0]
        wait_until((run / "gui-visible.txt").exists, 10, "the stand-in's ready file")
        return run

    def close_and_expect_the_folder_gone(self):
        bench.ui("close", STANDIN_TITLE)
        self.assertEqual(self.process.wait(timeout=20), 0)
        self.assertEqual(self.run_folders(), [], "the run folder is removed")
        bench.ui("gone", BOX_TITLE, "500")

    def test_nothing_in_the_run_folder_changes_under_the_toolbox(self):
        run = self.start_and_wait_for_the_window()
        report = self.probe(run)
        for name in CARRIED:
            outcome = report["files"][name]
            for operation, refused in (("rename", {SHARING_VIOLATION}), ("write", {SHARING_VIOLATION}),
                                       ("delete", {SHARING_VIOLATION}),
                                       # moving another file over it: Wine answers access denied
                                       ("replace", {SHARING_VIOLATION, ACCESS_DENIED})):
                with self.subTest(name=name, operation=operation):
                    self.assertIn(outcome[operation], refused)
            with self.subTest(name=name, operation="read"):
                self.assertEqual(outcome["read"], 0, "reading stays possible")
        self.assertEqual(report["folder"]["rename"], SHARING_VIOLATION)
        self.assertEqual(sha256(run / "OrvaneToolbox.exe"), sha256(bench.artifact("orvane_standin_toolbox")))
        self.close_and_expect_the_folder_gone()

    def test_access_lists_read_back(self):
        run = self.start_and_wait_for_the_window()
        user = self.probe(run)["user"]

        def expected(flags):
            return {("A", flags, 0x1F01FF, "S-1-5-18"), ("A", flags, 0x1F01FF, "S-1-5-32-544"),
                    ("A", flags, USER_RIGHTS, user), ("A", flags, 0x20000, "S-1-3-4")}

        # Once the window has reported, the user may no longer add a file to the folder.
        def final_report():
            report = self.probe(run)
            folder = access_list(report["folder"]["dacl"])
            return report if not any(entry[3] == "S-1-3-4" for entry in folder[1]) or len(folder[1]) == 4 else None

        report = wait_until(final_report, 10, "the run folder's final access list")
        folder = report["folder"]["dacl"]
        self.close_and_expect_the_folder_gone()
        if not any(entry[3] == "S-1-3-4" for entry in access_list(folder)[1]):
            # Wine keeps no access list: it reads back one made from the Unix permissions.
            self.skipTest(f"this system reads back no stored access list ({folder})")
        self.assertEqual(access_list(folder), (True, expected("OICI")), folder)
        for name in CARRIED:
            with self.subTest(name=name):
                dacl = report["files"][name]["dacl"]
                self.assertEqual(access_list(dacl), (True, expected("")), dacl)


class Failures(LauncherCase):
    def test_exit_zero_before_the_window(self):
        self.start(scenario="exit-before-ready:0")
        self.expect_failure_box("L'interface s'est arrêtée avant son affichage (exit status 0).")

    def test_never_ready_times_out_and_ends_the_toolbox(self):
        self.start(scenario="never-ready")
        bench.ui("wait", STANDIN_TITLE, "20000")
        box = self.read_box("40000")
        bench.ui("gone", STANDIN_TITLE, "5000")  # the stand-in was terminated
        self.assertTrue(box["text"].startswith("L'interface n'est pas apparue dans les 18 secondes.\n\nJournal : "))
        self.expect_failure_box("L'interface n'est pas apparue dans les 18 secondes.")

    def test_exit_errors_after_the_window(self):
        for scenario, exit_error in (("exit-after-ready:3:1500", "exit status 3"),
                                     ("exit-after-ready:0xC0000005:1500", "exit status 0xc0000005")):
            with self.subTest(scenario=scenario):
                self.setUp()
                self.start(scenario=scenario)
                self.expect_failure_box(f"Une erreur est survenue dans l'interface : {exit_error}\n\nJournal : ")


class Environment(LauncherCase):
    def test_empty_localappdata_puts_the_log_under_the_working_directory(self):
        with tempfile.TemporaryDirectory() as work:
            self.run_through_cmd("orvane_test_launcher", ["set LOCALAPPDATA="], work)
            bench.ui("wait", STANDIN_TITLE, "20000")
            bench.ui("close", STANDIN_TITLE)
            self.assertEqual(self.process.wait(timeout=20), 0)
            log = self.the_log(Path(work) / "Orvane" / "Logs")
            self.assertTrue(log.read_bytes().startswith(LOG_FIRST_LINE))
            self.assertFalse(self.logs.exists())

    def test_log_folder_that_cannot_be_created(self):
        with tempfile.TemporaryDirectory() as work:
            blocker = Path(work) / "not-a-folder"
            blocker.write_text("a file where the log folder should be")
            self.run_through_cmd("orvane_test_launcher", [f'set "LOCALAPPDATA={Bench.windows_path(blocker)}"'], work)
            box = self.read_box()
            self.assertTrue(box["text"].startswith("Dossier de diagnostic : créer "), box["text"])
            self.assertEqual(self.run_folders(), [])
            self.dismiss_box_and_expect_exit(1)

    def test_carried_file_that_cannot_be_written(self):
        with tempfile.TemporaryDirectory() as work:
            small = Path(work) / "small"
            small.mkdir()
            mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", str(small)],
                                     capture_output=True)
            if mounted.returncode != 0:
                self.skipTest("cannot mount a small file system here: " + mounted.stderr.decode().strip())
            try:
                temp = Bench.windows_path(small)
                self.run_through_cmd("orvane_test_launcher", [f'set "TEMP={temp}"', f'set "TMP={temp}"'], work)
                box = self.read_box()
                self.assertTrue(box["text"].startswith("Extraction OrvaneToolbox.exe : écrire "), box["text"])
                self.assertEqual(list(small.iterdir()), [], "the partial run folder is removed")
                self.assertFalse(self.logs.exists(), "the log is opened after the files are unpacked")
                self.dismiss_box_and_expect_exit(1)
            finally:
                subprocess.run(["umount", str(small)], check=False)

    def test_toolbox_that_cannot_start(self):
        self.start("orvane_unstartable_launcher")
        box = self.read_box()
        text = box["text"].replace("\r\n", "\n")
        log = self.the_log()
        self.assertTrue(text.startswith("Impossible de démarrer Windows PowerShell : démarrer "), text)
        self.assertTrue(text.endswith(f"\nJournal : {bench.paths()['LOCALAPPDATA']}\\Orvane\\Logs\\{log.name}"), text)
        self.assertEqual(log.read_bytes(), LOG_FIRST_LINE, "the log holds only its first line")
        self.assertEqual(self.run_folders(), [])
        self.dismiss_box_and_expect_exit(1)


class LinkedTemporaryFolder(LauncherCase):
    """A program of the user sets TEMP through a folder link, lets the toolbox start, then points
    the link at a tree of its own holding a program under the toolbox's name in a run folder of
    the same name. What the window starts (the header probes, card 04's elevated worker) is the
    file held since the start, found by its final path; the planted program never runs."""

    def setUp(self):
        super().setUp()
        self.base = bench.unix_path(bench.paths()["USERPROFILE"]) / "orvane-lien"
        shutil.rmtree(self.base, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.base, True)
        self.real, self.planted = self.base / "vrai", self.base / "piege"
        for tree in (self.real, self.planted):
            (tree / "t").mkdir(parents=True)
        self.link = self.base / "j"
        self.link.symlink_to(self.real, target_is_directory=True)
        acknowledge_notice(bench)
        (bench.fake_dir / "orvanetoolbox.calls.jsonl").unlink(missing_ok=True)

    def planted_starts(self):
        return bench.fake_calls("OrvaneToolbox.exe")

    def repoint_then_expect_the_held_toolbox(self, run_name: str) -> None:
        """Puts the fake tool as OrvaneToolbox.exe into the planted tree's run folder `run_name`,
        points the link there, then lets the probes and card 04's elevated worker start."""
        fake_run = self.planted / "t" / run_name
        fake_run.mkdir(parents=True)
        shutil.copyfile(bench.artifact("orvane_faketool"), fake_run / "OrvaneToolbox.exe")
        self.link.unlink()
        self.link.symlink_to(self.planted, target_is_directory=True)

        # The system status probe starts about 3.5 s after the window: after the switch.
        stays(lambda: not self.planted_starts(), 5, "no planted probe")
        bench.ui("click", TOOLBOX_TITLE, "04   NETTOYER WINDOWS")
        box = bench.ui("msgbox", "Nettoyage prudent de Windows", "10000")[0]
        bench.ui("click", "Nettoyage prudent de Windows", box["buttons"][0])
        done = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
        self.assertTrue(done["text"].startswith("Opération terminée !\r\n\r\n"), done["text"])
        bench.ui("click", "Orvane - Terminé", "OK")
        self.assertEqual(self.planted_starts(), [], "the planted program never ran")
        bench.ui("close", TOOLBOX_TITLE)
        self.assertEqual(self.process.wait(timeout=30), 0)
        self.assertTrue((fake_run / "OrvaneToolbox.exe").exists(), "the planted tree is left alone")

    def test_through_the_launcher_with_temp_through_the_link(self):
        temp = bench.paths()["USERPROFILE"] + "\\orvane-lien\\j\\t"
        with tempfile.TemporaryDirectory() as work:
            self.run_through_cmd("OrvaneLauncher", [f'set "TEMP={temp}"', f'set "TMP={temp}"'], work)
            bench.ui("wait", TOOLBOX_TITLE, "30000")
            runs = list((self.real / "t").glob("Orvane-V16-*"))
            self.assertEqual(len(runs), 1, "the run folder, made through the link")
            self.repoint_then_expect_the_held_toolbox(runs[0].name)
            self.assertEqual(list((self.real / "t").glob("Orvane-V16-*")), [], "the held run folder is removed")

    def test_the_toolbox_itself_started_through_the_link(self):
        """The window holds the file it was started from, whatever path named it."""
        run = self.real / "t" / "run"
        run.mkdir()
        shutil.copyfile(bench.artifact("OrvaneToolbox"), run / "OrvaneToolbox.exe")
        program = bench.paths()["USERPROFILE"] + "\\orvane-lien\\j\\t\\run\\OrvaneToolbox.exe"
        self.process = bench.popen(program, env=bench.env())
        bench.ui("wait", TOOLBOX_TITLE, "30000")
        self.repoint_then_expect_the_held_toolbox("run")

if __name__ == "__main__":
    unittest.main()
