"""The destination under Wine with real drive letters: the bench maps E: and F: to folders of
the test, each with a volume serial, and the destination tests read them back."""

import tempfile
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE, Bench, Toolbox, acknowledge_notice, destination_file

bench = Bench()
window = Toolbox(bench)


class MappedDrives(unittest.TestCase):
    def tearDown(self):
        bench.unmap_backup_drives()

    def test_state_file_follows_the_disk_to_another_letter(self):
        with tempfile.TemporaryDirectory() as work:
            bench.map_drive("E", Path(work) / "other-disk", serial="99999999", restart=False)
            bench.map_drive("F", Path(work) / "backup-disk", serial="1a2b3c4d")
            result = bench.run(bench.artifact("destination_tests"), "--gtest_filter=SystemDrives.*",
                               env=bench.env(ORVANE_EXPECT_F_SERIAL="1A2B3C4D"))
            output = result.stdout.decode("utf-8", "replace")
            self.assertEqual(result.returncode, 0, output)
            self.assertIn("[  PASSED  ] 1 test", output)


class DestinationDialog(unittest.TestCase):
    TITLE = TOOLBOX_TITLE
    DIALOG = "Orvane - Destination"

    def setUp(self):
        acknowledge_notice(bench)
        self.state = destination_file(bench)
        self.state.unlink(missing_ok=True)
        self.work = tempfile.TemporaryDirectory()
        bench.map_drive("E", Path(self.work.name) / "e", serial="1a2b3c4d")

    def tearDown(self):
        window.end(self.DIALOG)
        bench.unmap_backup_drives()
        self.work.cleanup()

    def start(self):
        window.start()

    def test_choose_save_and_load_again(self):
        (Path(self.work.name) / "e" / "Sauvegarde Tools Orvane" / "Ancien PC").mkdir(parents=True)
        self.start()
        self.assertEqual(window.hint(), "DESTINATION : Aucune destination active")
        bench.ui("click", self.TITLE, "DESTINATION : Aucune destination active")
        bench.ui("wait", self.DIALOG, "15000")
        radios = {c["text"]: c for c in bench.ui("list", self.DIALOG) if c["text"] in ("D:", "E:", "F:", "G:", "H:")}
        self.assertTrue(radios["D:"]["checked"] and not radios["D:"]["enabled"], "D: selected though absent")
        self.assertTrue(radios["E:"]["enabled"])
        self.assertFalse(radios["F:"]["enabled"])

        # D: is selected but absent: the set is refused and the dialog stays.
        bench.ui("type", self.DIALOG, "class=ComboBox", "HP 1")
        bench.ui("click", self.DIALOG, "VALIDER")
        box = bench.ui("msgbox", "Destination", "10000")[0]
        self.assertEqual(box["text"], "Disque D: inaccessible.")
        bench.ui("click", "Destination", "OK")

        bench.ui("check", self.DIALOG, "E:")
        combo = next(c for c in bench.ui("list", self.DIALOG) if c["class"] == "ComboBox")
        self.assertEqual(combo["items"], ["Ancien PC"], "the list follows the selected drive")
        bench.ui("type", self.DIALOG, "class=ComboBox", "CON")
        bench.ui("click", self.DIALOG, "VALIDER")
        self.assertEqual(bench.ui("msgbox", "Destination", "10000")[0]["text"], "Nom du dossier PC incorrect.")
        bench.ui("click", "Destination", "OK")

        bench.ui("type", self.DIALOG, "class=ComboBox", "  HP 1 ")
        bench.ui("click", self.DIALOG, "VALIDER")
        bench.ui("gone", self.DIALOG, "10000")
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\HP 1")
        self.assertEqual(self.state.read_bytes(),
                         b'\xef\xbb\xbf{"Drive":"E:","PC":"HP 1","Serial":"1A2B3C4D"}\r\n')
        self.assertFalse((Path(self.work.name) / "e" / "Sauvegarde Tools Orvane" / "HP 1").exists(),
                         "setting creates nothing on disk")
        self.assertEqual(window.close(), 0)

        self.start()
        self.assertEqual(window.hint(), "DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\HP 1")


if __name__ == "__main__":
    unittest.main()
