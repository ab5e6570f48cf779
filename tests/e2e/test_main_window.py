"""The main window under Wine: its controls and texts, the tabs, the first-use notice with
its consent file, the guide and its search. Screenshots land in build/screenshots/."""

import shutil
import tempfile
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE as TITLE, Bench, BenchError, Toolbox, consent_file, wait_equal, wait_until

bench = Bench()
window = Toolbox(bench)
ASSETS = Path(__file__).resolve().parents[2] / "assets"

NOTICE = "Orvane - À lire avant utilisation"
GUIDE = "Orvane V16 - Guide complet / Lisez-moi"
ACCEPT = "J'AI COMPRIS - CONTINUER"
CHECK = "J'ai lu cet avertissement et je comprends les risques."

LABELS = [
    "BOÎTE À OUTILS", "WINDOWS 10 / 11  •  V16  •  PORTABLE",
    "ÉTAT DU RÉSEAU", "Vérification en cours...", "Connexion : recherche...", "Carte / Wi-Fi : —", "Liaison : —",
    "IP : —", "INFORMATIONS PC", "Modèle : analyse en cours…", "Processeur : —", "Mémoire : —",
    "Système : Windows —", "Disque C: —",
    "PRÊT", "● Redémarrage : ?", "DESTINATION : Aucune destination active", "LISEZ-MOI",
]


def by_text(items, text):
    found = [c for c in items if c["text"] == text]
    if not found:
        raise AssertionError(f"no control with text {text!r}")
    return found[0]


class ToolboxCase(unittest.TestCase):
    """Starts the toolbox directly (as the launcher does) with a ready file of the test."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        self.ready = self.work / "gui-visible.txt"

    def tearDown(self):
        window.end(GUIDE, NOTICE)
        shutil.rmtree(self.work, ignore_errors=True)

    KEEP = object()

    def start(self, toolbox=None, consent=b'\xef\xbb\xbf{"Acknowledged": true}\r\n'):
        """Starts the toolbox with that consent file content (None: no file; KEEP: as it is)."""
        if consent is None:
            consent_file(bench).unlink(missing_ok=True)
        elif consent is not self.KEEP:
            consent_file(bench).parent.mkdir(parents=True, exist_ok=True)
            consent_file(bench).write_bytes(consent)
        if toolbox is None:
            # A run folder as the launcher makes it: the toolbox with its guide and icon.
            run = self.work / "run"
            run.mkdir(exist_ok=True)
            toolbox = run / "OrvaneToolbox.exe"
            shutil.copyfile(bench.artifact("OrvaneToolbox"), toolbox)
            for name in ("LISEZ-MOI-ORVANE-V16.txt", "Orvane.ico"):
                shutil.copyfile(ASSETS / name, run / name)
        window.start(toolbox, ("-ReadyPath", Bench.windows_path(self.ready)), wait=False)

    def wait_for_ready_file(self):
        wait_until(self.ready.exists, 10, "the ready file")
        return self.ready.read_bytes()

    def close_and_expect_exit(self):
        self.assertEqual(window.close(), 0)


class MainWindow(ToolboxCase):
    def test_layout_texts_and_tabs(self):
        self.start()
        shown = bench.ui("wait", TITLE, "30000")[0]
        self.assertEqual(shown["client"], [803, 551])
        self.assertEqual(self.wait_for_ready_file(), b"GUI_VISIBLE")
        items = window.controls(TITLE)
        texts = [c["text"] for c in items]
        for label in LABELS:
            self.assertIn(label, texts)
        cards = [c for c in items if c["class"] == "Button" and c["text"][:2].isdigit()]
        self.assertEqual([c["text"][:2] for c in cards], [f"{n:02d}" for n in range(1, 30)])
        self.assertIn("03   BILAN & SAUVEGARDES", texts)
        self.assertFalse(by_text(items, "ARRÊTER")["visible"], "the stop button is hidden at start")

        def visible_cards():
            return sorted(int(c["text"][:2]) for c in window.controls(TITLE)
                          if c["class"] == "Button" and c["text"][:2].isdigit() and c["visible"])

        self.assertEqual(visible_cards(), list(range(1, 13)))
        bench.screenshot("main-tab-main")
        for tab, numbers, shot in (("OUTILS AVANCÉS", range(13, 21), "main-tab-advanced"),
                                   ("UTILITAIRES", range(21, 30), "main-tab-utilities"),
                                   ("OUTILS PRINCIPAUX", range(1, 13), None)):
            bench.ui("click", TITLE, tab)
            wait_equal(visible_cards, list(numbers), 10, f"the cards of the tab {tab}")
            if shot:
                bench.screenshot(shot)
        self.close_and_expect_exit()

    def test_status_line_does_nothing_before_any_job(self):
        self.start()
        bench.ui("wait", TITLE, "30000")
        bench.ui("click", TITLE, "PRÊT")
        with self.assertRaises(BenchError):
            bench.ui("msgbox", "Dernier résultat", "1500")
        self.close_and_expect_exit()


class FirstUseNotice(ToolboxCase):
    def test_accept_writes_consent_and_next_start_shows_no_notice(self):
        self.start(consent=None)
        bench.ui("wait", NOTICE, "30000")
        self.assertEqual(self.ready.read_bytes(), b"GUI_VISIBLE", "the ready file comes before the notice")
        bench.screenshot("first-use-notice")
        self.assertFalse(by_text(window.controls(NOTICE), ACCEPT)["enabled"])
        bench.ui("check", NOTICE, CHECK, "on")
        self.assertTrue(by_text(window.controls(NOTICE), ACCEPT)["enabled"])
        bench.ui("check", NOTICE, CHECK, "off")
        self.assertFalse(by_text(window.controls(NOTICE), ACCEPT)["enabled"], "unticking disables it again")
        bench.ui("check", NOTICE, CHECK, "on")
        bench.ui("click", NOTICE, ACCEPT)
        bench.ui("gone", NOTICE, "10000")
        content = consent_file(bench).read_bytes()
        self.assertTrue(content.startswith(b'\xef\xbb\xbf{\r\n  "Acknowledged": true,'), content)
        self.close_and_expect_exit()

        self.start(consent=self.KEEP)
        bench.ui("wait", TITLE, "30000")
        with self.assertRaises(BenchError):
            bench.ui("wait", NOTICE, "1500")
        self.close_and_expect_exit()

    def test_declining_ends_with_exit_zero_and_the_launcher_shows_nothing(self):
        consent_file(bench).unlink(missing_ok=True)
        launcher = bench.popen(bench.artifact("OrvaneLauncher"))
        try:
            bench.ui("wait", NOTICE, "30000")
            bench.ui("click", NOTICE, "QUITTER")
            self.assertEqual(launcher.wait(timeout=30), 0)
            with self.assertRaises(BenchError):
                bench.ui("wait", "Orvane \u2013 Boîte à outils V16", "1000")
            self.assertFalse(consent_file(bench).exists())
        finally:
            bench.close_program(launcher, NOTICE)

    def test_invalid_or_false_consent_brings_the_notice_back(self):
        for content in (b'{"Acknowledged": false}', b'{"Acknowledged": "true"}', b"{not json"):
            with self.subTest(content=content):
                self.start(consent=content)
                bench.ui("wait", NOTICE, "30000")
                bench.ui("click", NOTICE, "QUITTER")
                self.assertEqual(window.process.wait(timeout=30), 0)
                self.assertEqual(consent_file(bench).read_bytes(), content, "declining leaves the file alone")


class Guide(ToolboxCase):
    def test_search_next_match_wraps_and_absent_word(self):
        self.start()
        bench.ui("wait", TITLE, "30000")
        bench.ui("click", TITLE, "LISEZ-MOI")
        bench.ui("wait", GUIDE, "15000")
        guide_text = (ASSETS / "LISEZ-MOI-ORVANE-V16.txt").read_text(encoding="utf-8-sig")
        expected = [i for i in range(len(guide_text)) if guide_text.lower().startswith("pilotes", i)]
        self.assertGreaterEqual(len(expected), 2)

        bench.ui("type", GUIDE, "class=Edit", "  PILOTES ")

        def selection():
            found = bench.ui("selection", GUIDE, "class=RICHEDIT50W")[0]
            return found["start"], found["end"]

        # Each click selects the next match, the last one wraps to the first.
        for number, start in enumerate(expected + expected[:1], 1):
            bench.ui("click", GUIDE, "RECHERCHER")
            wait_equal(selection, (start, start + 7), 10, f"match {number} selected")
        bench.screenshot("guide")

        bench.ui("type", GUIDE, "class=Edit", "introuvable-xyz")
        bench.ui("click", GUIDE, "RECHERCHER")
        box = bench.ui("msgbox", "Rechercher", "10000")[0]
        self.assertEqual(box["text"], "Expression non trouvée dans le guide.")
        bench.ui("click", "Rechercher", "OK")
        self.assertEqual(selection(), (expected[0], expected[0] + 7), "the selection is unchanged")
        bench.ui("close", GUIDE)
        self.close_and_expect_exit()

    def test_missing_guide(self):
        alone = self.work / "alone"
        alone.mkdir()
        shutil.copyfile(bench.artifact("OrvaneToolbox"), alone / "OrvaneToolbox.exe")
        self.start(toolbox=alone / "OrvaneToolbox.exe")
        bench.ui("wait", TITLE, "30000")
        bench.ui("click", TITLE, "LISEZ-MOI")
        box = bench.ui("msgbox", "Lisez-moi", "10000")[0]
        self.assertEqual(box["text"], "Guide introuvable dans les ressources du programme.")
        bench.ui("click", "Lisez-moi", "OK")
        self.close_and_expect_exit()


if __name__ == "__main__":
    unittest.main()
