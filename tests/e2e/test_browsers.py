"""Browser favourites under Wine: the worker (OrvaneToolbox.exe -Action BrowserBackup /
BrowserRestore) on real profile folders in the test user's %LOCALAPPDATA% of the prefix, a
restore refused while a program started under the browser's process name runs, and card 11's
dialog in the real toolbox with the backup drive E: mapped to a folder of the test."""

import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, check_worker_end,
                          destination_file, wait_until, write_destination)

bench = Bench()
window = Toolbox(bench)

DIALOG = "Orvane - Favoris navigateurs"
CARD = "11   BACKUP NAVIGATEURS"
USER_DATA = {
    "Chrome": ("Google", "Chrome", "User Data"),
    "Edge": ("Microsoft", "Edge", "User Data"),
    "Brave": ("BraveSoftware", "Brave-Browser", "User Data"),
}
# What the tests create below %LOCALAPPDATA%, removed before and after each test.
CREATED = (("Google",), ("Microsoft", "Edge"), ("BraveSoftware",))
STAMP = re.compile(r"^Bookmarks\.avant-orvane-\d{8}-\d{6}$")


def sha256(path: Path) -> str:
    return hashlib.sha256(path.read_bytes()).hexdigest()


def user_data(browser: str) -> Path:
    return bench.local_appdata().joinpath(*USER_DATA[browser])


def bookmarks(browser: str, profile: str, content: bytes) -> Path:
    path = user_data(browser) / profile / "Bookmarks"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)
    return path


def remove_browsers():
    for parts in CREATED:
        shutil.rmtree(bench.local_appdata().joinpath(*parts), ignore_errors=True)


def read_record(path: Path) -> dict:
    return json.loads(path.read_text(encoding="utf-8-sig"))


class BrowserCase(unittest.TestCase):
    def setUp(self):
        remove_browsers()
        self.addCleanup(remove_browsers)
        self.work = Path(tempfile.mkdtemp(prefix="orvane-browsers-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)


class BrowserWorker(BrowserCase):
    def setUp(self):
        super().setUp()
        self.pc = self.work / "Sauvegarde Tools Orvane" / "PC de Zoé"
        self.result = self.work / "Orvane_Result_test.json"
        self.log = self.work / "Orvane_BrowserBackup_test.log"

    def run_worker(self, action, selections):
        self.result.unlink(missing_ok=True)
        w = Bench.windows_path
        run = bench.run(bench.artifact("OrvaneToolbox"), "-Action", action, "-Target", w(self.pc), "-Selections",
                        selections, "-LogPath", w(self.log), "-ResultPath", w(self.result), "-StopPath",
                        w(self.work / "Orvane_Stop_test.flag"))
        record = check_worker_end(run.returncode, self.result, run.stderr)
        # The log holds exactly one line: the message.
        self.assertEqual(self.log.read_bytes(), b"\xef\xbb\xbf" + record["Message"].encode() + b"\r\n")
        self.assertEqual(record["Action"], action)
        self.assertEqual(record["Target"], w(self.pc))
        return record

    def saved(self, browser, profile):
        return self.pc / "Navigateurs" / browser / profile / "Bookmarks"

    def test_backup_and_restore_round_trip_on_a_pc_without_brave(self):
        unicode = json.dumps({"roots": {"bookmark_bar": {"name": "Barre – été ☕ 𝄞 日本 \"œuvre\""}}},
                             ensure_ascii=False).encode()
        large = os.urandom(1 << 20) * 40  # 40 MiB
        chrome = {
            "Default": unicode, "Profile 1": b'{"profil": 1}', "Profile 12": large, "PROFILE 3": b"",
            "System Profile": b"s", "Guest Profile": b"g", "Profile A": b"a", "Profile": b"p", "Profil 4": b"x",
        }
        for profile, content in chrome.items():
            bookmarks("Chrome", profile, content)
        hidden = bookmarks("Chrome", "Profile 7", b"cachee").parent
        subprocess.run(bench.command("attrib.exe", "+h", Bench.windows_path(hidden)), env=bench.env(), check=True,
                       capture_output=True)
        (user_data("Chrome") / "Profile 5").mkdir()  # no Bookmarks
        bookmarks("Edge", "Default", b'{"edge": true}')
        digests = {p: sha256(user_data("Chrome") / p / "Bookmarks") for p in chrome}

        record = self.run_worker("BrowserBackup", "Chrome,Edge,Brave")
        self.assertFalse(record["Success"])
        self.assertEqual(record["Message"], "5 profil(s) de favoris traité(s). Avertissements : Brave absent sur ce PC")
        self.assertEqual(record["Count"], 5)
        saved = sorted(p.name for p in (self.pc / "Navigateurs" / "Chrome").iterdir())
        self.assertEqual(saved, ["Default", "PROFILE 3", "Profile 1", "Profile 12"])
        for profile in saved:
            self.assertEqual(sha256(self.saved("Chrome", profile)), digests[profile], profile)
            self.assertEqual([p.name for p in self.saved("Chrome", profile).parent.iterdir()], ["Bookmarks"])
        self.assertEqual(self.saved("Edge", "Default").read_bytes(), b'{"edge": true}')
        self.assertFalse((self.pc / "Navigateurs" / "Brave").exists())
        receipts = self.pc / ".Orvane-Controles"
        self.assertEqual(sorted(p.name for p in receipts.iterdir()), ["Navigateur-Chrome.json", "Navigateur-Edge.json"])
        receipt = read_record(receipts / "Navigateur-Chrome.json")
        self.assertEqual((receipt["Category"], receipt["Success"], receipt["Verified"], receipt["Notice"]),
                         ("Navigateur-Chrome", True, True, "4 profils vérifiés"))
        self.assertEqual(read_record(receipts / "Navigateur-Edge.json")["Notice"], "1 profils vérifiés")

        # The PC changes: one profile is gone, another edited. The restore brings back every
        # saved profile and keeps a copy of the favourites it replaces.
        shutil.rmtree(user_data("Chrome") / "Profile 12")
        bookmarks("Chrome", "Default", b"favoris modifies")
        record = self.run_worker("BrowserRestore", "Chrome,Edge")
        self.assertTrue(record["Success"], record["Message"])
        self.assertEqual(record["Message"], "5 profil(s) de favoris traité(s).")
        for profile in saved:
            self.assertEqual(sha256(user_data("Chrome") / profile / "Bookmarks"), digests[profile], profile)
        self.assertEqual([p.name for p in (user_data("Chrome") / "Profile 12").iterdir()], ["Bookmarks"])
        copies = [p for p in (user_data("Chrome") / "Default").iterdir() if p.name != "Bookmarks"]
        self.assertEqual(len(copies), 1)
        self.assertRegex(copies[0].name, STAMP)
        self.assertEqual(copies[0].read_bytes(), b"favoris modifies")

    def test_restore_stops_at_a_running_browser(self):
        for browser in ("Chrome", "Edge"):
            bookmarks(browser, "Default", f"sauvegarde {browser}".encode())
            self.saved(browser, "Default").parent.mkdir(parents=True)
            shutil.copy(user_data(browser) / "Default" / "Bookmarks", self.saved(browser, "Default"))
            bookmarks(browser, "Default", f"actuel {browser}".encode())

        # A program running under Edge's process name (letter case aside).
        program = self.work / "MsEdge.exe"
        shutil.copy(bench.artifact("orvane_hold_file"), program)
        ready, release = self.work / "pret", self.work / "fin"
        running = bench.popen(program, Bench.windows_path(self.work / "tenu.txt"), Bench.windows_path(ready),
                              Bench.windows_path(release), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(ready.exists, 30, "the program named like Edge")
            record = self.run_worker("BrowserRestore", "Chrome,Edge,Brave")
        finally:
            release.touch()
            running.wait(timeout=30)
        self.assertFalse(record["Success"])
        self.assertEqual(record["Message"], "Ferme complètement Edge avant de restaurer ses favoris.")
        self.assertEqual(record["Count"], 1)
        self.assertEqual((user_data("Chrome") / "Default" / "Bookmarks").read_bytes(), b"sauvegarde Chrome")
        self.assertEqual([p.name for p in (user_data("Edge") / "Default").iterdir()], ["Bookmarks"])
        self.assertEqual((user_data("Edge") / "Default" / "Bookmarks").read_bytes(), b"actuel Edge")

        # Once it has ended, Edge is restored; Brave has no backup.
        record = self.run_worker("BrowserRestore", "Edge,Brave")
        self.assertFalse(record["Success"])
        self.assertEqual(record["Message"], "1 profil(s) de favoris traité(s). Avertissements : Sauvegarde absente : Brave")
        self.assertEqual((user_data("Edge") / "Default" / "Bookmarks").read_bytes(), b"sauvegarde Edge")


class BrowserCard(BrowserCase):
    def setUp(self):
        super().setUp()
        acknowledge_notice(bench)
        write_destination(bench, "E:", "PC de Zoé", "1a2b3c4d")
        self.addCleanup(destination_file(bench).unlink, missing_ok=True)
        self.pc = self.work / "e" / "Sauvegarde Tools Orvane" / "PC de Zoé"
        self.pc.mkdir(parents=True)
        bench.map_drive("E", self.work / "e", serial="1a2b3c4d")
        self.addCleanup(bench.unmap_backup_drives)
        window.start(wait=False)
        self.addCleanup(window.end, DIALOG)
        bench.ui("wait", TITLE, "30000")

    def box(self, title):
        return window.box(title, "OK", 60000)

    def controls(self):
        return window.controls(DIALOG)

    def open_dialog(self):
        bench.ui("click", TITLE, CARD)
        return bench.ui("wait", DIALOG, "15000")[0]

    def test_card_backs_up_and_restores_the_ticked_browsers(self):
        bookmarks("Chrome", "Default", b'{"chrome": "avant"}')
        bookmarks("Edge", "Profile 2", b'{"edge": 2}')

        dialog = self.open_dialog()
        self.assertEqual(dialog["client"], [530, 347])
        controls = self.controls()
        boxes = {c["text"]: c for c in controls if c["text"] in ("Chrome", "Edge", "Brave")}
        for name, x in (("Chrome", 23), ("Edge", 190), ("Brave", 356)):
            self.assertEqual(boxes[name]["rect"], [x, 104, x + 157, 132], name)
            self.assertTrue(boxes[name]["checked"], name)
        texts = [c["text"] for c in controls]
        for label in ("BACKUP NAVIGATEURS", "Choisis les navigateurs (favoris uniquement).",
                      "Destination : E:\\Sauvegarde Tools Orvane\\PC de Zoé",
                      "Pas de mots de passe ni de cookies. Ferme les navigateurs avant de restaurer. "
                      "Une copie des favoris existants sera gardée.", "SAUVEGARDER", "RESTAURER"):
            self.assertIn(label, texts)
        bench.screenshot("browser-dialog")

        # No box ticked: a warning, and the dialog stays, for both buttons.
        for name in ("Chrome", "Edge", "Brave"):
            bench.ui("check", DIALOG, name, "off")
        for button in ("SAUVEGARDER", "RESTAURER"):
            bench.ui("click", DIALOG, button)
            warning = window.box("Favoris", 0)
            self.assertEqual(warning["text"], "Sélectionne au moins un navigateur.")
            self.assertTrue(bench.ui("window", DIALOG, check=False))

        # Chrome and Edge saved into the destination's PC folder.
        bench.ui("check", DIALOG, "Chrome")
        bench.ui("check", DIALOG, "Edge")
        bench.ui("click", DIALOG, "SAUVEGARDER")
        bench.ui("gone", DIALOG, "10000")
        done = self.box("Orvane - Terminé")
        self.assertTrue(done["text"].startswith("Opération terminée !\r\n\r\n2 profil(s) de favoris traité(s)."),
                        done["text"])
        log = bench.unix_path(done["text"].split("Journal : ")[1])
        self.assertRegex(log.name, r"^Orvane_BrowserBackup_\d{8}_\d{6}_[0-9a-f]+\.log$")
        self.assertEqual(log.read_bytes(), "\ufeff2 profil(s) de favoris traité(s).\r\n".encode())
        self.assertEqual((self.pc / "Navigateurs" / "Chrome" / "Default" / "Bookmarks").read_bytes(),
                         b'{"chrome": "avant"}')
        self.assertEqual((self.pc / "Navigateurs" / "Edge" / "Profile 2" / "Bookmarks").read_bytes(), b'{"edge": 2}')
        self.assertTrue((self.pc / ".Orvane-Controles" / "Navigateur-Chrome.json").exists())

        # The restore asks first; Non keeps the dialog, Oui restores from the same PC folder.
        bookmarks("Chrome", "Default", b'{"chrome": "apres"}')
        self.open_dialog()
        bench.ui("check", DIALOG, "Edge", "off")
        bench.ui("check", DIALOG, "Brave", "off")
        bench.ui("click", DIALOG, "RESTAURER")
        question = window.box("Restaurer les favoris", 1)
        self.assertEqual(question["text"], "Restaurer les favoris sélectionnés ? Les favoris actuels seront "
                                           "sauvegardés dans un fichier .avant-orvane.")
        self.assertEqual(len(question["buttons"]), 2)
        self.assertTrue(bench.ui("window", DIALOG, check=False))
        bench.ui("click", DIALOG, "RESTAURER")
        window.box("Restaurer les favoris", 0)
        bench.ui("gone", DIALOG, "10000")
        done = self.box("Orvane - Terminé")
        self.assertIn("1 profil(s) de favoris traité(s).", done["text"])
        self.assertIn("Orvane_BrowserRestore_", done["text"])
        profile = user_data("Chrome") / "Default"
        self.assertEqual((profile / "Bookmarks").read_bytes(), b'{"chrome": "avant"}')
        copies = [p for p in profile.iterdir() if p.name != "Bookmarks"]
        self.assertEqual(len(copies), 1)
        self.assertRegex(copies[0].name, STAMP)
        self.assertEqual(copies[0].read_bytes(), b'{"chrome": "apres"}')


if __name__ == "__main__":
    unittest.main(verbosity=2)
