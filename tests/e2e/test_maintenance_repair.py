"""Windows check and repair under Wine with fake dism.exe and sfc.exe in the prefix's system folder:
the worker modes Analyze and Repair run directly, then card 12's choice dialog, its question and
the Repair stop question through the window. The stop and pipe cases in detail are unit tests
(tests/maintenance/repair_test.cpp)."""

import re
import shutil
import tempfile
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, check_worker_end, wait_until

bench = Bench()
window = Toolbox(bench)

DIALOG = "Orvane - VÉRIFIER / RÉPARER WINDOWS"
CARD = "12   VÉRIFIER / RÉPARER"
REPAIR_QUESTION = ("La réparation peut prendre plusieurs minutes et modifier des fichiers système.\r\nDISM /Online "
                   "/Cleanup-Image /RestoreHealth\r\nSFC /scannow\r\n\r\nLancer avec droits administrateur ?")
STOP_QUESTION = ("Interrompre DISM/SFC peut laisser une réparation incomplète. Demander un arrêt contrôlé malgré ce "
                 "risque ?")
STOPPED = "Réparation interrompue à la demande. Vérifie le journal et redémarre si nécessaire."
LOG = r".*\\Orvane\\Logs\\Orvane_{kind}_\d{{8}}_\d{{6}}_[0-9a-f]{{7}}\.log"


class Repair(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="orvane-repair-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.result = self.work / "Orvane_Result.json"
        self.log = self.work / "Orvane_Repair.log"
        self.toolbox = bench.artifact("OrvaneToolbox")
        for tool in ("dism.exe", "sfc.exe"):
            self.addCleanup(bench.remove_fake, tool)
        self.env = bench.env(overrides=bench.fake_overrides("dism.exe", "sfc.exe"))
        self.system = bench.paths()["WINDIR"] + "\\system32"

    def fakes(self, dism: dict, sfc: dict) -> None:
        bench.install_fake("dism.exe", dism)
        bench.install_fake("sfc.exe", sfc)

    def run_mode(self, mode: str) -> dict:
        process = bench.run(self.toolbox, "-Action", mode, "-LogPath", Bench.windows_path(self.log), "-ResultPath",
                            Bench.windows_path(self.result), "-StopPath", Bench.windows_path(self.work / "stop.flag"),
                            env=self.env)
        record = check_worker_end(process.returncode, self.result, process.stderr)
        self.result.unlink()
        return record

    def log_text(self) -> str:
        data = self.log.read_bytes()
        self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
        return data[3:].decode("utf-8")

    def test_repair_accepts_3010_and_logs_sfc_utf16_output_as_text(self):
        self.fakes({"exit": 3010, "stdout": "Outil Gestion et maintenance des images de déploiement\r\n"},
                   {"encoding": "utf16le", "stdout": "Vérification 100 % effectuée.\r\n"})
        record = self.run_mode("Repair")
        self.assertEqual(record, {"Action": "Repair", "Log": Bench.windows_path(self.log), "Cancelled": False,
                                  "Success": True,
                                  "Message": "Réparation DISM et SFC terminée. Un redémarrage peut être nécessaire."})
        text = self.log_text()
        self.assertRegex(text, r"^Diagnostic Windows \(Repair\) : \d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\r\n")
        self.assertTrue(text.endswith(
            "=== DISM réparation /Online /Cleanup-Image /RestoreHealth ===\r\n"
            "Outil Gestion et maintenance des images de déploiement\r\n\r\n\r\n"
            "=== SFC réparation /scannow ===\r\nVérification 100 % effectuée.\r\n\r\n\r\n"), text)
        for tool, args in (("dism.exe", ["/Online", "/Cleanup-Image", "/RestoreHealth"]), ("sfc.exe", ["/scannow"])):
            calls = bench.fake_calls(tool)
            self.assertEqual(len(calls), 1, tool)
            self.assertEqual(calls[0]["args"], args)
            self.assertEqual(calls[0]["path"].lower(), (self.system + "\\" + tool).lower())
            self.assertEqual(calls[0]["cwd"].lower(), self.system.lower())

    def test_a_dism_failure_stops_before_sfc(self):
        self.fakes({"exit": 5, "stdout": "Erreur : 5\r\nAccès refusé.\r\n"}, {})
        record = self.run_mode("Analyze")
        self.assertEqual((record["Success"], record["Message"], record["Cancelled"]),
                         (False, "DISM analyse a retourné le code 5", False))
        self.assertTrue(self.log_text().endswith("=== DISM analyse /Online /Cleanup-Image /ScanHealth ===\r\n"
                                                 "Erreur : 5\r\nAccès refusé.\r\n\r\n\r\n"))
        self.assertEqual(bench.fake_calls("sfc.exe"), [])

    # ---- card 12 through the window ---------------------------------------------------------------

    def start_window(self):
        acknowledge_notice(bench)
        window.start(env=self.env)
        self.addCleanup(window.end)

    def open_dialog(self) -> list:
        bench.ui("click", TITLE, CARD)
        bench.ui("wait", DIALOG, "10000")
        return [c["text"] for c in bench.ui("list", DIALOG)]

    def test_card_12_analyse_repair_and_the_repair_stop_question(self):
        self.fakes({"stdout": "DISM terminé.\r\n"},
                   {"runs": [{"stdout": "SFC terminé.\r\n"}, {"stdout": "jamais écrit", "delay_ms": 600000}]})
        self.start_window()
        texts = self.open_dialog()
        for text in ("VÉRIFIER / RÉPARER WINDOWS",
                     "Choisis une opération. Le diagnostic ne modifie pas les fichiers système.",
                     "ANALYSER (SANS RÉPARER)", "RÉPARER WINDOWS"):
            self.assertIn(text, texts)
        bench.screenshot("repair-choice")
        # Closed by its title bar: nothing chosen, no job.
        bench.ui("close", DIALOG)
        bench.ui("gone", DIALOG, "5000")
        self.assertEqual(bench.fake_calls("dism.exe"), [])

        # ANALYSER starts at once, without a question.
        self.open_dialog()
        bench.ui("click", DIALOG, "ANALYSER (SANS RÉPARER)")
        done = bench.ui("msgbox", "Orvane - Terminé", "60000")[0]
        self.assertRegex(done["text"], "^Opération terminée !\r\n\r\nAnalyse DISM et SFC terminée sans demande de "
                                       r"réparation\. Consulte le journal\.\r\n\r\nJournal : " + LOG.format(kind="Analyze")
                         + "$")
        bench.ui("click", "Orvane - Terminé", "OK")
        self.assertEqual([c["args"] for c in bench.fake_calls("dism.exe")],
                         [["/Online", "/Cleanup-Image", "/ScanHealth"]])

        # RÉPARER asks first; No starts nothing.
        self.open_dialog()
        bench.ui("click", DIALOG, "RÉPARER WINDOWS")
        question = bench.ui("msgbox", "Réparer Windows", "10000")[0]
        self.assertEqual(question["text"], REPAIR_QUESTION)
        bench.ui("click", "Réparer Windows", question["buttons"][1])
        bench.ui("gone", "Réparer Windows", "5000")
        self.assertEqual(len(bench.fake_calls("dism.exe")), 1)

        # Yes: DISM, then SFC, which hangs until the stop.
        self.open_dialog()
        bench.ui("click", DIALOG, "RÉPARER WINDOWS")
        bench.ui("msgbox", "Réparer Windows", "10000")
        bench.ui("click", "Réparer Windows", question["buttons"][0])
        wait_until(lambda: len(bench.fake_calls("sfc.exe")) == 2, 60, "the system file checker started")
        # The first stop click asks; No leaves the job running.
        bench.ui("click", TITLE, "ARRÊTER")
        stop = bench.ui("msgbox", "Réparation Windows", "10000")[0]
        self.assertEqual(stop["text"], STOP_QUESTION)
        bench.ui("click", "Réparation Windows", stop["buttons"][1])
        bench.ui("gone", "Réparation Windows", "5000")
        self.assertTrue(any(c["text"] == "ARRÊTER" and c["visible"] for c in bench.ui("list", TITLE)))
        bench.ui("click", TITLE, "ARRÊTER")
        bench.ui("msgbox", "Réparation Windows", "10000")
        bench.ui("click", "Réparation Windows", stop["buttons"][0])
        failed = bench.ui("msgbox", "Orvane - Erreur", "30000")[0]
        self.assertIn(STOPPED, failed["text"])
        log_path = re.search(r"Journal : (.*)$", failed["text"]).group(1)
        data = bench.unix_path(log_path).read_bytes()[3:].decode("utf-8")
        self.assertTrue(data.endswith("=== DISM réparation /Online /Cleanup-Image /RestoreHealth ===\r\n"
                                      "DISM terminé.\r\n\r\n\r\n=== SFC réparation /scannow ===\r\n"), data)
        bench.ui("click", "Orvane - Erreur", "OK")
        sfc = bench.fake_calls("sfc.exe")[-1]
        self.assertEqual(sfc["args"], ["/scannow"])
        self.assertEqual(window.close(), 0)


if __name__ == "__main__":
    unittest.main()
