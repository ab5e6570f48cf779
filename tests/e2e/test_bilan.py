"""Card 03 in the real toolbox under Wine: the check-and-backups dialog on a PC folder of E:
(its rows, CONTRÔLES with a fake reagentc.exe, ENREGISTRER PDF read back with pdftotext), and
the sequence it starts: COMPLÉTER with real data in the test user's folders and browser
profiles, the fake pnputil.exe and netsh.exe, the Wi-Fi password typed in its dialog; a stop
during the files job; a start that fails; a drive that goes away before the report."""

import os
import shutil
import subprocess
import tempfile
import time
import unicodedata
import unittest
from pathlib import Path

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, destination_file,
                          link_user_folders, remove_exchange_files, wait_until, write_destination)
from orvane_wifi import netsh_scenario

bench = Bench()
window = Toolbox(bench)

DIALOG = "Orvane - Bilan & sauvegardes"
CARD = "03   BILAN & SAUVEGARDES"
ROOT = "Sauvegarde Tools Orvane"
PC_NAME = "PC de Zoé"
PASSWORD_DIALOG = "Mot de passe Wi-Fi"
PASSWORD = "Été à Zürich 2024"
CONFIRM = "Confirmer les sauvegardes"
CLOSING = "BILAN & SAUVEGARDES"
CONTROLS = "Contrôles système (lecture seule)"
LABELS = ["Pilotes Windows", "Mon Bureau", "Mes documents", "Mes images", "Ma musique", "Téléchargements",
          "Favoris Chrome", "Favoris Edge", "Favoris Brave", "Réseaux Wi-Fi", "Mes imprimantes"]
USER_DATA = {"Chrome": ("Google", "Chrome", "User Data"), "Edge": ("Microsoft", "Edge", "User Data")}
BROWSERS_CREATED = (("Google",), ("Microsoft", "Edge"), ("BraveSoftware",))
RECEIPT_VERIFIED = b'\xef\xbb\xbf{"Category":"x","Success":true,"Verified":true}\r\n'
RECEIPT_FAILED = b'\xef\xbb\xbf{"Category":"x","Success":false,"Verified":false}\r\n'


def pdf_text(path: Path) -> str:
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout


def without_accents(text: str) -> str:
    return "".join(c for c in unicodedata.normalize("NFD", text) if not unicodedata.combining(c))


def wifi_calls() -> list:
    """The fake netsh's runs for the Wi-Fi jobs (the network probe's "wlan show interfaces" left out)."""
    return [call for call in bench.fake_calls("netsh.exe") if call["args"][1:2] != ["show"]]


def key_files() -> list:
    return sorted(p.name for p in bench.temp_dir().glob("Orvane_Key_*"))


def give_password() -> dict:
    """Types the password into the Wi-Fi password dialog, validates it and returns the
    confirmation question that follows."""
    bench.ui("wait", PASSWORD_DIALOG, "10000")
    bench.ui("type", PASSWORD_DIALOG, "class=Edit", PASSWORD)
    bench.ui("click", PASSWORD_DIALOG, "VALIDER")
    return bench.ui("msgbox", CONFIRM, "10000")[0]


def grid() -> list:
    lines = bench.ui("grid", DIALOG, "class=SysListView32")
    return [(line["checked"], line["cells"]) for line in lines[1:]]


def box(title: str, timeout_ms: int = 20000) -> dict:
    """The message box's title and text once it shows, then closed with its first button."""
    return window.box(title, 0, timeout_ms)


class BilanCase(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        remove_exchange_files(bench)
        self.work = Path(tempfile.mkdtemp(prefix="orvane-bilan-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.e = self.work / "e"
        self.pc = self.e / ROOT / PC_NAME
        self.pc.mkdir(parents=True)
        bench.map_drive("E", self.e, serial="1a2b3c4d")
        write_destination(bench, "E:", PC_NAME, "1a2b3c4d")
        self.pc_windows = f"E:\\{ROOT}\\{PC_NAME}"

    def tearDown(self):
        window.end(PASSWORD_DIALOG, DIALOG)
        bench.unmap_backup_drives()
        destination_file(bench).unlink(missing_ok=True)

    def put(self, relative: str, data: bytes = b"x") -> Path:
        path = self.pc.joinpath(*relative.split("/"))
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def start(self, *fakes: str):
        window.start(env=bench.env(bench.fake_overrides(*fakes)))

    def open_dialog(self) -> dict:
        bench.ui("click", TITLE, CARD)
        return bench.ui("wait", DIALOG, "15000")[0]

    def tick_only(self, *labels: str):
        if "TOUT COCHER" in [c["text"] for c in window.controls(DIALOG)]:
            bench.ui("click", DIALOG, "TOUT COCHER")
        bench.ui("click", DIALOG, "TOUT DÉCOCHER")
        wait_until(lambda: not any(checked for checked, _ in grid()), 5, "every row unticked")
        for row, label in enumerate(LABELS):
            if label in labels:
                bench.ui("gridcheck", DIALOG, "class=SysListView32", str(row), "on")

    def reports(self) -> list:
        folder = self.pc / "Rapports"
        return sorted(folder.iterdir()) if folder.exists() else []


class BilanDialog(BilanCase):
    def test_rows_controls_pdf_and_preparations_that_start_nothing(self):
        self.put("Mes documents/lettre.txt")
        self.put(".Orvane-Controles/Documents.json", RECEIPT_VERIFIED)
        self.put("Navigateurs/Chrome/Default/Bookmarks", b"{}")
        self.put("Imprimantes/PC.printerExport")
        self.put(".Orvane-Controles/Imprimantes.json", RECEIPT_FAILED)
        self.put(".Orvane-Controles/Bureau.json", RECEIPT_VERIFIED)  # beside a missing folder
        (self.pc / "Drivers").mkdir()
        bench.install_fake("reagentc.exe", {"stdout": "Informations sur la configuration :\r\n"
                                                      "    Windows RE status:         Enabled\r\n"})
        self.addCleanup(bench.remove_fake, "reagentc.exe")
        self.start()
        dialog = self.open_dialog()
        self.assertEqual(dialog["client"], [648, 676])
        # The small logo at its fixed place, as every dialog shows it.
        logos = [c for c in window.controls(DIALOG) if c["class"] == "OrvaneWindow"]
        self.assertEqual([c["rect"] for c in logos], [[397, 12, 507, 55]])
        bench.screenshot("bilan-dialog")
        lines = bench.ui("grid", DIALOG, "class=SysListView32")
        self.assertEqual(lines[0]["headers"], ["Élément", "Statut de la sauvegarde"])
        states = {"Mes documents": "Vérifié (à la date du contrôle)", "Favoris Chrome": "Présent / non vérifié",
                  "Mes imprimantes": "Incomplet / erreur"}
        expected = [(label not in states, [label, states.get(label, "Manquant")]) for label in LABELS]
        self.assertEqual(grid(), expected)
        texts = [c["text"] for c in window.controls(DIALOG)]
        self.assertIn("Destination : " + self.pc_windows, texts)

        # The toggle.
        bench.ui("click", DIALOG, "TOUT DÉCOCHER")
        wait_until(lambda: not any(checked for checked, _ in grid()), 5, "every row unticked")
        self.assertIn("TOUT COCHER", [c["text"] for c in window.controls(DIALOG)])
        bench.ui("click", DIALOG, "TOUT COCHER")
        wait_until(lambda: all(checked for checked, _ in grid()), 5, "every row ticked")

        # CONTRÔLES: Wine has no TPM, Secure Boot state or BitLocker: their fallbacks; the
        # recovery tool in English, in French, failing, and missing.
        runs = [
            ({"stdout": "    Windows RE status:         Enabled\r\n"}, "Activée"),
            ({"stdout": "    État de Windows RE :         Désactivé\r\n", "encoding": "oem"}, "Désactivée"),
            ({"stdout": "REAGENTC.EXE: Operation failed: 5\r\n", "exit": 5}, "À vérifier"),
        ]
        for scenario, state in runs:
            bench.install_fake("reagentc.exe", scenario)
            bench.ui("click", DIALOG, "CONTRÔLES")
            found = box(CONTROLS)
            self.assertEqual(found["text"].split("\r\n") if "\r\n" in found["text"] else found["text"].split("\n"),
                             ["TPM : inconnu", "Secure Boot : indisponible / inconnu",
                              "Récupération Windows (WinRE) : " + state,
                              "BitLocker / clé : inconnu, à vérifier manuellement"])
            self.assertEqual(bench.fake_calls("reagentc.exe")[-1]["args"], ["/info"])
        self.assertIn("Contrôles terminés : TPM : inconnu", [c["text"] for c in window.controls(DIALOG)])
        bench.remove_fake("reagentc.exe")
        bench.ui("click", DIALOG, "CONTRÔLES")
        self.assertIn("Récupération Windows : inconnue", box(CONTROLS)["text"])

        # ENREGISTRER PDF through the save dialog.
        exported = self.work / "export" / "bilan exporté.pdf"
        exported.parent.mkdir()
        bench.ui("click", DIALOG, "ENREGISTRER PDF")
        picker = wait_until(lambda: next((w for w in ("Save As", "Enregistrer sous")
                                          if bench.ui("window", w, check=False)), None), 15, "the save dialog")
        edit = next(c for c in window.controls(picker) if c["class"] == "Edit" and c["visible"])
        self.assertEqual(edit["text"], f"Bilan_Orvane_{PC_NAME}.pdf")
        # The name box is an edit inside a combo box: reached as the n-th edit.
        edits = [c for c in window.controls(picker) if c["class"] == "Edit"]
        bench.ui("type", picker, f"class=Edit#{edits.index(edit)}", Bench.windows_path(exported))
        save = next(c for c in window.controls(picker)
                    if c["class"] == "Button" and c["text"].replace("&", "") in ("Save", "Enregistrer"))
        bench.ui("click", picker, save["text"])
        saved = box("Bilan PDF")
        self.assertEqual(saved["text"], "Rapport enregistré : " + Bench.windows_path(exported))
        text = pdf_text(exported)
        rows = ["Destination : E:\\Sauvegarde Tools Orvane\\PC de Zoe"] + [
            f"{label} : {states.get(label, 'Manquant')}" for label in LABELS] + [
            "TPM : inconnu", "Secure Boot : indisponible / inconnu", "Recuperation Windows : inconnue"]
        for row in rows:
            self.assertIn(without_accents(row), text)

        # WiFi ticked: the password dialog cancelled starts nothing; a password then No at the
        # question leaves no password file.
        self.tick_only("Réseaux Wi-Fi")
        bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
        bench.ui("wait", PASSWORD_DIALOG, "10000")
        bench.ui("click", PASSWORD_DIALOG, "ANNULER")
        bench.ui("gone", PASSWORD_DIALOG, "10000")
        self.assertTrue(bench.ui("window", DIALOG, check=False))
        self.assertEqual(key_files(), [])
        bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
        question = give_password()
        self.assertEqual(question["text"].replace("\r\n", "\n"),
                         f"Lancer 1 opération(s) de sauvegarde dans :\n{self.pc_windows} ?\n\nLes copies peuvent "
                         "demander du temps. Ne débranche pas le disque pendant les opérations.")
        self.assertEqual(len(key_files()), 1)
        bench.ui("click", CONFIRM, question["buttons"][1])
        bench.ui("gone", CONFIRM, "10000")
        wait_until(lambda: key_files() == [], 10, "the password file removed after No")
        self.assertTrue(bench.ui("window", DIALOG, check=False))

        # Drivers ticked while the (empty) Drivers folder exists: no task.
        self.tick_only("Pilotes Windows")
        bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
        self.assertEqual(box("Pilotes")["text"],
                         "Le dossier Drivers existe : on ne remplacera pas automatiquement les anciens pilotes.")
        self.assertEqual(box("Bilan")["text"], "Rien à sauvegarder : les éléments sélectionnés sont déjà présents.")
        self.tick_only()
        bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
        self.assertEqual(box("Bilan")["text"], "Aucune case cochée.")
        self.assertEqual(self.reports(), [])
        bench.ui("close", DIALOG)
        self.assertEqual(window.close(), 0)


class BilanPasswordDialog(BilanCase):
    """The Wi-Fi password dialog is owned by the check-and-backups dialog, which is disabled
    while it shows: a second click cannot start a second preparation, and closing the dialog
    cancels the preparation without leaving a password file."""

    def test_the_dialog_is_disabled_behind_the_password_dialog(self):
        self.start()
        self.open_dialog()
        self.tick_only("Réseaux Wi-Fi")
        for button in ("SAUVEGARDER LES CASES COCHÉES", "COMPLÉTER"):
            bench.ui("click", DIALOG, button)
            bench.ui("wait", PASSWORD_DIALOG, "10000")
            self.assertFalse(bench.ui("window", DIALOG)[0]["enabled"], button)
            # A click on the dialog behind is refused: it is not usable.
            self.assertEqual(bench.ui("click", DIALOG, button, check=False), [])
            bench.ui("click", PASSWORD_DIALOG, "ANNULER")
            bench.ui("gone", PASSWORD_DIALOG, "10000")
            wait_until(lambda: bench.ui("window", DIALOG)[0]["enabled"], 10, "the dialog enabled again")
        self.assertEqual(key_files(), [])
        bench.ui("close", DIALOG)
        self.assertEqual(window.close(), 0)

    def test_closing_the_dialog_during_the_password_dialog_cancels(self):
        self.start()
        self.open_dialog()
        self.tick_only("Réseaux Wi-Fi")
        with window.watch_workers() as watch:
            bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
            bench.ui("wait", PASSWORD_DIALOG, "10000")
            bench.ui("type", PASSWORD_DIALOG, "class=Edit", PASSWORD)
            bench.ui("close", DIALOG)
            bench.ui("gone", PASSWORD_DIALOG, "10000")
            bench.ui("gone", DIALOG, "10000")
            self.assertFalse(bench.ui("window", CONFIRM, check=False))
            self.assertEqual(key_files(), [])
            time.sleep(2)
        self.assertEqual(watch.workers(), [], watch.seen)
        self.assertEqual(key_files(), [])
        self.assertEqual(self.reports(), [])
        # The window answers again: the card opens the dialog anew.
        self.open_dialog()
        bench.ui("close", DIALOG)
        bench.ui("gone", DIALOG, "10000")
        self.assertEqual(window.close(), 0)


class BilanSequence(BilanCase):
    def setUp(self):
        super().setUp()
        link_user_folders(bench, self, self.work / "user")
        self.user = self.work / "user"
        for parts in BROWSERS_CREATED:
            shutil.rmtree(bench.local_appdata().joinpath(*parts), ignore_errors=True)
            self.addCleanup(shutil.rmtree, bench.local_appdata().joinpath(*parts), ignore_errors=True)
        bench.install_fake("pnputil.exe", Bench.pnputil_export())
        self.addCleanup(bench.remove_fake, "pnputil.exe")
        bench.install_fake("netsh.exe", netsh_scenario("C:\\orvane-fakes"))
        self.addCleanup(bench.remove_fake, "netsh.exe")

    def browser(self, name: str, content: bytes):
        path = bench.local_appdata().joinpath(*USER_DATA[name], "Default", "Bookmarks")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)

    def secrets_nowhere(self):
        """The password is in no log, record or report."""
        needles = [PASSWORD.encode("utf-8"), PASSWORD.encode("utf-16-le")]
        for folder in (self.pc, bench.local_appdata() / "Orvane", bench.temp_dir()):
            for path in folder.rglob("*"):
                if path.is_file() and path.stat().st_size < 50 << 20:
                    data = path.read_bytes()
                    for needle in needles:
                        self.assertNotIn(needle, data, str(path))

    def test_complete_runs_the_four_jobs_one_after_another(self):
        for folder, name in (("Desktop", "note.txt"), ("Documents", "lettre.docx"), ("Pictures", "été.jpg"),
                             ("Downloads", "setup.bin")):
            (self.user / folder / name).write_bytes(os.urandom(2048))
        self.browser("Chrome", b'{"chrome": 1}')
        self.browser("Edge", b'{"edge": 1}')
        # Already saved: music (verified) and the printers; Brave has no profile on this PC.
        self.put("Ma musique/a.mp3")
        self.put(".Orvane-Controles/Musique.json", RECEIPT_VERIFIED)
        self.put("Imprimantes/PC.printerExport")
        self.put(".Orvane-Controles/Imprimantes.json", RECEIPT_VERIFIED)
        self.start("netsh.exe")
        self.open_dialog()
        with window.watch_workers() as watch:
            bench.ui("click", DIALOG, "COMPLÉTER")
            question = give_password()
            self.assertTrue(question["text"].startswith("Lancer 4 opération(s) de sauvegarde dans :"))
            bench.ui("click", CONFIRM, question["buttons"][0])
            bench.ui("gone", DIALOG, "10000")
            closing = bench.ui("msgbox", CLOSING, "240000")[0]
        bench.ui("click", CLOSING, "OK")
        kinds = [w["Action"] for w in watch.workers()]
        self.assertEqual(sorted(set(kinds)), ["Backup", "BrowserBackup", "FilesBackup", "WiFiBackup"], watch.seen)
        for args in watch.seen.values():
            self.assertFalse(any(PASSWORD in arg for arg in args), "the password on a command line")
        files_worker = next(w for w in watch.workers() if w["Action"] == "FilesBackup")
        self.assertEqual(files_worker["Selections"], "Bureau,Documents,Images,Telechargements")
        self.assertTrue(files_worker.get("VerifyCopy"))

        lines = closing["text"].replace("\r\n", "\n").split("\n")
        self.assertEqual(lines[0], "Terminé avec 1 échec(s).")
        details = lines[2:6]
        self.assertTrue(details[0].startswith("Backup : OK - "), details)
        self.assertTrue(details[1].startswith("FilesBackup : OK - "), details)
        self.assertEqual(details[2], "BrowserBackup : ÉCHEC - 2 profil(s) de favoris traité(s). "
                                     "Avertissements : Brave absent sur ce PC")
        self.assertTrue(details[3].startswith("WiFiBackup : OK - "), details)
        self.assertEqual(lines[6:8], ["", "Rapport PDF automatique : "])
        reports = self.reports()
        self.assertEqual(len(reports), 1)
        self.assertRegex(reports[0].name, r"^Bilan_Orvane_\d{8}_\d{6}_\d{3}\.pdf$")
        self.assertEqual(lines[8], f"{self.pc_windows}\\Rapports\\{reports[0].name}")

        # The rows as they read, a row wider than the page going on over the next line.
        text = " ".join(pdf_text(reports[0]).split())
        for row in ["Destination : E:\\Sauvegarde Tools Orvane\\PC de Zoe", "Bilan de sequence : Termine avec erreurs",
                    "Elements demandes : Drivers, Bureau, Documents, Images, Telechargements, Chrome, Edge, Brave, WiFi",
                    "Echecs signales : 1", "BrowserBackup : ECHEC - 2 profil(s)",
                    "Pilotes Windows : Sauvegarde", "Mon Bureau : Verifie (a la date du controle)",
                    "Favoris Brave : Manquant", "Reseaux Wi-Fi : Sauvegarde",
                    "ATTENTION : dossier present ne signifie pas donnees verifiees."]:
            self.assertIn(row, text)
        self.assertEqual(key_files(), [])
        self.assertTrue(list((self.pc / "WiFi").glob("*.orvwifi")))
        self.secrets_nowhere()
        self.assertEqual(window.close(), 0)

    def test_stop_during_the_files_job_ends_the_sequence(self):
        big = self.user / "Documents" / "gros.bin"
        with open(big, "wb") as f:
            f.truncate(1 << 30)
        self.browser("Chrome", b'{"chrome": 1}')
        self.start()
        self.open_dialog()
        self.tick_only("Mes documents", "Favoris Chrome")
        with window.watch_workers() as watch:
            bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
            question = bench.ui("msgbox", CONFIRM, "10000")[0]
            self.assertTrue(question["text"].startswith("Lancer 2 opération(s)"))
            bench.ui("click", CONFIRM, question["buttons"][0])
            wait_until(lambda: window.control("ARRÊTER")["visible"], 30, "the stop button")
            bench.ui("click", TITLE, "ARRÊTER")
            ended = bench.ui("msgbox", "Bilan", "120000")[0]
        bench.ui("click", "Bilan", "OK")
        self.assertEqual([w["Action"] for w in watch.workers()], ["FilesBackup"], watch.seen)
        reports = self.reports()
        self.assertEqual(len(reports), 1)
        self.assertEqual(ended["text"].replace("\r\n", "\n"),
                         "Séquence de sauvegarde interrompue. Consulte le journal et relance le bilan.\n"
                         f"Rapport : {self.pc_windows}\\Rapports\\{reports[0].name}")
        text = pdf_text(reports[0])
        self.assertIn("Bilan de sequence : Annule par utilisateur", text)
        self.assertIn("Echecs signales : 1", text)
        self.assertIn("FilesBackup : ECHEC - ", text)
        self.assertEqual(wifi_calls(), [])
        self.assertEqual(window.close(), 0)

    def test_a_start_that_fails_ends_the_sequence_and_removes_the_password_file(self):
        # A copy of the toolbox whose file is gone once its window shows: no worker can start.
        program = self.work / "OrvaneToolbox.exe"
        shutil.copy(bench.artifact("OrvaneToolbox"), program)
        window.start(program, env=bench.env(bench.fake_overrides("netsh.exe")))
        self.open_dialog()
        program.unlink()
        self.tick_only("Pilotes Windows", "Réseaux Wi-Fi")
        bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
        question = give_password()
        self.assertTrue(question["text"].startswith("Lancer 2 opération(s)"))
        self.assertEqual(len(key_files()), 1)
        bench.ui("click", CONFIRM, question["buttons"][0])
        refused = box("Autorisation administrateur")
        self.assertTrue(refused["text"].startswith("Opération annulée ou impossible : "), refused["text"])
        ended = box("Bilan")
        reports = self.reports()
        self.assertEqual(len(reports), 1)
        self.assertEqual(ended["text"].replace("\r\n", "\n"),
                         "Lancement de la séquence interrompu (autorisation ou erreur).\n"
                         f"Rapport : {self.pc_windows}\\Rapports\\{reports[0].name}")
        text = pdf_text(reports[0])
        self.assertIn("Bilan de sequence : Interrompu avant lancement d'une operation", text.replace("\u2019", "'"))
        self.assertIn("Backup : refuse ou impossible a demarrer", text)
        self.assertIn("Echecs signales : 1", text)
        self.assertEqual(key_files(), [])
        self.assertEqual(wifi_calls(), [])
        self.assertEqual(bench.fake_calls("pnputil.exe"), [])
        self.assertEqual(window.close(), 0)

    def test_a_drive_gone_before_the_end_leaves_no_report_and_a_log_line(self):
        bench.install_fake("pnputil.exe", Bench.pnputil_export(delay_ms=4000))
        log = bench.local_appdata() / "Orvane" / "Logs" / "Rapports-V16.log"
        log.unlink(missing_ok=True)
        self.start()
        destination = window.hint()
        self.open_dialog()
        self.tick_only("Pilotes Windows")
        bench.ui("click", DIALOG, "SAUVEGARDER LES CASES COCHÉES")
        question = bench.ui("msgbox", CONFIRM, "10000")[0]
        bench.ui("click", CONFIRM, question["buttons"][0])
        wait_until(lambda: bench.fake_calls("pnputil.exe"), 30, "the drivers job's pnputil.exe")
        # The drive goes away while the job runs: E: now leads nowhere.
        gone = self.work / "e-debranche"
        self.e.rename(gone)
        self.addCleanup(lambda: gone.exists() and gone.rename(self.e))
        closing = box(CLOSING, 120000)
        lines = closing["text"].replace("\r\n", "\n").split("\n")
        self.assertTrue(lines[2].startswith("Backup : "), lines)
        self.assertEqual(lines[-1], "ATTENTION : rapport PDF automatique non créé (voir journal).")
        logged = log.read_bytes()
        self.assertTrue(logged.startswith(b"\xef\xbb\xbf"))
        self.assertRegex(logged[3:].decode("utf-8"),
                         r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d PDF automatique impossible : .+\r\n$")
        self.assertFalse((gone / ROOT / PC_NAME / "Rapports").exists())
        # The footer's destination line was judged again at the end.
        self.assertNotEqual(window.hint(), destination)
        self.assertEqual(window.close(), 0)


if __name__ == "__main__":
    unittest.main()
