"""Restore points and BitLocker under Wine. Wine has no volume encryption and only a stand-in of System
Restore's class: their real paths are run as they are (the worker modes fail with the platform's own answer), and
cards 15 and 26 run end to end in the maintenance test build of the toolbox
(tests/e2e/test_toolbox/maintenance_workers.cpp), whose restore points and volumes come from a
scenario file. Card 16's wizard is absent from Wine: its failure box is shown."""

import json
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, check_worker_end, wait_until

bench = Bench()
window = Toolbox(bench)

SENTENCES = (" Aucun nouveau point n'est confirmé. Windows limite habituellement Checkpoint-Computer à un point par "
             "24 h. La création manuelle est disponible dans Protection du système.")
UNAVAILABLE = "La commande Get-BitLockerVolume est indisponible sur ce Windows."
BITLOCKER = "Orvane - ÉTAT BITLOCKER"
COLUMNS = ["Disque", "Chiffrement", "Protection", "Verrouillage", "Récup."]


def volume(drive, status, percent, protection, lock, recovery):
    return {"Drive": drive, "VolumeStatus": status, "EncryptionPercent": percent, "Protection": protection,
            "Lock": lock, "RecoveryProtector": recovery}


class RealPaths(unittest.TestCase):
    """The shipped worker modes on Wine, which has neither facility."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="orvane-maint-"))
        self.addCleanup(shutil.rmtree, self.work, True)

    def run_mode(self, mode):
        result, log = self.work / "Orvane_Result.json", self.work / f"Orvane_{mode}.log"
        process = bench.run(bench.artifact("OrvaneToolbox"), "-Action", mode, "-LogPath", Bench.windows_path(log),
                            "-ResultPath", Bench.windows_path(result))
        return check_worker_end(process.returncode, result, process.stderr), log.read_bytes()

    def test_bitlocker_is_unavailable(self):
        record, log = self.run_mode("BitLockerStatus")
        self.assertEqual(record, {"Action": "BitLockerStatus", "Log": record["Log"], "Volumes": [], "Success": False,
                                  "Message": UNAVAILABLE})
        self.assertRegex(log.decode("utf-8"), "^\ufeffORVANE V16 - BITLOCKER - LECTURE SEULE\r\nDate : "
                         r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\r\nAucune clé de récupération ni mot de passe n'est "
                         "enregistré.\r\nRésultat : " + re.escape(UNAVAILABLE) + "\r\n$")

    def test_restore_points_fail_with_the_fixed_sentences(self):
        record, log = self.run_mode("RestorePoint")
        self.assertFalse(record["Success"])
        self.assertTrue(record["Message"].endswith(SENTENCES), record["Message"])
        # Wine has the class without its method's parameters: the request itself fails.
        self.assertTrue(record["Message"].startswith("Demande de point de restauration impossible (WMI : "),
                        record["Message"])
        self.assertEqual(log.decode("utf-8"), "\ufeff" + record["Message"] + f"\r\nPoints visibles : "
                                              f"{record['PointCount']}\r\nDernier point : {record['LastPoint']}\r\n")


class Cards(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        self.scenario = bench.fake_dir / "maintenance.json"
        self.addCleanup(self.scenario.unlink, True)
        self.addCleanup(bench.remove_fake, "control.exe")

    def start(self, scenario, program="orvane_maintenance_test_toolbox", overrides=()):
        bench.fake_dir.mkdir(parents=True, exist_ok=True)
        self.scenario.write_text(json.dumps(scenario), encoding="utf-8")
        window.start(program, env=bench.env(overrides=list(overrides)))
        self.addCleanup(window.end)

    def finish(self):
        self.assertEqual(window.close(), 0)

    def answer_yes(self, tab, card, title, question):
        """Clicks a card of a tab, checks its question and answers Yes."""
        bench.ui("click", TITLE, tab)
        bench.ui("click", TITLE, card)
        box = bench.ui("msgbox", title, "10000")[0]
        self.assertEqual(box["text"], question)
        bench.ui("click", title, box["buttons"][0])

    def test_card_15_confirms_the_new_point(self):
        self.start({"points": [[7, "Windows Update"], [8, "Installed Pilote"]], "appear_on_listing": 3})
        self.answer_yes("OUTILS AVANCÉS", "15   CRÉER UN POINT", "Point de restauration",
                        "Créer un point de restauration Windows ?\r\n\r\nLa protection du système doit être activée "
                        "sur C:.")
        done = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
        self.assertRegex(done["text"], "^Opération terminée !\r\n\r\nNouveau point de restauration confirmé dans "
                         r"Windows : Orvane Toolbox V16 \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\n\r\nJournal : .*"
                         r"Orvane_RestorePoint_\d{8}_\d{6}_[0-9a-f]{7}\.log$")
        log = bench.unix_path(re.search(r"Journal : (.*)$", done["text"]).group(1)).read_bytes().decode("utf-8")
        self.assertRegex(log, "^\ufeffNouveau point .*\r\nPoints visibles : 3\r\nDernier point : Orvane Toolbox V16 .*\r\n$")
        bench.ui("click", "Orvane - Terminé", "OK")
        self.finish()

    def test_card_16_reports_a_wizard_that_cannot_start(self):
        self.start({})
        self.answer_yes("OUTILS AVANCÉS", "16   RESTAURER WINDOWS", "Restaurer Windows",
                        "Ouvrir l'assistant Restauration du système ? Tu choisiras une date, vérifieras les programmes "
                        "affectés et confirmeras avant toute modification.")
        box = bench.ui("msgbox", "Restauration Windows", "10000")[0]
        self.assertTrue(box["text"].startswith("Assistant de restauration : "), box["text"])
        self.assertGreater(len(box["text"]), len("Assistant de restauration : "))
        bench.ui("click", "Restauration Windows", "OK")
        self.finish()

    def test_card_26_shows_the_volumes(self):
        bench.install_fake("control.exe", {})
        volumes = [volume("C:", "FullyEncrypted", 100, "On", "Unlocked", True),
                   volume("D:", "FullyDecrypted", 0, "Off", "Unlocked", False),
                   volume("", "EncryptionInProgress", 37, "Off", "Locked", False)]
        self.start({"volumes": volumes}, overrides=bench.fake_overrides("control.exe"))
        bench.ui("click", TITLE, "UTILITAIRES")
        bench.ui("click", TITLE, "26   ÉTAT BITLOCKER")
        bench.ui("wait", BITLOCKER, "30000")
        table = bench.ui("rows", BITLOCKER, "class=SysListView32")[0]
        self.assertEqual(table["columns"], COLUMNS)
        self.assertEqual(table["rows"], [["C:", "FullyEncrypted (100 %)", "On", "Unlocked", "Présent"],
                                         ["D:", "FullyDecrypted (0 %)", "Off", "Unlocked", "Inconnu"],
                                         ["Volume", "EncryptionInProgress (37 %)", "Off", "Locked", "Inconnu"]])
        texts = [c["text"] for c in bench.ui("list", BITLOCKER)]
        self.assertIn("Informations en lecture seule. Aucune clé n'est affichée ni enregistrée.", texts)
        bench.screenshot("bitlocker-dialog")
        bench.ui("click", BITLOCKER, "PARAMÈTRES BITLOCKER")
        calls = wait_until(lambda: bench.fake_calls("control.exe"), 15, "the Control Panel started")
        self.assertEqual([c["args"] for c in calls], [["/name", "Microsoft.BitLockerDriveEncryption"]])
        bench.ui("wait", BITLOCKER, "2000")  # the dialog stays
        bench.ui("click", BITLOCKER, "FERMER")
        bench.ui("gone", BITLOCKER, "5000")
        self.finish()

    def test_card_26_empty_list_and_unavailable(self):
        self.start({"volumes": []})
        bench.ui("click", TITLE, "UTILITAIRES")
        bench.ui("click", TITLE, "26   ÉTAT BITLOCKER")
        bench.ui("wait", BITLOCKER, "30000")
        self.assertEqual(bench.ui("rows", BITLOCKER, "class=SysListView32")[0]["rows"], [])
        bench.ui("click", BITLOCKER, "FERMER")
        bench.ui("gone", BITLOCKER, "5000")
        # A system without volume encryption: the runner's usual failure box, no dialog.
        self.scenario.write_text(json.dumps({"available": False}), encoding="utf-8")
        bench.ui("click", TITLE, "26   ÉTAT BITLOCKER")
        failed = bench.ui("msgbox", "Orvane - Erreur", "30000")[0]
        self.assertIn(UNAVAILABLE, failed["text"])
        bench.ui("click", "Orvane - Erreur", "OK")
        self.finish()


if __name__ == "__main__":
    unittest.main()
