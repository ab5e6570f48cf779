"""The printer step through its worker modes PrintBackup and PrintRestore, run for real under
Wine against a fake PrintBrm.exe installed in System32\\spool\\tools of the prefix's Windows
folder, on PC folders under the root folder of E: (and of the legacy root on D:), both mapped to
folders of the test. Wine runs every program as administrator, so the refusals without
administrator rights are unit tests (tests/maintenance). A planted tool and a changed
environment are in test_tool_runner.py."""

import json
import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from orvane_bench import BackupDrives, Bench

bench = Bench()

TOOL, TOOLS = "PrintBrm.exe", "spool\\tools"
ARCHIVE = "Configuration-Imprimantes.printerExport"
DONE = "Opération imprimantes terminée. Vérifie les pilotes et les fonctions scanner."
NOTICE = "Export PrintBRM copié et contrôlé SHA256. Import pas encore testé."
ROOT = "Sauvegarde Tools Orvane"
REFUSED = "Le dossier PC doit se trouver dans un répertoire Orvane autorisé."
STAGED = r"(?P<staging>{base}\\OrvanePrint_[0-9a-f]{{32}})\\Export\.printerExport"


def win(path: Path) -> str:
    return Bench.windows_path(path)


def export(text: str, stdout: str = "  Opération réussie.\r\n") -> dict:
    """A run of the fake that exports `text` into the file its -f argument names."""
    return {"stdout": stdout, "files": [{"path": "{arg3}", "text": text}]}


class Printers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drives = BackupDrives(bench, "D", "E", prefix="orvane-print-drives-")

    @classmethod
    def tearDownClass(cls):
        cls.drives.close()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="orvane-print-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.drives.clear()
        (self.drives / "e" / ROOT).mkdir()
        self.pc = self.drives / "e" / ROOT / "PC l'atelier"
        self.pc_win = f"E:\\{ROOT}\\PC l'atelier"
        self.folder = self.pc / "Imprimantes"
        self.archive = self.folder / ARCHIVE
        self.archive_win = f"{self.pc_win}\\Imprimantes\\{ARCHIVE}"
        self.log = self.work / "Orvane_PrintBackup_20261027_143015_3f9c0a1.log"
        self.result = self.work / "Orvane_Result.json"
        self.toolbox = bench.artifact("OrvaneToolbox")
        self.addCleanup(bench.remove_fake, TOOL, TOOLS)

    # ---- helpers -------------------------------------------------------------------------

    def arguments(self, action: str, target: str | None = None) -> list[str]:
        return ["-Action", action, "-Target", target or self.pc_win, "-LogPath", win(self.log), "-ResultPath",
                win(self.result)]

    def run_mode(self, action: str, target: str | None = None) -> tuple[int, dict]:
        return self.outcome(bench.run(self.toolbox, *self.arguments(action, target), timeout=120))

    def outcome(self, process) -> tuple[int, dict]:
        self.assertEqual(process.stderr.decode("utf-8", "replace"), "")
        record = json.loads(self.result.read_bytes().decode("utf-8-sig"))
        self.result.unlink()
        return process.returncode, record

    def expect_record(self, record: dict, action: str, message: str, success: bool) -> None:
        self.assertEqual(record, {"Action": action, "Target": self.pc_win, "Log": win(self.log),
                                  "Success": success, "Message": message})

    def log_text(self) -> str:
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"), "UTF-8 with a byte-order mark")
        self.assertEqual(data.count(b"\xef\xbb\xbf"), 1)
        return data[3:].decode("utf-8")

    def staged_call(self, flag: str, base: str | None = None, count: int = 1) -> str:
        """Checks the fake's calls (`count` so far) and returns the last one's staging folder."""
        calls = bench.fake_calls(TOOL)
        self.assertEqual(len(calls), count, calls)
        args = calls[-1]["args"]
        self.assertEqual([args[0], args[1], args[3], args[4]], [flag, "-f", "-o", "force"], args)
        # Staged under the system's own temporary folder, never under the user's TEMP.
        base = base if base is not None else bench.paths()["WINDIR"] + "\\Temp"
        match = re.fullmatch(STAGED.format(base=re.escape(base)), args[2])
        self.assertIsNotNone(match, args[2])
        self.assertNotRegex(args[2], r"\s", "PrintBrm.exe may split a path with spaces")
        self.assertTrue(calls[-1]["elevated"])
        system = bench.paths()["WINDIR"] + "\\system32"
        self.assertEqual(calls[-1]["path"].lower(), (system + "\\spool\\tools\\" + TOOL).lower())
        self.assertEqual(calls[-1]["cwd"].lower(), system.lower(), "tools run in the system folder")
        return match.group("staging")

    def receipt(self) -> dict | None:
        path = self.pc / ".Orvane-Controles" / "Imprimantes.json"
        return json.loads(path.read_bytes().decode("utf-8-sig")) if path.exists() else None

    def expect_tree(self, archive: bytes | None, bak: bytes | None = None) -> None:
        """The Imprimantes folder holds exactly the archive and its .bak, as given."""
        names = sorted(p.name for p in self.folder.iterdir()) if self.folder.exists() else []
        expected = {ARCHIVE: archive, ARCHIVE + ".bak": bak}
        self.assertEqual(names, sorted(name for name, data in expected.items() if data is not None),
                         "no publishing copy is left behind")
        for name, data in expected.items():
            if data is not None:
                self.assertEqual((self.folder / name).read_bytes(), data, name)

    # ---- backups -------------------------------------------------------------------------

    def test_backups_publish_the_archive_and_keep_one_previous_version(self):
        bench.install_fake(TOOL, {"runs": [export("export 1"), export("export 2"), export("export 3")]},
                           folder=TOOLS)
        expected_log = ""
        for run, (archive, bak) in enumerate([(b"export 1", None), (b"export 2", b"export 1"),
                                              (b"export 3", b"export 2")]):
            with self.subTest(run=run + 1):
                code, record = self.run_mode("PrintBackup")
                self.assertEqual(code, 0)
                self.expect_record(record, "PrintBackup", DONE, True)
                self.expect_tree(archive, bak)
                staging = self.staged_call("-b", count=run + 1)
                self.assertFalse(bench.unix_path(staging).exists(), "the staging folder goes after success")
                receipt = self.receipt()
                self.assertEqual({k: receipt[k] for k in ("Category", "Success", "Verified", "Notice")},
                                 {"Category": "Imprimantes", "Success": True, "Verified": True, "Notice": NOTICE})
                expected_log += (f"PRINTBRM [-b] : Opération réussie. ; code=0\r\n"
                                 f"SUCCÈS : imprimantes exportées et copiées vers : {self.archive_win}\r\n"
                                 f"RÉSULTAT : {DONE}\r\n")
                self.assertEqual(self.log_text(), expected_log)

    def test_a_failing_tool_keeps_the_archive_and_the_staging_folder(self):
        self.folder.mkdir(parents=True)
        self.archive.write_bytes(b"previous export")
        bench.install_fake(TOOL, {"exit": 1, "stdout": "Erreur : accès refusé.\r\n", "stderr": "Code 0x80070005\r\n",
                                  "files": [{"path": "{arg3}", "text": "partial"}]}, folder=TOOLS)
        code, record = self.run_mode("PrintBackup")
        self.assertEqual(code, 1)
        output = "Erreur : accès refusé.\r\nCode 0x80070005"
        message = f"PrintBRM a échoué (code 1) : {output}"
        self.expect_record(record, "PrintBackup", message, False)
        staging = self.staged_call("-b")
        self.assertEqual(self.log_text(), f"PRINTBRM [-b] : {output} ; code=1\r\n"
                                          f"Export temporaire conservé pour diagnostic : {staging}\r\n"
                                          f"RÉSULTAT : {message}\r\n")
        kept = bench.unix_path(staging)
        self.addCleanup(shutil.rmtree, kept, True)
        self.assertEqual((kept / "Export.printerExport").read_bytes(), b"partial")
        self.expect_tree(b"previous export")
        self.assertIsNone(self.receipt(), "no receipt after a failure")

    def test_a_backup_without_an_export_or_with_an_empty_one_fails(self):
        cases = [({"stdout": "Terminé."}, "PrintBRM a terminé mais aucun fichier exporté n a été créé."),
                 (export("", stdout="Terminé."), "Fichier d exportation des imprimantes vide.")]
        for scenario, message in cases:
            with self.subTest(message=message):
                self.log.unlink(missing_ok=True)
                bench.install_fake(TOOL, scenario, folder=TOOLS)
                code, record = self.run_mode("PrintBackup")
                self.assertEqual(code, 1)
                self.expect_record(record, "PrintBackup", message, False)
                staging = self.staged_call("-b")
                self.addCleanup(shutil.rmtree, bench.unix_path(staging), True)
                self.assertEqual(self.log_text(), "PRINTBRM [-b] : Terminé. ; code=0\r\n"
                                                  f"Export temporaire conservé pour diagnostic : {staging}\r\n"
                                                  f"RÉSULTAT : {message}\r\n")
                self.assertFalse(self.folder.exists(), "nothing published")
                self.assertIsNone(self.receipt())

    def test_a_temporary_folder_with_a_space_stages_under_the_systems_temporary_folder(self):
        spaced = "C:\\orvane temp dir"
        bench.unix_path(spaced).mkdir(parents=True, exist_ok=True)
        self.addCleanup(shutil.rmtree, bench.unix_path(spaced), True)
        system_temp = bench.paths()["WINDIR"] + "\\Temp"
        bench.install_fake(TOOL, export("export"), folder=TOOLS)
        # Wine takes TEMP and TMP from the prefix, not from Linux: the worker gets them from a
        # batch file, as a user whose profile path has a space would.
        batch = self.work / "run.cmd"
        quoted = " ".join(f'"{a}"' for a in self.arguments("PrintBackup"))
        batch.write_text(f'@echo off\r\nset "TEMP={spaced}"\r\nset "TMP={spaced}"\r\n'
                         f'"{win(self.toolbox)}" {quoted}\r\nexit /b %ERRORLEVEL%\r\n', encoding="utf-8")
        code, record = self.outcome(bench.run("cmd.exe", "/c", win(batch), timeout=120))
        self.assertEqual(code, 0)
        self.expect_record(record, "PrintBackup", DONE, True)
        staging = self.staged_call("-b", base=system_temp)
        self.assertFalse(bench.unix_path(staging).exists())
        self.assertFalse(bench.unix_path("C:\\OrvanePrintTemp").exists(), "no folder of ours at the drive's root")
        self.expect_tree(b"export")

    def kept_staging(self) -> None:
        """Removes the staging folder that the log says was kept."""
        match = re.search(r"Export temporaire conservé pour diagnostic : (.*)\r\n", self.log_text())
        if match:
            self.addCleanup(shutil.rmtree, bench.unix_path(match.group(1)), True)

    def test_hard_links_planted_as_the_archive_or_its_bak_are_never_written_or_read(self):
        outside = self.work / "hors-sauvegarde.bin"
        refused = f"Le fichier {self.archive_win} a plusieurs liens physiques : accès refusé."
        cases = [("PrintBackup", ARCHIVE + ".bak", None), ("PrintBackup", ARCHIVE, refused),
                 ("PrintRestore", ARCHIVE, refused)]
        for action, planted, failure in cases:
            with self.subTest(action=action, planted=planted):
                shutil.rmtree(self.pc, ignore_errors=True)
                self.log.unlink(missing_ok=True)
                self.folder.mkdir(parents=True)
                outside.write_bytes(b"ne pas toucher")
                if planted != ARCHIVE:
                    self.archive.write_bytes(b"previous export")
                os.link(outside, self.folder / planted)
                bench.install_fake(TOOL, export("new export"), folder=TOOLS)
                code, record = self.run_mode(action)
                self.assertEqual(outside.read_bytes(), b"ne pas toucher")
                if failure is None:
                    self.assertEqual(code, 0, record)
                    self.expect_tree(b"new export", b"previous export")
                else:
                    self.assertEqual(code, 1)
                    self.expect_record(record, action, failure, False)
                    self.kept_staging()
                outside.unlink()

    def test_a_printers_folder_swapped_while_the_tool_runs(self):
        moved = self.pc / "Imprimantes.ancien"
        swap = {"moves": [{"from": win(self.folder), "to": win(moved)}], "dirs": [win(self.folder)]}
        seen = self.work / "vu"
        cases = [("PrintBackup", {**export("new export"), **swap}),
                 # The path's file is rewritten while the tool runs: it reads the archive's own bytes.
                 ("PrintRestore", {**swap, "files": [{"path": win(self.archive), "text": "réécrit"}],
                                   "copies": [{"from": "{arg3}", "into": win(seen)}]})]
        for action, scenario in cases:
            with self.subTest(action=action):
                shutil.rmtree(self.pc, ignore_errors=True)
                self.folder.mkdir(parents=True)
                self.archive.write_bytes(b"saved export")
                bench.install_fake(TOOL, scenario, folder=TOOLS)
                code, record = self.run_mode(action)
                self.assertEqual(code, 0, record)
                if action == "PrintRestore":
                    self.assertEqual((seen / "Export.printerExport").read_bytes(), b"saved export")
                elif moved.exists():
                    self.assertEqual(list(self.folder.iterdir()), [], "the folder put in place received something")
                else:
                    self.expect_tree(b"new export", b"saved export")

    # ---- places ----------------------------------------------------------------------------

    def test_targets_that_are_no_pc_folder_of_the_roots_are_refused_and_nothing_is_made(self):
        """Any target a same-user program passes: only a PC folder directly under a backup root
        is taken (a legacy root too); anything else is refused before the tool runs or a folder is
        made."""
        bench.install_fake(TOOL, export("export"), folder=TOOLS)
        outside = self.work / "PC"
        cases = [
            ("C:\\ProgramData\\X\\PC", bench.unix_path("C:\\ProgramData\\X")),
            (f"E:\\{ROOT}", None),
            (f"E:\\{ROOT}\\PC l'atelier\\Imprimantes", self.pc),
            (f"E:\\{ROOT}\\PC\\..\\..\\Autre", self.drives / "e" / "Autre"),
            ("E:\\Autre\\PC", self.drives / "e" / "Autre"),
            (win(outside), outside),
        ]
        for action in ("PrintBackup", "PrintRestore"):
            for target, made in cases:
                with self.subTest(action=action, target=target):
                    self.log.unlink(missing_ok=True)
                    code, record = self.run_mode(action, target)
                    self.assertEqual(code, 1)
                    self.assertEqual(record, {"Action": action, "Target": target, "Log": win(self.log),
                                              "Success": False, "Message": REFUSED})
                    self.assertEqual(self.log_text(), f"RÉSULTAT : {REFUSED}\r\n")
                    if made is not None:
                        self.assertFalse(made.exists(), f"{made} was made")
        self.assertEqual(bench.fake_calls(TOOL), [])

        # A PC folder of the legacy root is one.
        legacy = "D:\\Sauvegardes_Pilotes\\Ancien PC"
        code, record = self.run_mode("PrintBackup", legacy)
        self.assertEqual((code, record["Message"]), (0, DONE), record)
        archive = self.drives / "d" / "Sauvegardes_Pilotes" / "Ancien PC" / "Imprimantes" / ARCHIVE
        self.assertEqual(archive.read_bytes(), b"export")

    # ---- restores ------------------------------------------------------------------------

    def test_a_restore_imports_the_archive_and_leaves_the_tree_alone(self):
        self.folder.mkdir(parents=True)
        self.archive.write_bytes(b"saved export")
        bench.install_fake(TOOL, {"stdout": "Importation terminée.\r\n"}, folder=TOOLS)
        code, record = self.run_mode("PrintRestore")
        self.assertEqual(code, 0)
        self.expect_record(record, "PrintRestore", DONE, True)
        staging = self.staged_call("-r")
        self.assertFalse(bench.unix_path(staging).exists())
        self.assertEqual(self.log_text(), "PRINTBRM [-r] : Importation terminée. ; code=0\r\n"
                                          f"SUCCÈS : configuration imprimantes réimportée depuis : "
                                          f"{self.archive_win}\r\n"
                                          f"RÉSULTAT : {DONE}\r\n")
        self.expect_tree(b"saved export")
        self.assertIsNone(self.receipt(), "a restore writes no receipt")

    def test_a_failing_restore_keeps_the_staged_copy_of_the_archive(self):
        self.folder.mkdir(parents=True)
        self.archive.write_bytes(b"saved export")
        bench.install_fake(TOOL, {"exit": 2, "stdout": "Fichier illisible."}, folder=TOOLS)
        code, record = self.run_mode("PrintRestore")
        self.assertEqual(code, 1)
        self.expect_record(record, "PrintRestore", "PrintBRM a échoué (code 2) : Fichier illisible.", False)
        kept = bench.unix_path(self.staged_call("-r"))
        self.addCleanup(shutil.rmtree, kept, True)
        self.assertEqual((kept / "Export.printerExport").read_bytes(), b"saved export")
        self.expect_tree(b"saved export")

    def test_an_empty_archive_is_refused_before_the_tool_runs(self):
        self.folder.mkdir(parents=True)
        self.archive.write_bytes(b"")
        bench.install_fake(TOOL, export("never"), folder=TOOLS)
        code, record = self.run_mode("PrintRestore")
        self.assertEqual(code, 1)
        message = "Archive imprimantes vide : restauration refusée."
        self.expect_record(record, "PrintRestore", message, False)
        self.assertEqual(bench.fake_calls(TOOL), [], "PrintBrm.exe never ran")
        match = re.fullmatch(r"Export temporaire conservé pour diagnostic : (.*)\r\nRÉSULTAT : (.*)\r\n",
                             self.log_text())
        self.assertIsNotNone(match)
        self.assertEqual(match.group(2), message)
        kept = bench.unix_path(match.group(1))
        self.addCleanup(shutil.rmtree, kept, True)
        self.assertEqual((kept / "Export.printerExport").read_bytes(), b"")
        self.expect_tree(b"")

    def test_a_restore_without_archive_and_a_missing_tool_fail_before_staging(self):
        cases = [("PrintRestore", True, "Aucune archive d imprimantes trouvée dans la sauvegarde choisie."),
                 ("PrintBackup", False, "PrintBRM absent de cette édition de Windows."),
                 ("PrintRestore", False, "PrintBRM absent de cette édition de Windows.")]
        for action, installed, message in cases:
            with self.subTest(action=action, installed=installed):
                self.log.unlink(missing_ok=True)
                if installed:
                    bench.install_fake(TOOL, export("never"), folder=TOOLS)
                else:
                    bench.remove_fake(TOOL, TOOLS)
                    self.assertFalse((bench.unix_path(bench.paths()["WINDIR"]) / "system32" / "spool" / "tools"
                                      / TOOL).exists())
                code, record = self.run_mode(action)
                self.assertEqual(code, 1)
                self.expect_record(record, action, message, False)
                self.assertEqual(self.log_text(), f"RÉSULTAT : {message}\r\n")
                self.assertEqual(bench.fake_calls(TOOL), [])
                self.assertFalse(self.pc.exists(), "the tree is not touched")


if __name__ == "__main__":
    unittest.main()
