"""The Wi-Fi worker (modes WiFiBackup and WiFiRestore) run for real under Wine against a fake
netsh.exe in the prefix's system folder (Wine's own netsh.exe is replaced through
WINEDLLOVERRIDES). The archives it writes are opened with the independent reader of
orvane_wifi.py, and the archives it restores are written by the independent writer. The PC
folders lie under the root folder of E: (and of the legacy root on D:), both mapped to folders of
the test; the private work folders under the prefix's {Windows}\\Temp. The refusals before any
tool runs are unit tests (tests/personal/wifi_worker_test.cpp)."""

import json
import os
import re
import shutil
import tempfile
import time
import unittest
import uuid
from pathlib import Path

from orvane_bench import BackupDrives, Bench
from orvane_files import UserFolders
from orvane_wifi import netsh_scenario, open_archive, profile_files, seal, zip_entries

bench = Bench()

PASSWORD = "Mot-de-passe d'été 2024 ÿ"
ARCHIVE = "Tous-les-reseaux.orvwifi"
WRONG = "Mot de passe incorrect ou archive endommagée."
ROOT = "Sauvegarde Tools Orvane"
PLACE = "Sauvegarde Wi-Fi Orvane"
REFUSED = "Emplacement Wi-Fi non autorisé : choisis un des emplacements proposés."


def win(path: Path) -> str:
    return Bench.windows_path(path)


class WifiWorker(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.toolbox = bench.artifact("OrvaneToolbox")
        cls.tool = bench.artifact("orvane_wifi_tool")
        cls.fake_dir = bench.fake_dir
        cls.imported = cls.fake_dir / "imported"
        cls.drives = BackupDrives(bench, "D", "E", prefix="orvane-wifi-drives-")

    @classmethod
    def tearDownClass(cls):
        cls.drives.close()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="orvane-wifi-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.drives.clear()
        self.pc_win = f"E:\\{ROOT}\\PC de l'atelier"
        self.pc = self.drives / "e" / ROOT / "PC de l'atelier"
        self.pc.parent.mkdir(parents=True)
        self.archive = self.pc / "WiFi" / ARCHIVE
        self.archive_win = self.pc_win + "\\WiFi\\" + ARCHIVE
        self.log = self.work / "Orvane_WiFiBackup.log"
        self.result = self.work / "Orvane_Result.json"
        # The worker reads a password file only from the user's temporary folder, as the window writes it.
        self.key = bench.temp_dir() / f"Orvane_WiFiKey_{uuid.uuid4().hex}.dat"
        self.key_win = bench.paths()["TEMP"] + "\\" + self.key.name
        self.addCleanup(self.key.unlink, missing_ok=True)
        self.set_password(PASSWORD)
        self.addCleanup(bench.remove_fake, "netsh.exe")
        shutil.rmtree(self.imported, ignore_errors=True)
        # Private work folders are made in {Windows}\\Temp, never in the user's TEMP.
        self.temp_win = bench.paths()["WINDIR"] + "\\Temp"
        self.temp = bench.unix_path(self.temp_win)
        self.before = set(self.temp.glob("Orvane_WiFi_*"))
        self.user_temp_before = set(bench.temp_dir().glob("Orvane_WiFi_*"))

    def set_password(self, password: str) -> None:
        clear = self.work / "clear.txt"
        clear.write_bytes(password.encode("utf-8"))
        run = bench.run(self.tool, "protect-secret", win(clear), self.key_win)
        clear.unlink()
        self.assertEqual(run.returncode, 0, run.stderr)

    def run_mode(self, action: str, scenario: dict, target: str | None = None) -> tuple[int, dict]:
        bench.install_fake("netsh.exe", scenario)
        self.result.unlink(missing_ok=True)
        process = bench.run(self.toolbox, "-Action", action, "-Target", target or self.pc_win, "-LogPath",
                            win(self.log), "-ResultPath", win(self.result), "-PasswordFile", self.key_win,
                            env=bench.env(overrides=bench.fake_overrides("netsh.exe")), timeout=300)
        record = json.loads(self.result.read_bytes().decode("utf-8-sig"))
        self.assertEqual(set(self.temp.glob("Orvane_WiFi_*")), self.before, "the private work folder was left")
        self.assertEqual(set(bench.temp_dir().glob("Orvane_WiFi_*")), self.user_temp_before,
                         "a work folder was made in the user's TEMP")
        return process.returncode, record

    def scenario(self, **kwargs) -> dict:
        return netsh_scenario("C:\\orvane-fakes", **kwargs)

    def log_lines(self) -> list[str]:
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        return data[3:].decode("utf-8").split("\r\n")[:-1]

    def expect(self, record: dict, action: str, success: bool, message: str, count: int) -> None:
        self.assertEqual(record, {"Action": action, "Target": self.pc_win, "Log": win(self.log), "Count": count,
                                  "Success": success, "Message": message})

    def backup(self) -> dict:
        code, record = self.run_mode("WiFiBackup", self.scenario())
        self.assertEqual(code, 0, record)
        return record

    # ---- backup ----------------------------------------------------------------------------

    def test_backup_of_five_profiles(self):
        record = self.backup()
        archive_win = self.archive_win
        message = f"5 réseau(x) Wi-Fi sauvegardé(s) en archive chiffrée dans : {archive_win}"
        self.expect(record, "WiFiBackup", True, message, 5)
        self.assertEqual(self.log_lines(), [f"Fin : {message}"])

        # The plaintext: one entry per exported file, at the root, names and bytes unchanged.
        entries = zip_entries(open_archive(self.archive.read_bytes(), PASSWORD))
        self.assertEqual(entries, dict(sorted(profile_files().items(), key=lambda item: item[0].lower())))

        receipt = json.loads((self.pc / ".Orvane-Controles" / "WiFi.json").read_bytes().decode("utf-8-sig"))
        self.assertEqual((receipt["Success"], receipt["Verified"], receipt["Notice"]),
                         (True, False, "5 profils archivés et chiffrés."))

        # The export: one call, by the expected arguments, into XML of a private work folder.
        calls = bench.fake_calls("netsh.exe")
        self.assertEqual(len(calls), 1)
        args = calls[0]["args"]
        self.assertEqual(args[:3] + args[4:], ["wlan", "export", "profile", "key=clear"])
        self.assertRegex(args[3], "^folder=" + re.escape(self.temp_win) + r"\\Orvane_WiFi_[0-9a-f]{32}\\XML$")

        # The password is nowhere: not in the tool's command line, the log, the record, or any
        # byte written on the backup drive (UTF-8 and UTF-16), nor any key in clear.
        written = [p for p in [*self.work.rglob("*"), *self.drives.root.rglob("*")] if p.is_file() and p != self.key] + \
                  [bench.fake_dir / "netsh.calls.jsonl"]
        self.assertTrue(written)
        secrets = [PASSWORD] + [key for key in ("cle-maison-2024", "Sésame ouvre-toi", "chambre 42")]
        for path in written:
            data = path.read_bytes()
            for secret in secrets:
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertNotIn(secret.encode(encoding), data, f"{secret!r} in {path}")

        # A second backup replaces the archive: only the newest exists.
        first = self.archive.read_bytes()
        self.backup()
        self.assertNotEqual(self.archive.read_bytes(), first)
        self.assertEqual(sorted(p.name for p in self.archive.parent.iterdir()), [ARCHIVE])

    def test_failed_exports_leave_an_earlier_archive_untouched(self):
        self.archive.parent.mkdir(parents=True)
        self.archive.write_bytes(b"archive precedente")
        cases = [
            ({"exit": 1, "encoding": "oem", "stdout": "Le service de configuration automatique WLAN n'est pas "
              "démarré.\r\nRéessayez.\r\n"},
             "Export Wi-Fi impossible : Le service de configuration automatique WLAN n'est pas démarré. Réessayez."),
            ({"stdout": "Aucun profil.\r\n"}, "Aucun profil Wi-Fi exportable sur ce PC."),
        ]
        for export, message in cases:
            with self.subTest(message):
                self.log.unlink(missing_ok=True)
                code, record = self.run_mode("WiFiBackup", self.scenario(export=export))
                self.assertEqual(code, 1)
                self.expect(record, "WiFiBackup", False, message, 0)
                self.assertEqual(self.log_lines(), [f"ERREUR : {message}"])
                self.assertEqual(self.archive.read_bytes(), b"archive precedente")
                self.assertFalse((self.pc / ".Orvane-Controles").exists())

    def test_a_hard_link_planted_as_the_archive_is_never_written_or_read(self):
        outside = self.work / "hors-sauvegarde.bin"
        outside.write_bytes(b"ne pas toucher")
        self.archive.parent.mkdir(parents=True)
        os.link(outside, self.archive)
        # A backup replaces the link with a fresh archive.
        self.backup()
        self.assertEqual(outside.read_bytes(), b"ne pas toucher")
        self.assertEqual(len(zip_entries(open_archive(self.archive.read_bytes(), PASSWORD))), 5)
        # A restore refuses to read through one.
        self.archive.unlink()
        os.link(outside, self.archive)
        code, record = self.run_mode("WiFiRestore", self.scenario())
        self.assertEqual(code, 1)
        self.expect(record, "WiFiRestore", False,
                    f"Le fichier {self.archive_win} a plusieurs liens physiques : accès refusé.", 0)
        self.assertEqual([call for call in bench.fake_calls("netsh.exe") if call["args"][1] == "add"], [])
        self.assertEqual(outside.read_bytes(), b"ne pas toucher")

    # ---- places ----------------------------------------------------------------------------

    def test_targets_outside_the_places_are_refused_and_nothing_is_made(self):
        """A same-user program may start the worker with any target: only the places the dialog
        offers are taken; anything else is refused before the password is read, netsh runs or a
        folder is made."""
        z_place = self.work / "Disque" / "PC"
        cases = [
            ("C:\\ProgramData\\X\\PC", bench.unix_path("C:\\ProgramData\\X")),
            (f"E:\\{ROOT}", None),
            (f"E:\\{ROOT}\\PC\\WiFi", self.drives / "e" / ROOT / "PC"),
            (f"E:\\{ROOT}\\PC\\..\\..\\Autre", self.drives / "e" / "Autre"),
            ("E:\\Autre\\PC", self.drives / "e" / "Autre"),
            (f"C:\\{PLACE}\\PC", bench.unix_path(f"C:\\{PLACE}")),
            (win(z_place), z_place.parent),
        ]
        for action in ("WiFiBackup", "WiFiRestore"):
            for target, made in cases:
                with self.subTest(action=action, target=target):
                    self.log.unlink(missing_ok=True)
                    code, record = self.run_mode(action, self.scenario(), target=target)
                    self.assertEqual(code, 1)
                    self.assertEqual((record["Success"], record["Message"], record["Count"], record["Target"]),
                                     (False, REFUSED, 0, target))
                    self.assertEqual(self.log_lines(), [f"ERREUR : {REFUSED}"])
                    if made is not None:
                        self.assertFalse(made.exists(), f"{made} was made")
        self.assertEqual(sorted(p.name for p in (self.drives / "e" / ROOT).iterdir()), [])
        self.assertEqual(bench.fake_calls("netsh.exe"), [])

    def test_the_desktop_place_the_drive_place_and_a_legacy_root_are_taken(self):
        """The desktop place is the folder on the user's desktop as the shell gives it (here
        redirected, as OneDrive does): the worker finds it itself. A backup into each place writes
        the archive there; the desktop's archive restores."""
        drive_place = bench.unix_path(f"C:\\{PLACE}")
        self.assertFalse(drive_place.exists())
        self.addCleanup(shutil.rmtree, drive_place, True)
        with UserFolders(bench, self.work / "profil") as folders:
            desktop = folders.paths["Bureau"] / PLACE
            places = [(win(desktop), desktop), (f"C:\\{PLACE}", drive_place),
                      ("D:\\Sauvegardes_Pilotes\\Ancien PC", self.drives / "d" / "Sauvegardes_Pilotes" / "Ancien PC")]
            for target, folder in places:
                with self.subTest(target=target):
                    code, record = self.run_mode("WiFiBackup", self.scenario(), target=target)
                    archive = folder / "WiFi" / ARCHIVE
                    self.assertEqual((code, record["Count"], record["Message"]),
                                     (0, 5, f"5 réseau(x) Wi-Fi sauvegardé(s) en archive chiffrée dans : "
                                            f"{target}\\WiFi\\{ARCHIVE}"), record)
                    self.assertEqual(len(zip_entries(open_archive(archive.read_bytes(), PASSWORD))), 5)
                    self.assertTrue((folder / ".Orvane-Controles" / "WiFi.json").is_file())
            code, record = self.run_mode("WiFiRestore", self.scenario(), target=win(desktop))
            self.assertEqual((code, record["Count"]), (0, 5), record)

    # ---- restore ---------------------------------------------------------------------------

    def test_restore_adds_every_profile_and_logs_a_failed_one(self):
        profiles = profile_files()
        self.archive.parent.mkdir(parents=True)
        # An archive of another writer, with a profile in a sub-folder and a non-XML entry.
        import io
        import zipfile
        stream = io.BytesIO()
        with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
            for index, (name, data) in enumerate(profiles.items()):
                archive.writestr(("Anciens/" if index == 4 else "") + name, data)
            archive.writestr("lisez-moi.txt", b"pas un profil")
        self.archive.write_bytes(seal(stream.getvalue(), PASSWORD))

        # A folder the user made under a work folder's name is not one of ours: it stays.
        stale = self.temp / ("Orvane_WiFi_" + "ab" * 16)
        (stale / "XML").mkdir(parents=True)
        (stale / "XML" / "vieux.xml").write_bytes(b"<cle en clair/>")
        self.addCleanup(shutil.rmtree, stale, True)
        self.before.add(stale)

        code, record = self.run_mode("WiFiRestore", self.scenario(failing="Box_Maison"))
        self.assertEqual((stale / "XML" / "vieux.xml").read_bytes(), b"<cle en clair/>")
        message = ("4 profil(s) Wi-Fi restauré(s) sur 5 présents dans la sauvegarde. Certains Wi-Fi "
                   "d'entreprise peuvent nécessiter une réauthentification.")
        self.assertEqual(code, 0, record)
        self.expect(record, "WiFiRestore", True, message, 4)
        self.assertEqual(self.log_lines(), [
            "Impossible : Wi-Fi-Box_Maison.xml : Le profil n'a pas été ajouté : paramètre incorrect.",
            f"Fin : {message}"])

        calls = bench.fake_calls("netsh.exe")
        self.assertEqual(len(calls), 5)
        for call in calls:
            self.assertEqual([call["args"][i] for i in (0, 1, 2, 4)], ["wlan", "add", "profile", "user=all"])
            self.assertTrue(call["args"][3].startswith("filename="), call["args"])
        imported = {p.name: p.read_bytes() for p in self.imported.iterdir()}
        self.assertEqual(imported, {name: data for name, data in profiles.items() if "Box_Maison" not in name})

    def test_a_profile_dropped_into_the_work_folder_is_not_handed_to_netsh(self):
        import io
        import threading
        import zipfile
        profiles = profile_files()
        big = b"<WLANProfile><name>Gros</name>" + b" " * (64 << 20) + b"</WLANProfile>"
        stream = io.BytesIO()
        with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data in profiles.items():
                archive.writestr(name, data)
            # The last entry, large enough that its extraction is still under way when the drop comes.
            archive.writestr("Wi-Fi-Gros.xml", big)
        self.archive.parent.mkdir(parents=True)
        self.archive.write_bytes(seal(stream.getvalue(), PASSWORD))

        # Another program of the user drops a profile into the work folder as soon as it shows, and
        # notes how much of the last entry was written then.
        seen = {}
        stop = threading.Event()

        def intrude():
            while not stop.is_set() and "written" not in seen:
                for folder in set(self.temp.glob("Orvane_WiFi_*")) - self.before:
                    xml = folder / "XML"
                    if xml.is_dir():
                        last = xml / "Wi-Fi-Gros.xml"
                        seen["written"] = last.stat().st_size if last.exists() else 0
                        (xml / "Wi-Fi-Intrus.xml").write_bytes(profiles["Wi-Fi-Box_Maison.xml"])
                        break
                time.sleep(0.002)

        intruder = threading.Thread(target=intrude)
        intruder.start()
        try:
            code, record = self.run_mode("WiFiRestore", self.scenario())
        finally:
            stop.set()
            intruder.join()
        self.assertIn("written", seen, "the work folder never showed")
        self.assertLess(seen["written"], len(big), "the drop came after the extraction")
        self.assertEqual(code, 0, record)
        self.assertEqual(record["Count"], 6, record)
        imported = sorted(p.name for p in self.imported.iterdir())
        self.assertEqual(imported, sorted(list(profiles) + ["Wi-Fi-Gros.xml"]))
        self.assertFalse(any("Intrus" in " ".join(call["args"]) for call in bench.fake_calls("netsh.exe")))

    def test_a_wrong_password_adds_nothing(self):
        self.archive.parent.mkdir(parents=True)
        self.archive.write_bytes(seal(b"PK\x05\x06" + bytes(18), "un autre mot de passe"))
        code, record = self.run_mode("WiFiRestore", self.scenario())
        self.assertEqual(code, 1)
        self.expect(record, "WiFiRestore", False, WRONG, 0)
        self.assertEqual(bench.fake_calls("netsh.exe"), [])

    def test_an_entry_leading_outside_fails_the_restore(self):
        import io
        import zipfile
        stream = io.BytesIO()
        with zipfile.ZipFile(stream, "w") as archive:
            archive.writestr("Wi-Fi-Bon.xml", profile_files()["Wi-Fi-Box_Maison.xml"])
            archive.writestr("..\\..\\Evade.xml", b"<WLANProfile/>")
        self.archive.parent.mkdir(parents=True)
        self.archive.write_bytes(seal(stream.getvalue(), PASSWORD))
        code, record = self.run_mode("WiFiRestore", self.scenario())
        self.assertEqual(code, 1)
        self.expect(record, "WiFiRestore", False,
                    "Entrée ZIP hors du dossier d'extraction refusée : ..\\..\\Evade.xml", 0)
        self.assertEqual(bench.fake_calls("netsh.exe"), [])
        self.assertEqual(list(self.temp.rglob("Evade.xml")), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
