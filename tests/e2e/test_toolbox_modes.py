"""The toolbox's command line, run for real: no argument opens the window, an unknown or
not yet available mode is refused with a non-zero exit and one line on standard error."""

import unittest

from orvane_bench import Bench

bench = Bench()


class Modes(unittest.TestCase):
    def test_refused_command_lines(self):
        toolbox = bench.artifact("OrvaneToolbox")
        cases = [
            (["-Action", "Formater"], "OrvaneToolbox : Mode inconnu : Formater"),
            (["-action", "filesbackup", "-Target"], "OrvaneToolbox : Valeur manquante pour le paramètre -Target"),
            (["-Cible", "C:\\"], "OrvaneToolbox : Paramètre inconnu : -Cible"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = bench.run(toolbox, *arguments, timeout=60)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stderr.decode("utf-8").strip().splitlines(), [message])
                self.assertEqual(result.stdout, b"")

    def test_no_argument_opens_the_window(self):
        process = bench.popen(bench.artifact("OrvaneToolbox"))
        try:
            window = bench.ui("wait", "Orvane - Boîte à outils V16", "30000")[0]
            self.assertEqual(window["client"], [803, 551])
            bench.ui("close", "Orvane - Boîte à outils V16")
            self.assertEqual(process.wait(timeout=30), 0)
        finally:
            if process.poll() is None:
                process.kill()


if __name__ == "__main__":
    unittest.main()
