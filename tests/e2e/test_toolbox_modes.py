"""The toolbox's command line, run for real: no argument opens the window, an unknown or
not yet available mode is refused with a non-zero exit and one line on standard error. And the
bench's judgement of a worker's end (check_worker_end), which every test that runs a worker mode
goes through: a worker that crashes fails the test."""

import tempfile
import unittest
from pathlib import Path

from orvane_bench import Bench, Toolbox, WorkerCrashed, check_worker_end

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
        window = Toolbox(bench)
        try:
            self.assertEqual(window.start()["client"], [803, 551])
            self.assertEqual(window.close(), 0)
        finally:
            window.end()


class WorkerEnds(unittest.TestCase):
    def run_worker(self, program, result: Path, env=None):
        result.unlink(missing_ok=True)
        done = bench.run(program, "-Action", "FilesBackup", "-Target", "", "-LogPath", "", "-ResultPath",
                         Bench.windows_path(result), "-Selections", "Documents", env=env, timeout=120)
        return done.returncode, done.stderr

    def test_the_toolbox_ends_a_refused_job_as_a_worker(self):
        with tempfile.TemporaryDirectory() as work:
            result = Path(work) / "Orvane_Result_x.json"
            code, stderr = self.run_worker(bench.artifact("OrvaneToolbox"), result)
            record = check_worker_end(code, result, stderr)
            self.assertEqual((code, record["Success"]), (1, False))
            self.assertEqual(record["Action"], "FilesBackup")

    def test_crashes_and_missing_records_fail(self):
        """The stand-in toolbox ends each way on purpose: the toolbox itself has no way to crash on
        request, and gets none for the tests."""
        access_violation = "the worker crashed: exit code 5 (0xC0000005 seen through its low byte: an access violation?)"
        cases = [
            ("worker-success", None),
            ("worker-failure", None),
            ("worker-access-violation", access_violation),
            ("worker-abort", "the worker crashed: exit code 3 (abort()?)"),
            ("worker-exit-without-record:0", "the worker ended with 0 without writing its record"),
            ("worker-exit-without-record:1", "the worker ended with 1 without writing its record"),
            ("worker-record-then-crash", access_violation),
        ]
        with tempfile.TemporaryDirectory() as work:
            result = Path(work) / "Orvane_Result_x.json"
            for behaviour, verdict in cases:
                with self.subTest(behaviour=behaviour):
                    code, stderr = self.run_worker(bench.artifact("orvane_standin_toolbox"), result,
                                                   env=bench.env(ORVANE_STANDIN=behaviour))
                    if verdict is None:
                        record = check_worker_end(code, result, stderr)
                        self.assertEqual(record["Success"], behaviour == "worker-success")
                        continue
                    with self.assertRaises(WorkerCrashed) as raised:
                        check_worker_end(code, result, stderr)
                    self.assertTrue(str(raised.exception).startswith(verdict), raised.exception)


if __name__ == "__main__":
    unittest.main()
