"""The shortcut cards in the real toolbox under Wine. Their starts are seen from outside: a fake
program registered in the prefix as the shell's handler for .msc and .cpl files and for the
ms-settings:, windowsdefender: and https: addresses, and a fake explorer.exe in the Windows
folder, each logging the arguments it was started with. Wine itself has no handler for
ms-settings: or windowsdefender: and no devmgmt.msc, diskmgmt.msc or ncpa.cpl, so the failure
boxes come from the real shell."""

import shutil
import unittest

from orvane_bench import Bench, Toolbox, acknowledge_notice, stays, wait_until

bench = Bench()
window = Toolbox(bench)

HANDLER = "orvanehandler.exe"
HOME = "https://127.0.0.1:9/accueil-orvane"
NETWORK = "shell:::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}"
CAPTIONS = {7: "GESTIONNAIRE DE PÉRIPHÉRIQUES", 8: "WINDOWS UPDATE", 13: "GESTION DES DISQUES",
            17: "ACTIVATION WINDOWS", 18: "CONNEXIONS RÉSEAU", 19: "EXPLORATEUR RÉSEAU",
            21: "IMPRIMANTES ET SCANNERS", 22: "SÉCURITÉ WINDOWS", 23: "OUVRIR NINITE.COM",
            24: "DIAGNOSTIC BATTERIE", 25: "DÉMARRAGE WINDOWS", 27: "PILOTES MANQUANTS",
            29: "JOURNAL DES OPÉRATIONS"}
# What Wine's shell reports for a file or an address it has no handler for.
NOT_FOUND = "File not found."


class ShortcutCards(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        self.windows = bench.paths()["WINDIR"]
        self.system = self.windows + "\\system32"
        self.system_dir = bench.unix_path(self.system)
        self.logs = bench.local_appdata() / "Orvane" / "Logs"
        self.planted = []
        self.addCleanup(bench.restore_shell_handlers)

    def tearDown(self):
        window.end()
        for path in self.planted:
            path.unlink(missing_ok=True)
        bench.remove_fake(HANDLER)
        bench.remove_fake("explorer.exe", "..")

    # ---- helpers -------------------------------------------------------------------------

    def handlers(self, **names):
        """Registers the fake handler for the names given True, none for those given False."""
        program = self.system + "\\" + HANDLER
        bench.set_shell_handlers({name.replace("_", "-") if not name.startswith("dot") else "." + name[3:]:
                                  (program if wanted else None) for name, wanted in names.items()})

    def plant(self, *names):
        """Files the prefix lacks, so the shell finds something to open."""
        for name in names:
            path = self.system_dir / name
            path.write_bytes(b"")
            self.planted.append(path)

    def start(self, fake_explorer=False):
        overrides = bench.fake_overrides("explorer.exe") if fake_explorer else []
        env = bench.env(overrides=overrides, ORVANE_VENDOR_HOME_URL=HOME)
        window.start(env=env)

    def click(self, number):
        window.click_card(number, CAPTIONS[number])

    def next_call(self, tool, count):
        """Waits for the fake's call number `count` and returns its arguments."""
        calls = wait_until(lambda: (lambda c: c if len(c) >= count else None)(bench.fake_calls(tool)), 20,
                           f"{tool} started a {count}th time")
        self.assertEqual(len(calls), count, calls)
        return calls[-1]

    # ---- tests ---------------------------------------------------------------------------

    def test_each_card_starts_its_target_through_the_shell(self):
        bench.install_fake(HANDLER)
        bench.install_fake("explorer.exe", folder="..")
        self.handlers(dotmsc=True, dotcpl=True, ms_settings=True, windowsdefender=False, https=True)
        self.plant("devmgmt.msc", "diskmgmt.msc", "ncpa.cpl")
        shutil.rmtree(self.logs, ignore_errors=True)
        self.start(fake_explorer=True)
        initial = window.status()
        cases = [
            (7, HANDLER, [self.system + "\\devmgmt.msc"], "PÉRIPHÉRIQUES   •   Gestionnaire ouvert."),
            (8, HANDLER, ["ms-settings:windowsupdate"], "WINDOWS UPDATE   •   Paramètres Windows ouverts."),
            (13, HANDLER, [self.system + "\\diskmgmt.msc"], None),
            (17, HANDLER, ["ms-settings:activation"], None),
            (18, HANDLER, [self.system + "\\ncpa.cpl"], None),
            (19, "explorer.exe", [NETWORK], None),
            (21, HANDLER, ["ms-settings:printers"], None),
            # windowsdefender: has no handler: the settings page opens instead, without a message.
            (22, HANDLER, ["ms-settings:windowsdefender"], None),
            (23, HANDLER, [HOME], None),
            (25, HANDLER, ["ms-settings:startupapps"], None),
            (29, "explorer.exe", None, None),
        ]
        counts = {HANDLER: 0, "explorer.exe": 0}
        status = initial
        for number, tool, args, new_status in cases:
            with self.subTest(card=number):
                self.click(number)
                counts[tool] += 1
                call = self.next_call(tool, counts[tool])
                if number == 29:
                    self.assertTrue(self.logs.is_dir(), "the log folder is made first")
                    self.assertEqual(len(call["args"]), 1, call)
                    self.assertEqual(bench.unix_path(call["args"][0]), self.logs)
                    self.assertTrue(call["cmdline"].endswith('"' + call["args"][0] + '"'), call["cmdline"])
                else:
                    self.assertEqual([a.lower() for a in call["args"]], [a.lower() for a in args])
                if tool == "explorer.exe":
                    self.assertEqual(call["path"].lower(), (self.windows + "\\explorer.exe").lower())
                if number == 22:
                    window.no_box("Erreur")
                status = new_status or status
                self.assertEqual(window.status(), status)
        # With a handler for windowsdefender:, card 22 opens that address and nothing else.
        self.handlers(windowsdefender=True)
        self.click(22)
        counts[HANDLER] += 1
        self.assertEqual(self.next_call(HANDLER, counts[HANDLER])["args"], ["windowsdefender:"])
        stays(lambda: len(bench.fake_calls(HANDLER)) == counts[HANDLER], 1.5, "no second start")

    def test_each_failure_shows_its_box_and_leaves_the_status(self):
        self.handlers(dotmsc=False, dotcpl=False, ms_settings=False, windowsdefender=False, https=False)
        # A file where the log folder should be: the folder cannot be made.
        shutil.rmtree(self.logs, ignore_errors=True)
        self.logs.write_bytes(b"")
        self.addCleanup(lambda: self.logs.unlink(missing_ok=True))
        self.start()
        initial = window.status()
        cases = [
            (7, "Périphériques", "Impossible d ouvrir le Gestionnaire : " + NOT_FOUND),
            (8, "Windows Update", "Impossible d ouvrir Windows Update : " + NOT_FOUND),
            (13, "Erreur", "Gestion des disques : " + NOT_FOUND),
            (17, "Erreur", "Activation Windows : " + NOT_FOUND),
            (18, "Erreur", "Connexions réseau : " + NOT_FOUND),
            (21, "Imprimantes", NOT_FOUND),
            (22, "Erreur", "Sécurité Windows : " + NOT_FOUND),
            # Without a handler for https:, Wine's shell takes the address for a path.
            (23, "Navigateur", "Impossible d ouvrir le site : Path not found."),
            (25, "Démarrage", NOT_FOUND),
        ]
        for number, title, text in cases:
            with self.subTest(card=number):
                self.click(number)
                self.assertEqual(window.box(title)["text"], text)
                self.assertEqual(window.status(), initial)
        self.click(29)
        text = window.box("Erreur")["text"]
        self.assertRegex(text, r"^Journal : créer .*\\Orvane\\Logs : \S.*$")
        self.assertTrue(self.logs.is_file())

    def test_battery_and_devices_give_the_platforms_answers(self):
        """Wine has no battery, and its Win32_PnPEntity has no ConfigManagerErrorCode: the real
        queries run and the cards say so; no battery report is made."""
        bench.install_fake("powercfg.exe")
        self.addCleanup(bench.remove_fake, "powercfg.exe")
        self.start()
        self.click(24)
        self.assertEqual(window.box("Batterie")["text"], "Aucune batterie détectée. Cet ordinateur est peut-être un PC fixe.")
        self.assertEqual(bench.fake_calls("powercfg.exe"), [])
        self.click(27)
        self.assertEqual(window.box("Erreur")["text"], "Impossible de lire les périphériques : WMI : propriété "
                                             "ConfigManagerErrorCode (0x80041002)")


if __name__ == "__main__":
    unittest.main()
