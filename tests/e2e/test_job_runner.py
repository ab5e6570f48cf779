"""The job runner end to end under Wine, with the test build of the toolbox whose cards 09
(FilesBackup) and 28 (NetworkTest) start a scripted worker (tests/e2e/test_toolbox)."""

import re
import unittest

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, remove_exchange_files,
                          wait_until)

bench = Bench()
window = Toolbox(bench)

FILES_CARD = "09   BACKUP FICHIERS"
TEST_CARD = "28   TEST RÉSEAU"
LOG = re.escape(bench.paths().get("LOCALAPPDATA", "")) + r"\\Orvane\\Logs\\Orvane_{kind}_\d{{8}}_\d{{6}}_[0-9a-f]{{7}}\.log"


def wait_for(condition, what):
    return wait_until(condition, 15, what)


def exchange_files():
    return sorted(p.name for p in bench.temp_dir().glob("Orvane_*_*") if p.suffix in (".json", ".flag"))


class JobRunner(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        remove_exchange_files(bench)

    def tearDown(self):
        window.end()

    def start(self, script):
        window.start("orvane_test_toolbox", env=bench.env(ORVANE_TEST_JOB=script))

    def finish(self):
        self.assertEqual(window.close(), 0)

    def start_job_that_ignores_the_stop_file(self, taskkill):
        """Card 28's worker ignoring the stop file, its stop asked for: the forced stop is next.
        Wine's own taskkill.exe has no /T: a fake with this scenario stands in, recording its
        arguments."""
        bench.install_fake("taskkill.exe", taskkill)
        self.addCleanup(bench.remove_fake, "taskkill.exe")
        window.start("orvane_test_toolbox", env=bench.env(overrides=bench.fake_overrides("taskkill.exe"),
                                                          ORVANE_TEST_JOB="ignore-stop"))
        bench.ui("click", TITLE, "UTILITAIRES")
        bench.ui("click", TITLE, TEST_CARD)
        wait_for(lambda: window.control("ARRÊTER")["visible"], "the stop button")
        bench.ui("click", TITLE, "ARRÊTER")
        wait_for(lambda: window.control("FORCER ARRÊT")["visible"], "the forced stop button")

    def force_stop_ending_the_job(self):
        """A confirmed forced stop whose taskkill.exe ends the worker: the job ends without a record."""
        bench.ui("click", TITLE, "FORCER ARRÊT")
        question = bench.ui("msgbox", "Arrêt forcé", "10000")[0]
        bench.ui("click", "Arrêt forcé", question["buttons"][0])
        box = bench.ui("msgbox", "Résultat inconnu", "30000")[0]
        self.assertTrue(box["text"].startswith("Le processus s'est terminé sans résultat exploitable."))
        bench.ui("click", "Résultat inconnu", "OK")
        self.assertEqual(window.status(), "RÉSULTAT INCONNU • clic : journal")

    def test_outcomes(self):
        cases = [
            ("success", "Orvane - Terminé", r"Opération terminée !\r\n\r\nTravail simulé terminé\.\r\n\r\nJournal : "
             + LOG.format(kind="NetworkTest"), "TERMINÉ • NETWORKTEST (clic : détails)"),
            ("failure", "Orvane - Erreur", r"Impossible de terminer l'opération\.\r\n\r\nÉchec simulé\.\r\n\r\n"
             r"Journal : " + LOG.format(kind="NetworkTest"), "ÉCHEC • NETWORKTEST (clic : journal)"),
            ("no-record", "Résultat inconnu", r"Le processus s'est terminé sans résultat exploitable\.\r\nJournal : "
             + LOG.format(kind="NetworkTest"), "RÉSULTAT INCONNU • clic : journal"),
            # Valid JSON of another shape ends the job as one without a record.
            ("malformed", "Résultat inconnu", r"Le processus s'est terminé sans résultat exploitable\.\r\nJournal : "
             + LOG.format(kind="NetworkTest"), "RÉSULTAT INCONNU • clic : journal"),
        ]
        for script, title, text, status in cases:
            with self.subTest(script=script):
                self.start(script)
                bench.ui("click", TITLE, "UTILITAIRES")
                bench.ui("click", TITLE, TEST_CARD)
                box = bench.ui("msgbox", title, "30000")[0]
                self.assertRegex(box["text"], "^" + text + "$")
                bench.ui("click", title, "OK")
                wait_for(lambda: window.status() == status, "status line " + status)
                self.assertTrue(window.control(TEST_CARD)["enabled"], "the cards come back")
                self.assertFalse(window.control("ARRÊTER")["visible"])
                self.assertEqual(exchange_files(), [], "the exchange files are removed")
                if script == "no-record":
                    bench.ui("click", TITLE, status)
                    notepad = bench.ui("wait", "Orvane_NetworkTest_*", "15000")[0]
                    self.assertTrue(notepad["title"].endswith("Notepad"), notepad["title"])
                    bench.ui("close", notepad["title"])
                self.finish()

    def test_progress_stop_and_close_refusal(self):
        self.start("progress")
        bench.ui("click", TITLE, FILES_CARD)
        bench.ui("wait", "Orvane - Progression", "15000")
        self.assertFalse(window.control(FILES_CARD)["enabled"], "cards are disabled during a job")
        self.assertTrue(window.control("ARRÊTER")["visible"])
        # The dialog follows the progress file.
        texts = wait_for(lambda: (lambda t: t if any(x.startswith("Fichier ") for x in t) else None)(
            [c["text"] for c in bench.ui("list", "Orvane - Progression")]), "a progress line")
        self.assertTrue(any(re.fullmatch(r"\d+%    •    [\d.]+ Go / 3\.5 Go", t) for t in texts), texts)
        self.assertRegex(window.status(), r"^FILESBACKUP  •  \d+%  •  [\d.]+ / 3\.5 Go$")
        bench.screenshot("job-progress")

        bench.ui("close", TITLE)
        box = bench.ui("msgbox", "Opération active", "10000")[0]
        self.assertEqual(box["text"], "Une opération est en cours. Utilise le bouton ARRÊTER, en bas à droite, "
                                      "avant de fermer la boîte à outils.")
        bench.ui("click", "Opération active", "OK")

        bench.ui("click", TITLE, "ARRÊTER")
        wait_for(lambda: window.status() == "ANNULATION DEMANDÉE : fermeture en cours, journal conservé.",
                 "the stop request on the status line")
        self.assertTrue(window.control("FORCER ARRÊT")["visible"])
        box = bench.ui("msgbox", "Orvane - Erreur", "30000")[0]
        self.assertIn("Opération annulée par l'utilisateur.", box["text"])
        bench.ui("click", "Orvane - Erreur", "OK")
        bench.ui("gone", "Orvane - Progression", "5000")
        self.assertEqual(exchange_files(), [])
        self.finish()

    def test_forced_stop_ends_a_worker_that_ignores_the_stop_file(self):
        # The fake ends the process named after /PID as the real tool does.
        self.start_job_that_ignores_the_stop_file({"terminate": "{arg2}", "stdout": "Opération réussie."})
        requested = "ANNULATION DEMANDÉE : fermeture en cours, journal conservé."
        # No leaves the job running and the status line as it was.
        bench.ui("click", TITLE, "FORCER ARRÊT")
        question = bench.ui("msgbox", "Arrêt forcé", "10000")[0]
        self.assertTrue(question["text"].startswith("Forcer l'arrêt du sous-processus"))
        bench.ui("click", "Arrêt forcé", question["buttons"][1])
        bench.ui("gone", "Arrêt forcé", "5000")
        self.assertEqual(window.status(), requested)
        self.assertEqual(bench.fake_calls("taskkill.exe"), [])
        self.assertTrue(window.control("FORCER ARRÊT")["visible"])
        self.force_stop_ending_the_job()
        calls = bench.fake_calls("taskkill.exe")
        self.assertEqual(len(calls), 1)
        self.assertEqual(calls[0]["args"][0::2], ["/PID", "/T"])
        self.assertTrue(calls[0]["args"][1].isdigit())
        self.assertEqual(calls[0]["args"][3], "/F")
        self.assertTrue(calls[0]["elevated"])
        self.finish()

    def test_the_window_answers_while_taskkill_hangs(self):
        # The first forced stop's taskkill.exe hangs past the runner's 20 s; the second one ends the
        # worker, as the real tool does.
        self.start_job_that_ignores_the_stop_file({"runs": [{"delay_ms": 30000}, {"terminate": "{arg2}"}]})
        bench.ui("click", TITLE, "FORCER ARRÊT")
        question = bench.ui("msgbox", "Arrêt forcé", "10000")[0]
        bench.ui("click", "Arrêt forcé", question["buttons"][0])
        wait_for(lambda: len(bench.fake_calls("taskkill.exe")) == 1, "taskkill.exe started")

        # While taskkill.exe hangs, a click is handled at once: the tab shows its page.
        self.assertFalse(window.control(FILES_CARD)["visible"])
        bench.ui("click", TITLE, "OUTILS PRINCIPAUX")
        wait_for(lambda: window.control(FILES_CARD)["visible"], "the main page shown while taskkill.exe hangs")
        self.assertEqual(window.status(), "ARRÊT FORCÉ demandé. Vérifie le journal.")
        self.assertTrue(window.control("FORCER ARRÊT")["visible"], "the job still runs")
        # A click meanwhile starts no second taskkill.exe.
        bench.ui("click", TITLE, "FORCER ARRÊT")

        # At its time limit the runner reports the forced stop as failed; the job goes on.
        box = bench.ui("msgbox", "Orvane", "40000")[0]
        self.assertEqual(box["text"], "Arrêt forcé impossible : taskkill.exe ne s'est pas terminé dans les "
                                      "20 secondes.")
        bench.ui("click", "Orvane", "OK")
        self.assertEqual(len(bench.fake_calls("taskkill.exe")), 1)
        self.assertTrue(window.control("FORCER ARRÊT")["visible"], "the job still runs")

        # A forced stop whose taskkill.exe ends the worker ends the job as before.
        self.force_stop_ending_the_job()
        self.assertEqual(len(bench.fake_calls("taskkill.exe")), 2)
        self.finish()


if __name__ == "__main__":
    unittest.main()
