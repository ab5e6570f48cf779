"""Cards 24 (battery) and 27 (devices in error) in the probes' test build of the toolbox: its
battery is scripted (the platform has none) and its devices query can be slowed; powercfg.exe
is a fake that can sleep. While either card waits, the window keeps answering: a tab click
switches the page at once, and a second card click starts nothing. The devices query made
again in the same window answers as the first did."""

import unittest

from orvane_bench import Bench, stays, wait_until

bench = Bench()

TITLE = "Orvane - Boîte à outils V16"
CONSENT = b'\xef\xbb\xbf{"Acknowledged": true}\r\n'
BATTERY = '{"name": "DELL 7FHHV9", "charge": "87", "status": "OK", "designed": 50000, "full": 41250}'
LINES = ("Modèle : DELL 7FHHV9\r\nCharge restante : 87 %\r\nÉtat : OK\r\nCapacité de conception : 50 Wh\r\n"
         "Capacité actuelle : 41.2 Wh\r\nSanté estimée : 82.5 %\r\n\r\nOuvrir le rapport détaillé Windows ?")
# Wine's Win32_PnPEntity has no ConfigManagerErrorCode.
DEVICES_FAILURE = "Impossible de lire les périphériques : WMI : propriété ConfigManagerErrorCode (0x80041002)"
SLOW_MS = 20000


class DeviceCards(unittest.TestCase):
    def setUp(self):
        consent = bench.local_appdata() / "Orvane" / "avertissement-lu-v12.json"
        consent.parent.mkdir(parents=True, exist_ok=True)
        consent.write_bytes(CONSENT)
        self.process = None
        self.tab = None

    def tearDown(self):
        if self.process and self.process.poll() is None:
            for title in ("Diagnostic batterie", "Erreur", "Batterie", TITLE):
                bench.ui("close", title, check=False)
            try:
                self.process.wait(timeout=20)
            except Exception:
                self.process.kill()
                bench.restart_wine()
        bench.remove_fake("powercfg.exe")

    def start(self, **env):
        self.process = bench.popen(bench.artifact("orvane_probes_toolbox"), env=bench.env(**env))
        bench.ui("wait", TITLE, "30000")

    def show_tab(self, tab, card):
        """Clicks a tab and waits until one of its cards shows: the window answered."""
        def shown():
            bench.ui("click", TITLE, tab)
            found = [c for c in bench.ui("list", TITLE) if (c["text"] or "").startswith(card)]
            return found and found[0]["visible"]

        wait_until(shown, 10, f"the tab {tab}")
        self.tab = tab

    def click(self, number, caption):
        if self.tab != "UTILITAIRES":
            self.show_tab("UTILITAIRES", "24")
        bench.ui("click", TITLE, f"{number}   {caption}")

    def box(self, title, button="OK", wait_ms="20000"):
        text = bench.ui("msgbox", title, wait_ms)[0]["text"]
        bench.ui("click", title, button)
        bench.ui("gone", title, "10000")
        return text

    def no_box(self, *titles, seconds=2):
        stays(lambda: not any(bench.ui("window", t, check=False) for t in titles), seconds, f"no box {titles}")

    def test_the_window_answers_while_powercfg_and_the_devices_query_run(self):
        bench.install_fake("powercfg.exe", {"delay_ms": SLOW_MS})
        self.start(ORVANE_TEST_BATTERY=BATTERY, ORVANE_TEST_DEVICES_DELAY_MS=str(SLOW_MS))

        self.click(24, "DIAGNOSTIC BATTERIE")
        wait_until(lambda: bench.fake_calls("powercfg.exe"), 20, "powercfg started")
        # powercfg sleeps: the window switches pages, and card 27 starts nothing meanwhile.
        self.show_tab("OUTILS AVANCÉS", "14")
        self.click(27, "PILOTES MANQUANTS")
        self.no_box("Diagnostic batterie", "Erreur")
        self.assertEqual(len(bench.fake_calls("powercfg.exe")), 1)
        # The answer comes when powercfg ends.
        self.assertEqual(self.box("Diagnostic batterie", "No", str(SLOW_MS + 30000)), LINES)
        self.no_box("Erreur")
        args = bench.fake_calls("powercfg.exe")[0]["args"]
        self.assertEqual(args[:2], ["/batteryreport", "/output"])

        # The devices query sleeps: the window answers meanwhile, a second click starts nothing.
        self.click(27, "PILOTES MANQUANTS")
        self.show_tab("OUTILS PRINCIPAUX", "01")
        self.click(24, "DIAGNOSTIC BATTERIE")
        self.no_box("Diagnostic batterie", "Erreur")
        self.assertEqual(len(bench.fake_calls("powercfg.exe")), 1)
        self.assertEqual(self.box("Erreur", wait_ms=str(SLOW_MS + 30000)), DEVICES_FAILURE)
        self.no_box("Diagnostic batterie", "Erreur")

    def test_the_devices_query_made_again_answers_as_the_first(self):
        """Card 27 after card 24, then twice more, in one window: each answer comes in time."""
        self.start()
        self.click(24, "DIAGNOSTIC BATTERIE")
        self.assertEqual(self.box("Batterie"), "Aucune batterie détectée. Cet ordinateur est peut-être un PC fixe.")
        for _ in range(3):
            self.click(27, "PILOTES MANQUANTS")
            self.assertEqual(self.box("Erreur"), DEVICES_FAILURE)


if __name__ == "__main__":
    unittest.main()
