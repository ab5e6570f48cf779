"""The files backup and restore dialogs of cards 09 and 10 in the real toolbox under Wine, with
backup drives mapped to folders of the test.

The dialogs end by starting a FilesBackup or FilesRestore job. What the worker receives is read
from outside: under Wine a process's Linux argument list is its Windows command line, split
into arguments, so a watcher thread reads /proc while the job starts. The test user's personal
folders point at folders of the test for the length of each test, so that a job never reads or
writes the real ones. Every job must end with the worker's own outcome: the box of a job that
ended without a record (a crashed worker) fails the test."""

from decimal import ROUND_HALF_EVEN, Decimal
import shutil
import tempfile
import time
import unittest
from pathlib import Path

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, destination_file,
                          link_user_folders, read_destination, remove_exchange_files, stays,
                          write_destination)

bench = Bench()
window = Toolbox(bench)

BACKUP = "Orvane - BACKUP"
RESTORE = "Orvane - RESTAURER MES FICHIERS"
DESTINATION = "Orvane - Destination"
BACKUP_CARD = "09   BACKUP FICHIERS"
RESTORE_CARD = "10   RESTAURER MES FICHIERS"
ROOT = "Sauvegarde Tools Orvane"

FOLDER_BOXES = [  # text, position
    ("Mon Bureau", (24, 149)), ("Mes documents", (257, 149)),
    ("Mes images", (24, 185)), ("Ma musique", (257, 185)),
    ("Téléchargements", (24, 221)), ("Mes imprimantes", (257, 221)),
]
BOX_TEXTS = [text for text, _ in FOLDER_BOXES]
VERIFY = "Vérifier les fichiers après sauvegarde (SHA256)"


def combo(title):
    return next(c for c in window.controls(title) if c["class"] == "ComboBox")


def folder_boxes(title):
    """Text -> (enabled, checked) of the six folder boxes."""
    found = {c["text"]: (c["enabled"], c["checked"]) for c in window.controls(title) if c["text"] in BOX_TEXTS}
    return {text: found[text] for text in BOX_TEXTS}


def boxes_state(available):
    """On restore: enabled and ticked exactly when available."""
    return {text: (text in available, text in available) for text in BOX_TEXTS}


def boxes_ticked(ticked):
    """On backup: every box enabled, the named ones ticked."""
    return {text: (True, text in ticked) for text in BOX_TEXTS}


class FilesDialogs(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        destination_file(bench).unlink(missing_ok=True)
        remove_exchange_files(bench)
        self.work = Path(tempfile.mkdtemp(prefix="orvane-files-dialogs-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        link_user_folders(bench, self, self.work / "user")

    def tearDown(self):
        window.end(BACKUP, RESTORE, DESTINATION)
        bench.unmap_backup_drives()

    def drive(self, letter):
        return self.work / letter.lower()

    def start(self):
        window.start()

    def finish(self):
        self.assertEqual(window.close(), 0)

    def launch_job(self, dialog, button, answer_title=None, answer_button=None):
        """Clicks the dialog's launch button (answering its question when given), waits for the
        job's end and returns the worker's parameters and the outcome box."""
        with window.watch_workers() as watch:
            bench.ui("click", dialog, button)
            if answer_title:
                window.box(answer_title, answer_button)
            bench.ui("gone", dialog, "10000")
            outcome = window.wait_outcome()
        bench.ui("click", outcome["title"], "OK")
        workers = watch.workers()
        self.assertEqual(len(workers), 1, watch.seen)
        return workers[0], outcome

    def assert_job(self, outcome, kind):
        """The job ended with the worker's own outcome, success or failure, and its log."""
        self.assertIn(outcome["title"], ("Orvane - Terminé", "Orvane - Erreur"),
                      "the worker ended without a record: " + outcome["text"])
        self.assertRegex(outcome["text"], r"\\Orvane_" + kind + r"_\d{8}_\d{6}_[0-9a-f]+\.log$")

    # ---- backup ------------------------------------------------------------------------

    def test_backup_asks_for_a_destination_and_a_new_name_becomes_it(self):
        root = self.drive("E") / ROOT
        for name in ("Zulu", "Ancien PC", "bravo", ".cache"):  # Wine hides dot folders
            (root / name).mkdir(parents=True)
        bench.map_drive("E", self.drive("E"), serial="1a2b3c4d")
        self.start()
        self.assertEqual(window.hint(), "DESTINATION : Aucune destination active")

        # Without a destination the card asks for one; cancelling it opens nothing.
        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", DESTINATION, "15000")
        bench.ui("click", DESTINATION, "ANNULER")
        bench.ui("gone", DESTINATION, "10000")
        stays(lambda: not window.exists(BACKUP), 1.0, "no backup dialog once the destination was cancelled")

        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", DESTINATION, "15000")
        bench.ui("check", DESTINATION, "E:")
        bench.ui("type", DESTINATION, "class=ComboBox", "Ancien PC")
        bench.ui("click", DESTINATION, "VALIDER")
        dialog = bench.ui("wait", BACKUP, "15000")[0]
        self.assertEqual(dialog["client"], [520, 464])
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\Ancien PC")

        names = combo(BACKUP)
        self.assertEqual(names["items"], ["Ancien PC", "bravo", "Zulu"], "sorted by name, hidden ones left out")
        self.assertEqual(names["text"], "Ancien PC")
        self.assertEqual(names["rect"], [21, 77, 495, 104])
        for text, (x, y) in FOLDER_BOXES:
            box = window.control(text, BACKUP)
            self.assertEqual(box["rect"], [x, y, x + 220, y + 29], text)
        self.assertEqual(folder_boxes(BACKUP), boxes_ticked([]))
        self.assertTrue(window.control(VERIFY, BACKUP)["checked"])
        self.assertEqual(window.control(VERIFY, BACKUP)["rect"], [24, 266, 504, 295])
        texts = [c["text"] for c in window.controls(BACKUP)]
        for label in ("SAUVEGARDER MES FICHIERS", "Choisis un dossier PC existant, ou saisis un nouveau nom.",
                      "COCHE LES DOSSIERS À COPIER", "Destination : E:\\Sauvegarde Tools Orvane\\<Nom PC>",
                      "LANCER LA SAUVEGARDE", "ANNULER"):
            self.assertIn(label, texts)
        time.sleep(0.5)  # no message tells when the dialog has finished painting
        bench.screenshot("files-backup-dialog")

        # Refusals keep the dialog open as the user left it.
        bench.ui("click", BACKUP, "LANCER LA SAUVEGARDE")
        self.assertEqual(window.box("Backup", 0)["text"], "Coche au moins un dossier à sauvegarder.")
        bench.ui("check", BACKUP, "Mes documents")
        for bad in ("CON", "lpt1.txt", "PC.", "a:b", "x" * 91, "   "):
            bench.ui("type", BACKUP, "class=ComboBox", bad)
            bench.ui("click", BACKUP, "LANCER LA SAUVEGARDE")
            self.assertEqual(window.box("Backup", 0)["text"], "Nom de dossier incorrect.", bad)
        self.assertFalse((root / "CON").exists())

        # An existing PC folder asks first; Non stays.
        bench.ui("type", BACKUP, "class=ComboBox", "Ancien PC")
        bench.ui("click", BACKUP, "LANCER LA SAUVEGARDE")
        question = window.box("Backup existant", 1)
        self.assertEqual(question["text"], "Mettre à jour la sauvegarde existante :\r\n"
                                           "E:\\Sauvegarde Tools Orvane\\Ancien PC ?\r\n\r\n"
                                           "Les fichiers supplémentaires déjà sauvegardés ne seront pas supprimés.")
        self.assertEqual(len(question["buttons"]), 2)
        self.assertTrue(window.exists(BACKUP))
        self.assertEqual(folder_boxes(BACKUP)["Mes documents"], (True, True))

        # ANNULER starts nothing; the verify box is ticked again at the next opening.
        bench.ui("check", BACKUP, VERIFY, "off")
        bench.ui("click", BACKUP, "ANNULER")
        bench.ui("gone", BACKUP, "10000")
        self.assertFalse(window.exists("Orvane - Progression"))
        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", BACKUP, "15000")  # a usable destination: no question
        self.assertFalse(window.exists(DESTINATION))
        self.assertTrue(window.control(VERIFY, BACKUP)["checked"])
        self.assertEqual(folder_boxes(BACKUP), boxes_ticked([]))

        # A new name, spaces around it: it becomes the destination and the job's target.
        bench.ui("type", BACKUP, "class=ComboBox", "  Nouveau PC  ")
        bench.ui("check", BACKUP, "Mes documents")
        worker, outcome = self.launch_job(BACKUP, "LANCER LA SAUVEGARDE")
        self.assertEqual(worker["Action"], "FilesBackup")
        self.assertEqual(worker["Target"], "E:\\Sauvegarde Tools Orvane\\Nouveau PC")
        self.assertEqual(worker["Selections"], "Documents")
        self.assertTrue(worker.get("VerifyCopy"))
        self.assertNotIn("OverwriteExisting", worker)
        self.assertNotIn("unexpected", worker)
        self.assert_job(outcome, "FilesBackup")
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\Nouveau PC")
        self.assertEqual(read_destination(bench), {"Drive": "E:", "PC": "Nouveau PC", "Serial": "1A2B3C4D"})
        self.finish()

    def test_root_folder_that_cannot_be_made_then_printers_without_verify(self):
        drive = self.drive("E")
        drive.mkdir()
        (drive / ROOT).write_text("not a folder")
        bench.map_drive("E", drive)
        write_destination(bench, "E:", "PC")
        self.start()
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\PC")

        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", BACKUP, "15000")
        self.assertEqual(combo(BACKUP)["items"], [])
        bench.ui("type", BACKUP, "class=ComboBox", "PC 2")
        bench.ui("check", BACKUP, "Mon Bureau")
        with window.watch_workers() as watch:
            bench.ui("click", BACKUP, "LANCER LA SAUVEGARDE")
            bench.ui("gone", BACKUP, "10000")
            box = window.message("Backup")
            self.assertRegex(box["text"], r"^E: inaccessible : .+")
            bench.ui("click", "Backup", "OK")
            stays(lambda: not watch.workers(), 1.0, "no job once the root folder could not be made")
        self.assertFalse(window.exists("Orvane - Progression"))
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\PC", "destination unchanged")
        self.assertEqual(read_destination(bench)["PC"], "PC")

        # Once the way is free the root is made; the printers alone would do, here with Bureau.
        (drive / ROOT).unlink()
        bench.ui("click", TITLE, BACKUP_CARD)
        bench.ui("wait", BACKUP, "15000")
        bench.ui("type", BACKUP, "class=ComboBox", "PC 2")
        bench.ui("check", BACKUP, "Mes imprimantes")
        bench.ui("check", BACKUP, "Mon Bureau")
        bench.ui("check", BACKUP, VERIFY, "off")
        worker, outcome = self.launch_job(BACKUP, "LANCER LA SAUVEGARDE")
        self.assertTrue((drive / ROOT).is_dir())
        self.assertEqual(worker["Target"], "E:\\Sauvegarde Tools Orvane\\PC 2")
        self.assertEqual(worker["Selections"], "Bureau,Imprimantes")
        self.assertNotIn("VerifyCopy", worker)
        self.assertNotIn("OverwriteExisting", worker)
        self.assert_job(outcome, "FilesBackup")
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\PC 2")
        self.finish()

    # ---- restore -----------------------------------------------------------------------

    def test_restore_lists_backups_offers_what_each_holds_and_asks_about_existing_files(self):
        # Nothing to restore: a warning, no dialog.
        self.start()
        bench.ui("click", TITLE, RESTORE_CARD)
        box = window.message("Restauration")
        self.assertEqual(box["text"], "Aucune sauvegarde trouvée dans les dossiers Orvane sur D:.")
        bench.ui("click", "Restauration", "OK")
        stays(lambda: not window.exists(RESTORE), 1.0, "no restore dialog without a backup")
        self.finish()

        older = self.drive("D") / "Sauvegardes Orvane" / "Vieux PC"
        (older / "Mes documents").mkdir(parents=True)
        alpha = self.drive("E") / ROOT / "PC Alpha"
        for folder in ("Bureau", "Mes documents", "Imprimantes"):
            (alpha / folder).mkdir(parents=True)
        (alpha / "Imprimantes" / "Configuration-Imprimantes.printerExport").write_bytes(b"export")
        beta = self.drive("E") / ROOT / "PC Beta"
        for folder in ("Mes images", "Ma musique", "Imprimantes"):  # the printers folder holds no export
            (beta / folder).mkdir(parents=True)
        (beta / "Téléchargements").write_text("a file, not a folder")
        (self.drive("E") / ROOT / ".cache").mkdir()
        other = self.drive("F") / ROOT / "PC Alpha"  # the same label as on E:
        (other / "Ma musique" / "Album").mkdir(parents=True)
        (other / "Ma musique" / "Album" / "piste.mp3").write_bytes(b"ID3")
        for letter in "DEF":
            bench.map_drive(letter, self.drive(letter), restart=False)
        bench.restart_wine()
        self.start()

        bench.ui("click", TITLE, RESTORE_CARD)
        dialog = bench.ui("wait", RESTORE, "15000")[0]
        self.assertEqual(dialog["client"], [520, 424])
        backups = combo(RESTORE)
        self.assertEqual(backups["items"], ["Vieux PC  [Sauvegardes Orvane]", "PC Alpha  [Sauvegarde Tools Orvane]",
                                            "PC Beta  [Sauvegarde Tools Orvane]",
                                            "PC Alpha  [Sauvegarde Tools Orvane]"])
        self.assertEqual(backups["selected"], 0)
        self.assertEqual(backups["rect"], [21, 77, 495, 104])
        for text, (x, y) in FOLDER_BOXES:
            self.assertEqual(window.control(text, RESTORE)["rect"], [x, y, x + 220, y + 29], text)
        texts = [c["text"] for c in window.controls(RESTORE)]
        for label in ("RESTAURER MES FICHIERS", "Choisis la sauvegarde et les dossiers à récupérer.",
                      "DOSSIERS À RESTAURER",
                      "Les fichiers déjà présents peuvent être conservés. Aucun fichier n'est supprimé.",
                      "LANCER LA RESTAURATION", "ANNULER"):
            self.assertIn(label, texts)
        self.assertEqual(folder_boxes(RESTORE), boxes_state(["Mes documents"]))

        bench.ui("choose", RESTORE, "class=ComboBox", "1")
        self.assertEqual(folder_boxes(RESTORE), boxes_state(["Mon Bureau", "Mes documents", "Mes imprimantes"]))
        time.sleep(0.5)  # no message tells when the dialog has finished painting
        bench.screenshot("files-restore-dialog")
        bench.ui("choose", RESTORE, "class=ComboBox", "2")
        self.assertEqual(folder_boxes(RESTORE), boxes_state(["Mes images", "Ma musique"]))
        bench.ui("choose", RESTORE, "class=ComboBox", "3")
        self.assertEqual(folder_boxes(RESTORE), boxes_state(["Ma musique"]), "the F: backup, not the E: one")
        # An earlier choice of the user is replaced at each change.
        bench.ui("check", RESTORE, "Ma musique", "off")
        bench.ui("choose", RESTORE, "class=ComboBox", "2")
        bench.ui("choose", RESTORE, "class=ComboBox", "3")
        self.assertEqual(folder_boxes(RESTORE)["Ma musique"], (True, True))

        bench.ui("check", RESTORE, "Ma musique", "off")
        bench.ui("click", RESTORE, "LANCER LA RESTAURATION")
        self.assertEqual(window.box("Restauration", 0)["text"], "Choisis au moins un dossier à restaurer.")
        bench.ui("check", RESTORE, "Ma musique")

        # The three-way question: Non by default; Annuler stays.
        bench.ui("click", RESTORE, "LANCER LA RESTAURATION")
        question = window.message("Gestion des fichiers existants")
        self.assertEqual(question["text"], "Restaurer les dossiers sélectionnés de :\r\n"
                                           "F:\\Sauvegarde Tools Orvane\\PC Alpha\r\n\r\n"
                                           "OUI = remplacer les fichiers portant le même nom.\r\n"
                                           "NON = conserver les fichiers déjà présents (recommandé).\r\n"
                                           "ANNULER = ne rien restaurer.")
        self.assertEqual(len(question["buttons"]), 3)
        buttons = sorted((c for c in window.controls("Gestion des fichiers existants") if c["class"] == "Button"),
                         key=lambda c: c["rect"][0])
        self.assertEqual([c["style"] & 0xF == 1 for c in buttons], [False, True, False], "Non is the default")
        bench.ui("click", "Gestion des fichiers existants", question["buttons"][2])
        bench.ui("gone", "Gestion des fichiers existants", "10000")
        self.assertTrue(window.exists(RESTORE))

        # Oui: replace. The restored backup's drive and name become the destination.
        worker, outcome = self.launch_job(RESTORE, "LANCER LA RESTAURATION", "Gestion des fichiers existants", 0)
        self.assertEqual(worker["Action"], "FilesRestore")
        self.assertEqual(worker["Target"], "F:\\Sauvegarde Tools Orvane\\PC Alpha")
        self.assertEqual(worker["Selections"], "Musique")
        self.assertTrue(worker.get("OverwriteExisting"))
        self.assertNotIn("VerifyCopy", worker)
        self.assertNotIn("unexpected", worker)
        self.assert_job(outcome, "FilesRestore")
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : F:\\Sauvegarde Tools Orvane\\PC Alpha")
        self.assertEqual(read_destination(bench)["Drive"], "F:")

        # Non: keep. A backup under a legacy root is restored from where it is; the destination
        # becomes the folder of that name under the drive's root folder.
        bench.ui("click", TITLE, RESTORE_CARD)
        bench.ui("wait", RESTORE, "15000")
        self.assertEqual(combo(RESTORE)["items"][0], "PC Alpha  [Sauvegarde Tools Orvane]",
                         "the current root comes first")
        items = combo(RESTORE)["items"]
        bench.ui("choose", RESTORE, "class=ComboBox", str(items.index("Vieux PC  [Sauvegardes Orvane]")))
        self.assertEqual(folder_boxes(RESTORE), boxes_state(["Mes documents"]))
        worker, outcome = self.launch_job(RESTORE, "LANCER LA RESTAURATION", "Gestion des fichiers existants", 1)
        self.assertEqual(worker["Target"], "D:\\Sauvegardes Orvane\\Vieux PC")
        self.assertEqual(worker["Selections"], "Documents")
        self.assertNotIn("OverwriteExisting", worker)
        self.assert_job(outcome, "FilesRestore")
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : D:\\Sauvegarde Tools Orvane\\Vieux PC")
        self.finish()

    # ---- a whole backup and restore with the copy worker ------------------------------------

    def test_backup_then_again_then_restore_into_an_empty_documents_folder(self):
        documents = self.work / "user" / "Documents"
        files = {"lettre.txt": b"Bonjour\r\n", "Factures/2026/mars é.pdf": b"%PDF" + bytes(range(256)) * 40,
                 "photos/été 日本 \U0001F600.jpg": b"\xff\xd8" + b"x" * 300_000}
        for name, content in files.items():
            (documents / name).parent.mkdir(parents=True, exist_ok=True)
            (documents / name).write_bytes(content)
        total = sum(len(c) for c in files.values())
        bench.map_drive("E", self.drive("E"), serial="1a2b3c4d")
        write_destination(bench, "E:", "Atelier", "1A2B3C4D")
        self.start()

        def backup():
            bench.ui("click", TITLE, BACKUP_CARD)
            bench.ui("wait", BACKUP, "15000")
            bench.ui("type", BACKUP, "class=ComboBox", "PC Test")
            bench.ui("check", BACKUP, "Mes documents")
            self.assertTrue(window.control(VERIFY, BACKUP)["checked"])
            with window.watch_workers():
                bench.ui("click", BACKUP, "LANCER LA SAUVEGARDE")
                if bench.ui("msgbox", "Backup existant", "3000", check=False):
                    window.box("Backup existant", 0)
                bench.ui("gone", BACKUP, "10000")
                outcome = window.wait_outcome(120)
            bench.ui("click", outcome["title"], "OK")
            return outcome

        gigabytes = str((Decimal(total) / 1024 ** 3).quantize(Decimal("0.01"), ROUND_HALF_EVEN).normalize())
        first = backup()
        self.assertEqual(first["title"], "Orvane - Terminé", first["text"])
        self.assertIn(f"3 fichier(s) copiés ({gigabytes} Go), 0 déjà présents, 0 erreur(s).", first["text"])
        copy = self.drive("E") / ROOT / "PC Test" / "Mes documents"
        for name, content in files.items():
            self.assertEqual((copy / name).read_bytes(), content, name)
        self.assertEqual(list(copy.rglob(".orvane-partial-*")), [])

        second = backup()
        self.assertIn("0 fichier(s) copiés (0 Go), 3 déjà présents, 0 erreur(s).", second["text"])

        # Restore into an empty Documents folder of the test user.
        shutil.rmtree(documents)
        documents.mkdir()
        bench.ui("click", TITLE, RESTORE_CARD)
        bench.ui("wait", RESTORE, "15000")
        self.assertIn("PC Test  [Sauvegarde Tools Orvane]", combo(RESTORE)["items"])
        bench.ui("choose", RESTORE, "class=ComboBox", str(combo(RESTORE)["items"].index(
            "PC Test  [Sauvegarde Tools Orvane]")))
        for text in BOX_TEXTS:
            if text != "Mes documents" and folder_boxes(RESTORE)[text][1]:
                bench.ui("check", RESTORE, text, "off")
        self.assertEqual(folder_boxes(RESTORE)["Mes documents"], (True, True))
        with window.watch_workers() as watch:
            bench.ui("click", RESTORE, "LANCER LA RESTAURATION")
            if bench.ui("msgbox", "Gestion des fichiers existants", "3000", check=False):
                window.box("Gestion des fichiers existants", 1)
            bench.ui("gone", RESTORE, "10000")
            outcome = window.wait_outcome(120)
        bench.ui("click", outcome["title"], "OK")
        self.assertEqual(outcome["title"], "Orvane - Terminé", outcome["text"])
        self.assertEqual([w["Selections"] for w in watch.workers()], ["Documents"])
        for name, content in files.items():
            self.assertEqual((documents / name).read_bytes(), content, name)
        self.finish()


if __name__ == "__main__":
    unittest.main()
