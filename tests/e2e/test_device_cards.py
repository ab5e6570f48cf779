"""Cards 24 (battery) and 27 (devices in error) in the probes' test build of the toolbox: its
battery is scripted (the platform has none) and its devices query can be slowed; powercfg.exe
is a fake that can sleep. While either card waits, the window keeps answering: a tab click
switches the page at once, and a second card click starts nothing. The devices query made
again in the same window answers as the first did."""

import unittest

from orvane_bench import Bench, Toolbox, acknowledge_notice, wait_until

bench = Bench()
window = Toolbox(bench)

BATTERY = '{"name": "DELL 7FHHV9", "charge": "87", "status": "OK", "designed": 50000, "full": 41250}'
LINES = ("Modèle : DELL 7FHHV9\r\nCharge restante : 87 %\r\nÉtat : OK\r\nCapacité de conception : 50 Wh\r\n"
         "Capacité actuelle : 41.2 Wh\r\nSanté estimée : 82.5 %\r\n\r\nOuvrir le rapport détaillé Windows ?")
# Wine's Win32_PnPEntity has no ConfigManagerErrorCode.
DEVICES_FAILURE = "Impossible de lire les périphériques : WMI : propriété ConfigManagerErrorCode (0x80041002)"
SLOW_MS = 20000


class DeviceCards(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)

    def tearDown(self):
        window.end("Diagnostic batterie", "Erreur", "Batterie")
        bench.remove_fake("powercfg.exe")

    def start(self, **env):
        window.start("orvane_probes_toolbox", env=bench.env(**env))

    def test_the_window_answers_while_powercfg_and_the_devices_query_run(self):
        bench.install_fake("powercfg.exe", {"delay_ms": SLOW_MS})
        self.start(ORVANE_TEST_BATTERY=BATTERY, ORVANE_TEST_DEVICES_DELAY_MS=str(SLOW_MS))

        window.click_card(24, "DIAGNOSTIC BATTERIE")
        wait_until(lambda: bench.fake_calls("powercfg.exe"), 20, "powercfg started")
        # powercfg sleeps: the window switches pages, and card 27 starts nothing meanwhile.
        window.show_tab("OUTILS AVANCÉS", 14)
        window.click_card(27, "PILOTES MANQUANTS")
        window.no_box("Diagnostic batterie", "Erreur")
        self.assertEqual(len(bench.fake_calls("powercfg.exe")), 1)
        # The answer comes when powercfg ends.
        self.assertEqual(window.box("Diagnostic batterie", "No", SLOW_MS + 30000)["text"], LINES)
        window.no_box("Erreur")
        args = bench.fake_calls("powercfg.exe")[0]["args"]
        self.assertEqual(args[:2], ["/batteryreport", "/output"])

        # The devices query sleeps: the window answers meanwhile, a second click starts nothing.
        window.click_card(27, "PILOTES MANQUANTS")
        window.show_tab("OUTILS PRINCIPAUX", 1)
        window.click_card(24, "DIAGNOSTIC BATTERIE")
        window.no_box("Diagnostic batterie", "Erreur")
        self.assertEqual(len(bench.fake_calls("powercfg.exe")), 1)
        self.assertEqual(window.box("Erreur", timeout_ms=SLOW_MS + 30000)["text"], DEVICES_FAILURE)
        window.no_box("Diagnostic batterie", "Erreur")

    def test_the_devices_query_made_again_answers_as_the_first(self):
        """Card 27 after card 24, then twice more, in one window: each answer comes in time."""
        self.start()
        window.click_card(24, "DIAGNOSTIC BATTERIE")
        self.assertEqual(window.box("Batterie")["text"],
                         "Aucune batterie détectée. Cet ordinateur est peut-être un PC fixe.")
        for _ in range(3):
            window.click_card(27, "PILOTES MANQUANTS")
            self.assertEqual(window.box("Erreur")["text"], DEVICES_FAILURE)


if __name__ == "__main__":
    unittest.main()
