"""The destination under Wine with real drive letters: the bench maps E: and F: to folders of
the test, each with a volume serial, and the destination tests read them back."""

import tempfile
import unittest
from pathlib import Path

from orvane_bench import Bench

bench = Bench()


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


if __name__ == "__main__":
    unittest.main()
