"""Driver backup and restore under Wine: cards 01 and 02 of the real toolbox, the elevated
worker and a fake pnputil.exe in the system folder, with E: mapped to a test folder."""

import json
import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, check_worker_end,
                          destination_file)
from orvane_files import SHELL_FOLDERS, UserFolders

bench = Bench()
window = Toolbox(bench)

NAME_DIALOG = "Orvane - Pilotes"
CHOOSER = "Choisir une sauvegarde"
BACKUP_CARD = "01   SAUVEGARDER LES PILOTES"
RESTORE_CARD = "02   RESTAURER LES PILOTES"
BOM = b"\xef\xbb\xbf"
EXPORT_OUTPUT = Bench.PNPUTIL_EXPORT_OUTPUT


def expect_private_export(test, args):
    """pnputil exported into a private folder of the worker's, gone once the export was copied."""
    test.assertEqual(args[:2], ["/export-driver", "*"])
    test.assertRegex(args[2], r"\\Orvane_Pilotes_[0-9a-f]{32}\\Export$")
    test.assertFalse(bench.unix_path(args[2]).parent.exists(), "the private folder was removed")


class Drivers(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        destination_file(bench).unlink(missing_ok=True)
        self.work = tempfile.TemporaryDirectory()
        self.e = Path(self.work.name) / "e"
        bench.map_drive("E", self.e, serial="1a2b3c4d")
        self.root = self.e / "Sauvegarde Tools Orvane"
        bench.install_fake("pnputil.exe", Bench.pnputil_export())

    def tearDown(self):
        window.end()
        bench.remove_fake("pnputil.exe")
        bench.unmap_backup_drives()
        self.work.cleanup()

    def start(self):
        window.start()

    def box(self, title, text, button="OK"):
        self.assertEqual(window.box(title, button, 60000)["text"], text)

    def name_dialog(self, name, drive="E:", open_dialog=True):
        if open_dialog:
            bench.ui("click", TITLE, BACKUP_CARD)
            bench.ui("wait", NAME_DIALOG, "15000")
        if drive:
            bench.ui("check", NAME_DIALOG, drive)
        bench.ui("type", NAME_DIALOG, "class=Edit", name)
        bench.ui("click", NAME_DIALOG, "SAUVEGARDER")

    def expect_private_export(self, args):
        expect_private_export(self, args)

    def test_backup_refusals_exit_codes_and_restore(self):
        self.start()
        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", NAME_DIALOG, "15000")
        computer = next(c for c in bench.ui("list", NAME_DIALOG) if c["class"] == "Edit")["text"]
        self.assertTrue(computer, "the name starts as the computer's name")
        bench.ui("close", NAME_DIALOG)
        bench.ui("gone", NAME_DIALOG, "10000")

        # A backup of "HP 1" on E:.
        self.name_dialog("HP 1")
        bench.ui("gone", NAME_DIALOG, "10000")
        target = "E:\\Sauvegarde Tools Orvane\\HP 1\\Drivers"
        self.box("Orvane - Terminé", "Opération terminée !\r\n\r\n2 fichiers INF exportés vers " + target
                 + "\r\n\r\nJournal : " + target + "\\_Journal_Sauvegarde.txt")
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\HP 1")
        calls = bench.fake_calls("pnputil.exe")
        self.assertEqual(len(calls), 1)
        self.assertTrue(calls[0]["elevated"])
        self.expect_private_export(calls[0]["args"])
        drivers = self.root / "HP 1" / "Drivers"
        self.assertEqual((drivers / "_Journal_Sauvegarde.txt").read_bytes(), BOM + EXPORT_OUTPUT.encode())
        info = (drivers / "_Informations_PC.txt").read_bytes()
        self.assertTrue(info.startswith(BOM))
        self.assertRegex(info[3:].decode(), "^" + re.escape(
            "ORVANE - Sauvegarde des pilotes tiers\r\nNom du PC : " + computer + "\r\n")
            + r"Modele : .+\r\nSysteme : .+\r\nDate : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\nFichiers INF : 2\r\n"
            + re.escape("Attention : ne comprend pas tous les pilotes Windows natifs, logiciels et BIOS.\r\n") + "$")
        receipt = (self.root / "HP 1" / ".Orvane-Controles" / "Drivers.json").read_bytes()
        self.assertTrue(receipt.startswith(BOM) and receipt.endswith(b"\r\n"))
        values = json.loads(receipt[3:])
        self.assertEqual(list(values), ["Category", "Success", "Verified", "Date", "Notice", "Computer"])
        self.assertEqual((values["Category"], values["Success"], values["Verified"], values["Notice"],
                          values["Computer"]),
                         ("Drivers", True, False, "2 pilotes INF exportés, installation non testée.", computer))

        # The same name again: refused before anything runs.
        self.name_dialog("HP 1")
        self.box("Dossier existant", "Ce dossier Drivers existe déjà. Choisis un autre nom pour éviter de "
                 "remplacer les pilotes précédents.")
        self.assertEqual(len(bench.fake_calls("pnputil.exe")), 1)

        # 3010 is a success that asks for a restart; 5 is a failure, written at the end of the log.
        bench.install_fake("pnputil.exe", Bench.pnputil_export(exit=3010))
        self.name_dialog("HP 2")
        found = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
        self.assertIn("2 fichiers INF exportés vers E:\\Sauvegarde Tools Orvane\\HP 2\\Drivers", found["text"])
        bench.ui("click", "Orvane - Terminé", "OK")
        bench.install_fake("pnputil.exe", Bench.pnputil_export(exit=5, files=[]))
        self.name_dialog("HP 3")
        log3 = "E:\\Sauvegarde Tools Orvane\\HP 3\\Drivers\\_Journal_Sauvegarde.txt"
        self.box("Orvane - Erreur", "Impossible de terminer l'opération.\r\n\r\nPnPUtil a retourné le code 5. "
                 "Consulte le journal.\r\n\r\nJournal : " + log3)
        self.assertEqual((self.root / "HP 3" / "Drivers" / "_Journal_Sauvegarde.txt").read_bytes(),
                         BOM + EXPORT_OUTPUT.encode() + "ERREUR : PnPUtil a retourné le code 5. Consulte le "
                         "journal.\r\n".encode())
        self.assertFalse((self.root / "HP 3" / ".Orvane-Controles").exists(), "no receipt after a failure")

        # Card 02: the backups with INF files, the first one chosen, then the confirmation.
        bench.install_fake("pnputil.exe", {"stdout": "Installation terminée\r\n"})
        bench.ui("click", TITLE, RESTORE_CARD)
        bench.ui("wait", CHOOSER, "15000")
        listbox = next(c for c in bench.ui("list", CHOOSER) if c["class"] == "ListBox")
        self.assertEqual(listbox["items"], ["HP 1  [Sauvegarde Tools Orvane]", "HP 2  [Sauvegarde Tools Orvane]"])
        bench.ui("click", CHOOSER, "CHOISIR")
        self.box("Confirmer la restauration", "Réinstaller sur CE PC les pilotes contenus dans :\r\n" + target
                 + "\r\n\r\nChoisis une sauvegarde compatible avec cet ordinateur.", "Yes")
        found = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
        self.assertRegex(found["text"], "^" + re.escape(
            "Opération terminée !\r\n\r\n2 fichiers INF proposés à Windows. Seuls les pilotes compatibles seront "
            "installés.\r\n\r\nUn redémarrage de Windows peut être nécessaire.\r\n\r\nJournal : ")
            + r".*\\Orvane\\Logs\\Orvane_Restore_\d{8}_\d{6}_[0-9a-f]{7}\.log$")
        bench.ui("click", "Orvane - Terminé", "OK")
        self.assertEqual(bench.fake_calls("pnputil.exe")[0]["args"],
                         ["/add-driver", target + "\\*.inf", "/subdirs", "/install"])
        self.assertEqual(sorted(p.name for p in (self.root / "HP 1" / "Drivers").iterdir()),
                         ["_Informations_PC.txt", "_Journal_Sauvegarde.txt", "oem1.inf_amd64_1a2b",
                          "oem7.inf_amd64_3c4d"], "a restore changes nothing in the backup")
        self.assertEqual(window.close(), 0)

    def test_browsing_starts_at_the_root_folder_and_restores_from_the_folder_chosen(self):
        (self.root / "Dell" / "oem1.inf_amd64").mkdir(parents=True)
        (self.root / "Dell" / "oem1.inf_amd64" / "oem1.inf").write_text("[Version]")
        (bench.local_appdata() / "Orvane" / "destination-v9.json").write_bytes(
            b'\xef\xbb\xbf{"Drive":"E:","PC":"HP 1","Serial":"1A2B3C4D"}\r\n')
        self.start()
        bench.ui("click", TITLE, RESTORE_CARD)
        bench.ui("wait", CHOOSER, "15000")
        listbox = next(c for c in bench.ui("list", CHOOSER) if c["class"] == "ListBox")
        self.assertEqual(listbox["items"], ["Dell  [Sauvegarde Tools Orvane]"])
        # Cancelled browsing keeps the chooser open; confirmed browsing chooses the folder shown.
        bench.ui("click", CHOOSER, "PARCOURIR...")
        bench.ui("wait", "Browse for Folder", "15000")
        bench.ui("click", "Browse for Folder", "Cancel")
        bench.ui("gone", "Browse for Folder", "10000")
        bench.ui("wait", CHOOSER, "1000")
        bench.ui("click", CHOOSER, "PARCOURIR...")
        bench.ui("wait", "Browse for Folder", "15000")
        bench.ui("click", "Browse for Folder", "OK")
        bench.ui("gone", CHOOSER, "10000")
        self.box("Confirmer la restauration", "Réinstaller sur CE PC les pilotes contenus dans :\r\n"
                 "E:\\Sauvegarde Tools Orvane\r\n\r\nChoisis une sauvegarde compatible avec cet ordinateur.", "No")
        # The folder's own name became the PC folder name of the destination on its drive.
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\Sauvegarde Tools Orvane")
        self.assertEqual(bench.fake_calls("pnputil.exe"), [])
        self.assertEqual(window.close(), 0)

    def test_a_vendor_folder_browsed_outside_the_backup_roots_is_restored(self):
        # No destination and no root folder: browsing starts at the shell's top, the desktop,
        # here a vendor's driver folder outside every backup root (the shell's Desktop value
        # redirected to it). pnputil only reads there: it is offered to Windows.
        vendor = Path(self.work.name) / "Dell"
        (vendor / "audio").mkdir(parents=True)
        (vendor / "audio" / "oem9.inf").write_text("[Version]")
        with UserFolders(bench, Path(self.work.name) / "profil") as folders:
            shutil.rmtree(folders.paths["Bureau"])
            bench.reg_add(SHELL_FOLDERS, "Desktop", "REG_EXPAND_SZ", bench.windows_path(vendor))
            bench.install_fake("pnputil.exe", {"stdout": "Installation terminée\r\n"})
            self.start()
            bench.ui("click", TITLE, RESTORE_CARD)
            bench.ui("wait", CHOOSER, "15000")
            bench.ui("click", CHOOSER, "PARCOURIR...")
            bench.ui("wait", "Browse for Folder", "15000")
            bench.ui("click", "Browse for Folder", "OK")
            bench.ui("gone", CHOOSER, "10000")
            folder = bench.windows_path(vendor)
            self.box("Confirmer la restauration", "Réinstaller sur CE PC les pilotes contenus dans :\r\n" + folder
                     + "\r\n\r\nChoisis une sauvegarde compatible avec cet ordinateur.", "Yes")
            found = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
            self.assertIn("1 fichiers INF proposés à Windows.", found["text"])
            bench.ui("click", "Orvane - Terminé", "OK")
            self.assertEqual(bench.fake_calls("pnputil.exe")[0]["args"],
                             ["/add-driver", folder + "\\*.inf", "/subdirs", "/install"])
            self.assertEqual(window.hint(), "DESTINATION : Aucune destination active")
            self.assertEqual(window.close(), 0)

    def test_names_refused_before_anything_is_created(self):
        self.start()
        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", NAME_DIALOG, "15000")
        for name in ("CON", "x" * 91, "fin."):
            with self.subTest(name=name):
                self.name_dialog(name, drive=None, open_dialog=False)
                self.box("Orvane", "Nom de dossier incorrect.")
                self.assertTrue(bench.ui("window", NAME_DIALOG)[0]["enabled"], "the dialog stays")
                self.assertFalse(bench.ui("window", TITLE)[0]["enabled"], "the window stays behind its dialog")
        # D: is selected by default but absent: the set fails and the dialog stays.
        self.name_dialog("HP 1", drive=None, open_dialog=False)
        self.box("Orvane", "Lecture du champ impossible : Disque D: inaccessible.")
        self.assertEqual(window.hint(), "DESTINATION : Aucune destination active")
        bench.ui("close", NAME_DIALOG)
        bench.ui("gone", NAME_DIALOG, "10000")
        self.assertFalse(self.root.exists())
        self.assertEqual(bench.fake_calls("pnputil.exe"), [])
        self.assertEqual(window.close(), 0)


class DriverWorker(unittest.TestCase):
    """The worker modes started directly, as the job runner starts them, on backup folders under
    the root folder of E: (mapped to a folder of the test)."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.base = Path(cls.work.name)
        bench.map_drive("D", cls.base / "d", restart=False)
        bench.map_drive("E", cls.base / "e")

    @classmethod
    def tearDownClass(cls):
        bench.unmap_backup_drives()
        cls.work.cleanup()

    def setUp(self):
        self.root = self.base / "e" / "Sauvegarde Tools Orvane"
        shutil.rmtree(self.root, ignore_errors=True)
        (self.base / "journal.txt").unlink(missing_ok=True)
        bench.install_fake("pnputil.exe", Bench.pnputil_export())

    def tearDown(self):
        bench.remove_fake("pnputil.exe")

    def run_worker(self, action, target, log="journal.txt"):
        result = self.base / "result.json"
        result.unlink(missing_ok=True)
        log_path = bench.windows_path(self.base / log) if log else ""
        done = bench.run(bench.artifact("OrvaneToolbox"), "-Action", action, "-Target", target, "-LogPath", log_path,
                         "-ResultPath", bench.windows_path(result))
        record = check_worker_end(done.returncode, result, done.stderr)
        self.assertTrue(result.read_bytes().startswith(b"\xef\xbb\xbf"), "the record starts with a byte-order mark")
        return record

    def test_failures(self):
        (self.root / "PC" / "vide").mkdir(parents=True)
        (self.root / "PC" / "Drivers").mkdir()
        existing = "E:\\Sauvegarde Tools Orvane\\PC"
        cases = [
            ("Backup", "G:\\Sauvegarde Tools Orvane\\PC\\Drivers", "Le disque de destination est indisponible.", -1),
            ("Backup", existing + "\\Drivers", "Ce dossier existe déjà, choisis un autre nom.", -1),
            ("Backup", "  ", "Un paramètre est manquant.", -1),
            ("Restore", existing + "\\absent", "Le dossier de sauvegarde est introuvable.", -1),
            ("Restore", existing + "\\vide", "Aucun fichier INF dans la sauvegarde choisie.", -1),
        ]
        for action, target, message, code in cases:
            with self.subTest(action=action, target=target):
                record = self.run_worker(action, target)
                self.assertEqual(record, {"Success": False, "Action": action, "Message": message, "Count": 0,
                                          "Code": code, "Log": bench.windows_path(self.base / "journal.txt"),
                                          "Target": target})
        self.assertEqual(bench.fake_calls("pnputil.exe"), [], "pnputil never ran")
        self.assertTrue((self.base / "journal.txt").read_bytes().endswith(
            "ERREUR : Aucun fichier INF dans la sauvegarde choisie.\r\n".encode()))

    def test_backup_targets_outside_their_place_are_refused_and_nothing_is_made(self):
        """A backup goes only into the Drivers folder of a PC folder of a backup root; anything
        else a same-user program passes is refused before pnputil runs or a folder is made."""
        self.root.mkdir(parents=True)
        cases = [
            ("C:\\ProgramData\\X\\PC\\Drivers", bench.unix_path("C:\\ProgramData\\X")),
            ("E:\\Sauvegarde Tools Orvane\\Drivers", self.root / "Drivers"),
            ("E:\\Sauvegarde Tools Orvane\\PC\\Pilotes", self.root / "PC"),
            ("E:\\Sauvegarde Tools Orvane\\PC\\sous\\Drivers", self.root / "PC"),
            ("E:\\Autre\\PC\\Drivers", self.base / "e" / "Autre"),
            (bench.windows_path(self.base / "PC" / "Drivers"), self.base / "PC"),
        ]
        for target, made in cases:
            with self.subTest(target=target):
                record = self.run_worker("Backup", target)
                self.assertEqual((record["Success"], record["Message"], record["Code"]),
                                 (False, "Le dossier des pilotes doit se trouver dans un répertoire Orvane autorisé.",
                                  -1))
                self.assertFalse(made.exists(), f"{made} was made")
        self.assertEqual(bench.fake_calls("pnputil.exe"), [], "pnputil never ran")
        self.assertEqual(list(self.root.iterdir()), [])

    def test_a_legacy_root_takes_a_backup_and_a_vendor_folder_anywhere_is_restored(self):
        legacy = self.base / "d" / "Sauvegardes_Pilotes"
        shutil.rmtree(legacy, ignore_errors=True)
        record = self.run_worker("Backup", "D:\\Sauvegardes_Pilotes\\Ancien PC\\Drivers",
                                 log="d/Sauvegardes_Pilotes/Ancien PC/Drivers/_Journal_Sauvegarde.txt")
        self.assertEqual((record["Success"], record["Count"]), (True, 2), record)
        self.assertTrue((legacy / "Ancien PC" / "Drivers" / "oem7.inf_amd64_3c4d" / "OEM7.INF").is_file())

        # A vendor's folder outside every backup root (here on Z:): pnputil receives it.
        vendor = self.base / "Dell"
        (vendor / "audio").mkdir(parents=True)
        (vendor / "audio" / "oem9.inf").write_text("[Version]")
        bench.install_fake("pnputil.exe", {"stdout": "Installation terminée\r\n"})
        target = bench.windows_path(vendor)
        record = self.run_worker("Restore", target)
        self.assertEqual((record["Success"], record["Count"], record["Code"]), (True, 1, 0), record)
        self.assertEqual(bench.fake_calls("pnputil.exe")[-1]["args"],
                         ["/add-driver", target + "\\*.inf", "/subdirs", "/install"])
        self.assertEqual(sorted(p.name for p in vendor.rglob("*")), ["audio", "oem9.inf"],
                         "a restore changes nothing in the folder")

    def test_export_without_inf_file(self):
        bench.install_fake("pnputil.exe", {"stdout": "Aucun package.\r\n"})
        target = "E:\\Sauvegarde Tools Orvane\\PC\\Drivers"
        record = self.run_worker("Backup", target, log="e/Sauvegarde Tools Orvane/PC/Drivers/_Journal_Sauvegarde.txt")
        self.assertEqual((record["Success"], record["Message"], record["Count"], record["Code"]),
                         (False, "Aucun pilote exporté. Consulte le journal.", 0, 0))
        self.assertFalse((self.root / "PC" / ".Orvane-Controles").exists())

    def test_a_hard_link_planted_as_the_receipts_temporary_file_is_never_written(self):
        controls = self.root / "PC" / ".Orvane-Controles"
        controls.mkdir(parents=True)
        outside = self.base / "hors-sauvegarde.txt"
        outside.write_bytes(b"ne pas toucher")
        self.addCleanup(outside.unlink, True)
        os.link(outside, controls / "Drivers.json.partial")
        record = self.run_worker("Backup", "E:\\Sauvegarde Tools Orvane\\PC\\Drivers",
                                 log="e/Sauvegarde Tools Orvane/PC/Drivers/_Journal_Sauvegarde.txt")
        self.assertEqual((record["Success"], record["Count"]), (True, 2), record)
        self.assertEqual(outside.read_bytes(), b"ne pas toucher")
        receipt = json.loads((controls / "Drivers.json").read_bytes().decode("utf-8-sig"))
        self.assertEqual(receipt["Notice"], "2 pilotes INF exportés, installation non testée.")
        self.assertFalse((controls / "Drivers.json.partial").exists())

    def test_a_folder_swapped_while_pnputil_runs_receives_nothing(self):
        """pnputil renames the Drivers folder, or the PC folder, away and puts an empty one in its
        place: the folder put in place receives no driver, log, information file or receipt. The
        worker holds both folders while the tool runs, so the rename may be refused: the backup is
        then whole where it was asked."""
        pc = self.root / "PC"
        for swapped in (pc / "Drivers", pc):
            with self.subTest(swapped=swapped.name):
                shutil.rmtree(self.root, ignore_errors=True)
                pc.mkdir(parents=True)
                moved = swapped.with_name(swapped.name + ".ancien")
                swap = {"moves": [{"from": bench.windows_path(swapped), "to": bench.windows_path(moved)}],
                        "dirs": [bench.windows_path(swapped)]}
                bench.install_fake("pnputil.exe", Bench.pnputil_export(**swap))
                record = self.run_worker("Backup", "E:\\Sauvegarde Tools Orvane\\PC\\Drivers",
                                         log="e/Sauvegarde Tools Orvane/PC/Drivers/_Journal_Sauvegarde.txt")
                self.assertEqual((record["Success"], record["Count"]), (True, 2), record)
                self.expect_private_export(bench.fake_calls("pnputil.exe")[-1]["args"])
                if moved.exists():
                    self.assertEqual([p for p in swapped.rglob("*")], [], "the folder put in place received something")
                    original = moved / "Drivers" if swapped == pc else moved
                else:
                    original = pc / "Drivers"
                self.assertEqual((original / "_Journal_Sauvegarde.txt").read_bytes(), BOM + EXPORT_OUTPUT.encode())
                self.assertTrue((original / "oem7.inf_amd64_3c4d" / "OEM7.INF").is_file())
                self.assertTrue((original / "_Informations_PC.txt").is_file())

    def expect_private_export(self, args):
        expect_private_export(self, args)


if __name__ == "__main__":
    unittest.main()
