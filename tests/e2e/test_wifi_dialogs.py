"""Card 20 in the real toolbox under Wine: the Wi-Fi dialog, its jobs (with a fake netsh.exe),
and the archive editor. Archives are checked with, and prepared by, the independent reader and
writer of orvane_wifi.py. The worker's arguments are read from outside while it runs."""

import io
import shutil
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, destination_file, wait_until,
                          write_destination)
from orvane_wifi import netsh_scenario, open_archive, profile_files, seal, zip_entries

bench = Bench()
window = Toolbox(bench)

WIFI = "Orvane - MES RÉSEAUX WI-FI"
EDITOR = "Orvane - Lire et nettoyer mes sauvegardes Wi-Fi"
PICKER = "Sélectionner une archive Wi-Fi Orvane"
CARD = "20   MES RÉSEAUX WI-FI"
TAB = "OUTILS AVANCÉS"
ROOT = "Sauvegarde Tools Orvane"
PASSWORD = "Été à Zürich 2024"
ARCHIVE = "Tous-les-reseaux.orvwifi"
BULLETS = "\u2022" * 8


def zip_of(entries: dict) -> bytes:
    stream = io.BytesIO()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries.items():
            archive.writestr(name, data)
    return stream.getvalue()


class WifiDialogs(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        self.work = Path(tempfile.mkdtemp(prefix="orvane-wifi-dialogs-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.root = self.work / "e" / ROOT
        for name in ("Atelier", "bravo"):
            (self.root / name).mkdir(parents=True)
        bench.map_drive("E", self.work / "e", serial="5a6b7c8d")
        write_destination(bench, "E:", "Atelier", "5a6b7c8d")
        self.pc = self.root / "Atelier"
        self.archive = self.pc / "WiFi" / ARCHIVE
        bench.install_fake("netsh.exe", netsh_scenario("C:\\orvane-fakes"))
        self.addCleanup(bench.remove_fake, "netsh.exe")
        shutil.rmtree(bench.fake_dir / "imported", ignore_errors=True)

    def tearDown(self):
        window.end(EDITOR, PICKER, WIFI)
        bench.unmap_backup_drives()
        destination_file(bench).unlink(missing_ok=True)

    def start(self):
        window.start(env=bench.env(bench.fake_overrides("netsh.exe")))
        bench.ui("click", TITLE, TAB)

    def finish(self):
        self.assertEqual(window.close(), 0)

    def open_dialog(self, password: str | None = PASSWORD) -> dict:
        bench.ui("click", TITLE, CARD)
        dialog = bench.ui("wait", WIFI, "15000")[0]
        if password is not None:
            bench.ui("type", WIFI, "class=Edit", password)
        return dialog

    def run_job(self, button: str):
        with window.watch_workers() as watch:
            bench.ui("click", WIFI, button)
            bench.ui("gone", WIFI, "10000")
            outcome = window.wait_outcome(120)
        bench.ui("click", outcome["title"], "OK")
        # Under Wine a process the worker starts shows the worker's arguments for a moment, before
        # its own program replaces it: one argument list is one worker.
        unique = {tuple(args): pid for pid, args in watch.seen.items()}
        watch.seen = {pid: list(args) for args, pid in unique.items()}
        workers = watch.workers()
        self.assertEqual(len(workers), 1, watch.seen)
        for args in watch.seen.values():
            for arg in args:
                self.assertNotIn(PASSWORD, arg, "the password on the worker's command line")
        return workers[0], outcome

    def grid(self) -> tuple[list, list]:
        lines = bench.ui("grid", EDITOR, "class=SysListView32")
        return lines[0]["headers"], [(line["checked"], line["cells"]) for line in lines[1:]]

    # ---- the dialog and its jobs -------------------------------------------------------------

    def test_places_backup_and_restore(self):
        self.start()
        dialog = self.open_dialog(password=None)
        self.assertEqual(dialog["client"], [536, 435])
        combo = next(c for c in window.controls(WIFI) if c["class"] == "ComboBox")
        self.assertEqual(combo["items"][:2], ["BUREAU WINDOWS — Sauvegarde Wi-Fi Orvane",
                                              "DISQUE C: — Sauvegarde Wi-Fi Orvane"])
        self.assertIn(f"Atelier [{ROOT}]", combo["items"])
        self.assertIn(f"bravo [{ROOT}]", combo["items"])
        self.assertEqual(len(combo["items"]), 4, "the destination's folder is listed once")
        self.assertEqual(combo["text"], f"Atelier [{ROOT}]", "the destination's item is selected")
        time.sleep(0.5)
        bench.screenshot("wifi-dialog")

        # Refusals keep the dialog open.
        bench.ui("type", WIFI, "class=Edit", "court")
        bench.ui("click", WIFI, "SAUVEGARDER TOUS")
        self.assertEqual(window.box("Wi-Fi", 0)["text"], "Utilise un mot de passe de 8 caractères au minimum.")
        bench.ui("click", WIFI, "RESTAURER TOUS")
        self.assertEqual(window.box("Wi-Fi", 0)["text"], "Renseigne le mot de passe de ton archive.")
        bench.ui("type", WIFI, "class=Edit", PASSWORD)
        bench.ui("click", WIFI, "RESTAURER TOUS")
        self.assertEqual(window.box("Wi-Fi", 0)["text"], "Pas d'archive Wi-Fi dans ce dossier.")

        worker, outcome = self.run_job("SAUVEGARDER TOUS")
        self.assertEqual(outcome["title"], "Orvane - Terminé", outcome["text"])
        self.assertEqual(worker["Action"], "WiFiBackup")
        self.assertEqual(worker["Target"], f"E:\\{ROOT}\\Atelier")
        self.assertRegex(worker["PasswordFile"], r"\\Orvane_WiFiKey_[0-9a-f]{32}\.dat$")
        self.assertEqual(list(bench.temp_dir().glob("Orvane_WiFiKey_*")), [], "the password file is removed")
        entries = zip_entries(open_archive(self.archive.read_bytes(), PASSWORD))
        self.assertEqual(sorted(entries), sorted(profile_files()))
        for path in self.work.rglob("*"):
            if path.is_file():
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertNotIn(PASSWORD.encode(encoding), path.read_bytes(), path)

        self.open_dialog()
        worker, outcome = self.run_job("RESTAURER TOUS")
        self.assertEqual(outcome["title"], "Orvane - Terminé", outcome["text"])
        self.assertEqual(worker["Action"], "WiFiRestore")
        adds = [call for call in bench.fake_calls("netsh.exe") if call["args"][1] == "add"]
        self.assertEqual(len(adds), 5)
        self.finish()

    # ---- the editor --------------------------------------------------------------------------

    def test_the_place_on_c_is_private_and_a_link_there_refused(self):
        place_win = "C:\\Sauvegarde Wi-Fi Orvane"
        place = bench.unix_path(place_win)

        def remove_place():
            if place.is_symlink():
                place.unlink()
            shutil.rmtree(place, ignore_errors=True)
        remove_place()
        self.addCleanup(remove_place)

        self.start()
        self.open_dialog()
        bench.ui("choose", WIFI, "class=ComboBox", "1")
        worker, outcome = self.run_job("SAUVEGARDER TOUS")
        self.assertEqual(outcome["title"], "Orvane - Terminé", outcome["text"])
        self.assertEqual(worker["Target"], place_win)
        self.assertTrue((place / "WiFi" / ARCHIVE).is_file())
        # The folder's list, read back: the user and Administrators, nothing inherited from C:.
        answer = self.work / "acl.txt"
        run = bench.run(bench.artifact("orvane_wifi_tool"), "access-list", place_win, Bench.windows_path(answer))
        self.assertEqual(run.returncode, 0, run.stderr)
        acl, user = answer.read_text().splitlines()
        if acl.startswith("D:P"):
            self.assertEqual(acl, f"D:P(A;OICI;FA;;;{user})(A;OICI;FA;;;BA)")
        else:
            # Wine keeps no access list here: it reads back one made from the Unix permissions.
            print(f"this system reads back no stored access list ({acl})")

        # The same name made a link to another folder: refused before any job, nothing written there.
        remove_place()
        elsewhere = self.work / "ailleurs"
        elsewhere.mkdir()
        place.symlink_to(elsewhere, target_is_directory=True)
        for button in ("SAUVEGARDER TOUS", "RESTAURER TOUS"):
            with self.subTest(button):
                self.open_dialog()
                bench.ui("choose", WIFI, "class=ComboBox", "1")
                if button == "RESTAURER TOUS":
                    (elsewhere / "WiFi").mkdir(exist_ok=True)
                    (elsewhere / "WiFi" / ARCHIVE).write_bytes(b"archive")
                bench.ui("click", WIFI, button)
                box = window.box("Wi-Fi", 0)
                self.assertEqual(box["text"], f"Le dossier {place_win} est un lien (jonction ou lien symbolique) : "
                                              "choisis un autre emplacement.")
                self.assertEqual(list(bench.temp_dir().glob("Orvane_WiFiKey_*")), [])
        self.assertEqual(sorted(p.name for p in elsewhere.rglob("*")), sorted(["WiFi", ARCHIVE]))
        self.assertEqual(bench.fake_calls("netsh.exe")[1:], [], "no job after the first")
        self.finish()

    def test_password_files_left_by_a_killed_window_go_at_the_next_start(self):
        temp = bench.temp_dir()
        # A window killed while its Wi-Fi job runs (the export takes its time).
        bench.install_fake("netsh.exe", netsh_scenario("C:\\orvane-fakes", export={"delay_ms": 20000}))
        self.start()
        self.open_dialog()
        bench.ui("click", WIFI, "SAUVEGARDER TOUS")
        keys = wait_until(lambda: list(temp.glob("Orvane_WiFiKey_*")), 30, "the password file")
        window.process.kill()
        window.process.wait(timeout=30)
        bench.restart_wine()  # the worker and its tool go too

        # Files an ended window left (by the toolbox's names), and files of other names that stay.
        hex32 = "0123456789abcdef" * 2
        left = [temp / f"Orvane_Key_{hex32}.dat", temp / f"Orvane_WiFiKey_{hex32}.dat"]
        kept = [temp / f"Orvane_Key_{hex32.upper()}.dat", temp / f"Orvane_Key_{hex32}.dat.bak",
                temp / "Orvane_Key_court.dat"]
        for path in left + kept:
            path.write_bytes(b"protege")
        self.addCleanup(lambda: [p.unlink(missing_ok=True) for p in kept])

        self.start()
        wait_until(lambda: not any(p.exists() for p in left + keys), 30, "the leftovers removed")
        self.assertEqual([p for p in kept if not p.exists()], [])
        self.finish()

    def test_editor_lists_reveals_and_removes(self):
        profiles = profile_files()
        self.archive.parent.mkdir(parents=True)
        original = seal(zip_of({**profiles, "lisez-moi.txt": b"notes"}), PASSWORD)
        self.archive.write_bytes(original)
        self.start()
        self.open_dialog()
        bench.ui("click", WIFI, "LIRE / MODIFIER UNE SAUVEGARDE WI-FI")
        editor = bench.ui("wait", EDITOR, "30000")[0]
        self.assertEqual(editor["client"], [710, 484])
        self.assertFalse(window.exists(WIFI))
        texts = [c["text"] for c in window.controls(EDITOR)]
        self.assertIn(f"Archive : {ARCHIVE}   |   5 profil(s)", texts)
        headers, rows = self.grid()
        self.assertEqual(headers, ["Supprimer", "Réseau Wi-Fi", "Sécurité", "Mot de passe"])
        expected = [("Box_Maison", "WPA2PSK", "cle-maison-2024"), ("Café de l'Été", "WPA3SAE", "Sésame ouvre-toi"),
                    ("Gare_Libre", "open", None), ("Entreprise", "WPA2", None),
                    ("Hotel Paris", "WPA2PSK", "chambre 42 & co")]
        self.assertEqual(rows, [(False, ["", name, security, BULLETS if key else "Non disponible"])
                                for name, security, key in expected])
        time.sleep(0.5)
        bench.screenshot("wifi-editor")
        bench.ui("check", EDITOR, "Afficher les mots de passe Wi-Fi")
        self.assertEqual([cells[3] for _, cells in self.grid()[1]],
                         [key or "Non disponible" for _, _, key in expected])
        bench.ui("check", EDITOR, "Afficher les mots de passe Wi-Fi", "off")
        self.assertEqual([cells[3] for _, cells in self.grid()[1]][0], BULLETS)

        # Nothing ticked, then everything ticked: refused, the archive untouched.
        bench.ui("click", EDITOR, "ENREGISTRER LES SUPPRESSIONS")
        self.assertEqual(window.box("Wi-Fi", 0)["text"], "Coche les réseaux à retirer de la sauvegarde.")
        for row in range(5):
            bench.ui("gridcheck", EDITOR, "class=SysListView32", str(row), "on")
        bench.ui("click", EDITOR, "ENREGISTRER LES SUPPRESSIONS")
        self.assertEqual(window.box("Wi-Fi", 0)["text"],
                         "Impossible de vider complètement l'archive. Conserve au moins un réseau.")
        self.assertEqual(self.archive.read_bytes(), original)

        # Two removed: three left under a new salt, the five-network version as the .bak.
        for row in (0, 2, 4):
            bench.ui("gridcheck", EDITOR, "class=SysListView32", str(row), "off")
        bench.ui("click", EDITOR, "ENREGISTRER LES SUPPRESSIONS")
        question = window.box("Confirmer la modification", 0)
        self.assertEqual(question["text"], "Retirer 2 réseau(x) de cette archive ?\r\n\r\nLes réseaux enregistrés dans "
                                           "Windows ne seront pas modifiés.\r\nUne copie .bak sera conservée.")
        done = window.box("Wi-Fi : terminé", 0)
        archive_win = f"E:\\{ROOT}\\Atelier\\WiFi\\{ARCHIVE}"
        self.assertEqual(done["text"], f"2 réseau(x) retiré(s) de la sauvegarde.\r\n\r\nAncienne archive conservée : "
                                       f"{archive_win}.bak")
        bench.ui("gone", EDITOR, "10000")
        saved = self.archive.read_bytes()
        self.assertNotEqual(saved[8:40], original[8:40])
        self.assertEqual(list(zip_entries(open_archive(saved, PASSWORD))),
                         ["Wi-Fi-Box_Maison.xml", "Wi-Fi-Gare_Libre.xml", "Wi-Fi-Hotel Paris.xml", "lisez-moi.txt"])
        self.assertEqual((self.archive.parent / (ARCHIVE + ".bak")).read_bytes(), original)
        self.assertEqual(sorted(p.name for p in self.archive.parent.iterdir()), [ARCHIVE, ARCHIVE + ".bak"])
        self.finish()

    def test_editor_refusals(self):
        self.archive.parent.mkdir(parents=True)
        self.archive.write_bytes(seal(zip_of(profile_files()), "un autre mot de passe"))
        self.start()
        # No password: refused in the dialog.
        self.open_dialog(password=None)
        bench.ui("click", WIFI, "LIRE / MODIFIER UNE SAUVEGARDE WI-FI")
        self.assertEqual(window.box("Wi-Fi", 0)["text"], "Saisis le mot de passe de ton archive.")
        # A wrong password: the memory pair's message.
        bench.ui("type", WIFI, "class=Edit", "court")  # no minimum length for reading
        bench.ui("click", WIFI, "LIRE / MODIFIER UNE SAUVEGARDE WI-FI")
        box = window.box("Orvane - Wi-Fi", 0)
        self.assertEqual(box["text"], "Lecture impossible : Mot de passe incorrect ou sauvegarde Wi-Fi endommagee.")
        self.assertFalse(window.exists(EDITOR))

        # A folder without archive opens the file picker; cancelling it stays in the dialog.
        self.open_dialog()
        bench.ui("choose", WIFI, "class=ComboBox", "3")  # bravo
        bench.ui("click", WIFI, "LIRE / MODIFIER UNE SAUVEGARDE WI-FI")
        bench.ui("wait", PICKER, "15000")
        bench.ui("close", PICKER)
        bench.ui("gone", PICKER, "10000")
        self.assertTrue(window.exists(WIFI))

        # Picking a file that is not an archive: the memory pair's not-recognised message.
        other = self.root / "bravo" / "notes.orvwifi"
        other.write_bytes(b"ORVWIFI1 mais trop court")
        bench.ui("click", WIFI, "LIRE / MODIFIER UNE SAUVEGARDE WI-FI")
        bench.ui("wait", PICKER, "15000")
        bench.ui("type", PICKER, "class=Edit", f"E:\\{ROOT}\\bravo\\notes.orvwifi")
        bench.ui("click", PICKER, "Open")
        box = window.box("Orvane - Wi-Fi", 0)
        self.assertEqual(box["text"], "Lecture impossible : Ce fichier n'est pas une archive Wi-Fi Orvane reconnue.")
        self.assertFalse(window.exists(WIFI))
        self.finish()


if __name__ == "__main__":
    unittest.main(verbosity=2)
