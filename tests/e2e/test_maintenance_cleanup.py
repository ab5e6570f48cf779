"""The temporary files cleanup under Wine: the worker mode Cleanup on real files in the test user's
temporary folder and the prefix's Windows temporary folder, and card 04 through the window. Wine
runs every program as administrator, so the refusal without rights is a unit test
(tests/maintenance/cleanup_test.cpp), as are the exact rounding cases."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, check_worker_end, wait_until

bench = Bench()
window = Toolbox(bench)

DAY = 24 * 3600
OLD = 7 * DAY + 60          # 7 days and one minute
RECENT = 6 * DAY + 23 * 3600  # 6 days and 23 hours
QUESTION = ("Nettoyer les fichiers TEMPORAIRES de Windows ?\r\n\r\n- Uniquement les fichiers datant de plus de 7 "
            "jours.\r\n- Dossiers TEMP de ton compte et de Windows.\r\n- Les fichiers en cours d'utilisation seront "
            "ignorés.\r\n- Aucun document, téléchargement ou cache de navigateur ciblé.\r\n\r\nLes fichiers "
            "supprimés ne vont pas dans la Corbeille.\r\n\r\nContinuer ?")


def message(count, megabytes, skipped):
    return (f"{count} fichiers temporaires de plus de 7 jours supprimés. Espace récupéré : {megabytes} Mo. "
            f"Fichiers ignorés : {skipped}.")


def age(path: Path, seconds: int) -> None:
    stamp = time.time() - seconds
    os.utime(path, (stamp, stamp), follow_symlinks=False)


def make(path: Path, size: int, seconds: int) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"t" * size)
    age(path, seconds)
    return path


class Cleanup(unittest.TestCase):
    def setUp(self):
        paths = bench.paths()
        self.user_temp_win = paths["TEMP"]
        self.user_temp = bench.temp_dir()
        self.windows_temp_win = paths["WINDIR"] + "\\Temp"
        self.windows_temp = bench.unix_path(self.windows_temp_win)
        self.work = Path(tempfile.mkdtemp(prefix="orvane-cleanup-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.mine = self.user_temp / "orvane-nettoyage"
        self.mine_windows = self.windows_temp / "orvane-nettoyage"
        for folder in (self.mine, self.mine_windows):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)
            self.addCleanup(shutil.rmtree, folder, True)
        self.result = self.work / "Orvane_Result.json"
        self.log = self.work / "Orvane_Cleanup.log"
        self.toolbox = bench.artifact("OrvaneToolbox")

    def run_cleanup(self, target: str) -> dict:
        process = bench.run(self.toolbox, "-Action", "Cleanup", "-Target", target, "-LogPath",
                            Bench.windows_path(self.log), "-ResultPath", Bench.windows_path(self.result))
        record = check_worker_end(process.returncode, self.result, process.stderr)
        self.result.unlink()
        return record

    def log_lines(self) -> list[str]:
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        lines = data[3:].decode("utf-8").split("\r\n")
        self.assertEqual(lines[-1], "")
        return lines[:-1]

    def attrib(self, flags: str, path: Path) -> None:
        """Sets a file's attributes with Wine's own attrib.exe (a file on the prefix's C: drive)."""
        drive_c = (bench.prefix / "drive_c").resolve()
        windows = "C:\\" + str(path.resolve().relative_to(drive_c)).replace("/", "\\")
        bench.run("attrib.exe", flags, windows, check=True)

    def test_cleans_old_files_of_both_locations_and_nothing_else(self):
        # 1,572,864 bytes of old files in all: 1.5 Mo.
        old = make(self.mine / "ancien.tmp", 1_000_000, OLD)
        recent = make(self.mine / "récent.tmp", 10, RECENT)
        readonly = make(self.mine / "sous" / "lecture seule.tmp", 100_000, OLD)
        readonly.chmod(0o444)
        hidden = make(self.mine / "caché.tmp", 200_000, OLD)
        system = make(self.mine_windows / "système.tmp", 272_864, OLD)
        self.attrib("+h", hidden)
        self.attrib("+s", system)
        age(hidden, OLD)
        age(system, OLD)
        empty = self.mine / "vide"
        empty.mkdir()
        # Behind a link that Wine lists as a reparse point: another place, never entered.
        outside = self.work / "ailleurs"
        behind = make(outside / "à garder.tmp", 5, 30 * DAY)
        os.symlink(outside, self.mine / "lien vers ailleurs")
        # An old symbolic link to a file elsewhere: listed as a reparse point, left and counted.
        target = make(outside / "cible.tmp", 7, 30 * DAY)
        file_link = self.mine / "lien.tmp"
        os.symlink(target, file_link)
        age(file_link, OLD)
        # Held open by another program without delete sharing.
        held = self.mine / "tenu.log"
        ready, release = self.work / "ready", self.work / "release"
        holder = bench.popen(bench.artifact("orvane_hold_file"), Bench.windows_path(held), Bench.windows_path(ready),
                             Bench.windows_path(release), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait, 30)
        self.addCleanup(release.touch)
        wait_until(ready.exists, 15, "the file held open")
        age(held, OLD)

        record = self.run_cleanup(self.user_temp_win)
        release.touch()
        self.assertEqual(record, {"Action": "Cleanup", "Log": Bench.windows_path(self.log), "Count": 4,
                                  "Skipped": 2, "Bytes": 1572864, "Success": True,
                                  "Message": message(4, "1.5", 2)})
        for gone in (old, readonly, hidden, system):
            self.assertFalse(gone.exists(), gone)
        for kept in (recent, held, behind, target):
            self.assertTrue(kept.exists(), kept)
        self.assertTrue(empty.is_dir(), "folders are never deleted")
        self.assertTrue((self.mine / "sous").is_dir())
        self.assertTrue((self.mine / "lien vers ailleurs").is_symlink())
        self.assertTrue(file_link.is_symlink())
        lines = self.log_lines()
        self.assertEqual(len(lines), 4)
        self.assertEqual(lines[0], "ORVANE - Nettoyage prudent")
        self.assertRegex(lines[1], r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")
        self.assertEqual(lines[2], message(4, "1.5", 2))
        self.assertEqual(lines[3], f"Emplacements : {self.user_temp_win}, {self.windows_temp_win}")

        # Nothing left to delete: 0 Mo.
        holder.wait(30)
        held.unlink()
        file_link.unlink()
        record = self.run_cleanup(self.user_temp_win)
        self.assertEqual(record["Message"], message(0, "0", 0))

    def test_a_drive_root_is_passed_over_and_the_windows_folder_cleaned_once(self):
        old_windows = make(self.mine_windows / "ancien.tmp", 3 * 1048576, OLD)
        old_user = make(self.mine / "ancien.tmp", 10, OLD)
        # Old files at C:\'s top level would be deleted if the root were walked.
        root_file = make(bench.prefix / "drive_c" / "orvane-racine-ancien.tmp", 10, OLD)
        self.addCleanup(root_file.unlink, True)
        record = self.run_cleanup("C:\\")
        self.assertEqual((record["Count"], record["Message"]), (1, message(1, "3", 0)))
        self.assertTrue(root_file.exists())
        self.assertTrue(old_user.exists())
        self.assertFalse(old_windows.exists())
        self.assertEqual(self.log_lines()[3], f"Emplacements : C:\\, {self.windows_temp_win}")

        # The Windows temporary folder as the target: one location, walked once.
        make(self.mine_windows / "ancien 2.tmp", 1048576 // 2, OLD)
        record = self.run_cleanup(self.windows_temp_win)
        self.assertEqual(record["Message"], message(1, "0.5", 0))
        self.assertEqual(self.log_lines()[3], f"Emplacements : {self.windows_temp_win}")
        self.assertTrue(old_user.exists())

    def test_a_target_that_leads_to_a_drive_root_is_passed_over(self):
        # The target is a link whose folder is the root of drive E:: a drive root is never
        # cleaned, whatever path leads to it.
        drive = self.work / "lecteur"
        bench.map_drive("E", drive)
        self.addCleanup(bench.unmap_backup_drives)
        at_root = make(drive / "ancien à la racine.tmp", 10, OLD)
        below = make(drive / "dossier" / "ancien.tmp", 10, OLD)
        os.symlink(drive, self.mine / "vers E")
        old_windows = make(self.mine_windows / "ancien.tmp", 1048576, OLD)
        record = self.run_cleanup(self.user_temp_win + "\\orvane-nettoyage\\vers E")
        self.assertEqual((record["Success"], record["Count"]), (True, 1), record)
        self.assertTrue(at_root.exists())
        self.assertTrue(below.exists())
        self.assertFalse(old_windows.exists())

    def test_a_target_outside_the_users_profile_is_passed_over(self):
        # The worker runs elevated and its target comes from the user's side: a program folder,
        # or a folder of the profile whose final path leads out of it, keeps its old files, while
        # the Windows temporary folder is cleaned as ever. The profile is the one the system's
        # profile list gives for the user.
        programs = bench.prefix / "drive_c" / "Program Files" / "orvane-programme"
        shutil.rmtree(programs, ignore_errors=True)
        self.addCleanup(shutil.rmtree, programs, True)
        outside = self.work / "hors du profil"
        os.symlink(outside, self.mine / "vers ailleurs")
        cases = [
            ("the program files folder", "C:\\Program Files\\orvane-programme", programs),
            ("a link of the profile leading out of it",
             self.user_temp_win + "\\orvane-nettoyage\\vers ailleurs", outside),
        ]
        for name, target, holds in cases:
            with self.subTest(name):
                kept = make(holds / "ancien.dll", 10, 30 * DAY)
                old_windows = make(self.mine_windows / "ancien.tmp", 1048576, OLD)
                record = self.run_cleanup(target)
                self.assertEqual((record["Success"], record["Count"], record["Skipped"]), (True, 1, 0), record)
                self.assertTrue(kept.exists())
                self.assertFalse(old_windows.exists())
                self.assertEqual(self.log_lines()[3], f"Emplacements : {target}, {self.windows_temp_win}")

    def test_card_04_asks_then_cleans_through_the_job_runner(self):
        acknowledge_notice(bench)
        old = make(self.mine / "ancien.tmp", 1048576, OLD)
        window.start()
        self.addCleanup(window.end)
        # No: nothing happens.
        bench.ui("click", TITLE, "04   NETTOYER WINDOWS")
        box = bench.ui("msgbox", "Nettoyage prudent de Windows", "10000")[0]
        self.assertEqual(box["text"], QUESTION)
        bench.ui("click", "Nettoyage prudent de Windows", box["buttons"][1])
        bench.ui("gone", "Nettoyage prudent de Windows", "5000")
        self.assertTrue(old.exists())
        # Yes: the job runs on the window's own temporary folder.
        bench.ui("click", TITLE, "04   NETTOYER WINDOWS")
        bench.ui("msgbox", "Nettoyage prudent de Windows", "10000")
        bench.ui("click", "Nettoyage prudent de Windows", box["buttons"][0])
        done = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
        self.assertRegex(done["text"], "^Opération terminée !\r\n\r\n" + re.escape(message(1, "1", 0))
                         + r"\r\n\r\nJournal : .*\\Orvane\\Logs\\Orvane_Cleanup_\d{8}_\d{6}_[0-9a-f]{7}\.log$")
        self.assertFalse(old.exists())
        bench.screenshot("cleanup-done")
        bench.ui("click", "Orvane - Terminé", "OK")
        self.assertEqual(window.close(), 0)


if __name__ == "__main__":
    unittest.main()
