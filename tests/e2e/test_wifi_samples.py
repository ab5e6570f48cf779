"""The Wi-Fi archive editor's reading and the Wi-Fi restore against profiles nobody here wrote:
the platform maker's published samples and real exports from public repositories
(tests/personal/data/wifi_profiles, sources in its README), each zipped by four writers: Info-ZIP's
zip, 7-Zip, and Python's zipfile deflated and stored. The expected fields come from the
independent reading by local names of orvane_wifi.py; the editor's reading runs in
orvane_wifi_tool (one run for every archive), the restore in the real worker with the fake
netsh.exe, which keeps a copy of every file it is given."""

import hashlib
import io
import json
import shutil
import subprocess
import tempfile
import unittest
import uuid
import zipfile
from pathlib import Path
from xml.etree.ElementTree import ParseError

from orvane_bench import BackupDrives, Bench
from orvane_wifi import netsh_scenario, profile_fields, seal

bench = Bench()

SAMPLES = Path(__file__).resolve().parents[1] / "personal" / "data" / "wifi_profiles"
PASSWORD = "Échantillons publiés 2024"
ARCHIVE = "Tous-les-reseaux.orvwifi"
NOT_WELL_FORMED = "bootstrap-profile-sample.xml"


def sample_files() -> dict:
    """File name -> bytes of every sample, in name order."""
    return {p.name: p.read_bytes() for p in sorted(SAMPLES.glob("*.xml"))}


def seven_zip() -> str:
    for name in ("7zz", "7z"):
        if shutil.which(name):
            return name
    raise RuntimeError("7-Zip is not installed: scripts/setup.sh installs it")


def with_program(command: list, folder: Path, names: list) -> bytes:
    """A ZIP written by an outside program run in `folder` on the files `names`."""
    out = folder.parent / (folder.name + ".zip")
    out.unlink(missing_ok=True)
    subprocess.run(command + [str(out), "--"] + names, cwd=folder, check=True, capture_output=True)
    return out.read_bytes()


def with_zipfile(method: int, names: list, folder: Path) -> bytes:
    stream = io.BytesIO()
    with zipfile.ZipFile(stream, "w", method) as archive:
        for name in names:
            archive.writestr(name, (folder / name).read_bytes())
    return stream.getvalue()


# The writers: name -> function(folder, names) -> ZIP bytes.
WRITERS = {
    "info-zip": lambda folder, names: with_program(["zip", "-q"], folder, names),
    "7-zip": lambda folder, names: with_program([seven_zip(), "a", "-tzip", "-bso0", "-bsp0"], folder, names),
    "zipfile-deflated": lambda folder, names: with_zipfile(zipfile.ZIP_DEFLATED, names, folder),
    "zipfile-stored": lambda folder, names: with_zipfile(zipfile.ZIP_STORED, names, folder),
}


def members(data: bytes) -> list:
    """(name, bytes) of a ZIP's file entries in entry order, as Python's zipfile reads them."""
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        assert archive.testzip() is None
        return [(info.filename, archive.read(info)) for info in archive.infolist() if not info.is_dir()]


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


class WifiSamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.toolbox = bench.artifact("OrvaneToolbox")
        cls.tool = bench.artifact("orvane_wifi_tool")
        cls.work = Path(tempfile.mkdtemp(prefix="orvane-wifi-samples-"))
        # The worker takes a PC folder of a backup root (here the root folder of E:).
        cls.drives = BackupDrives(bench, "E", prefix="orvane-wifi-samples-drives-")
        cls.samples = sample_files()
        source = cls.work / "samples"
        source.mkdir()
        for name, data in cls.samples.items():
            (source / name).write_bytes(data)
        # Per writer, the archive of every sample (the restore's) and the archive without the
        # sample that is not well-formed (a reading fails as a whole on it).
        names = list(cls.samples)
        readable = [name for name in names if name != NOT_WELL_FORMED]
        cls.zips = {writer: {"all": write(source, names), "readable": write(source, readable)}
                    for writer, write in WRITERS.items()}

    @classmethod
    def tearDownClass(cls):
        cls.drives.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def password_file(self) -> Path:
        path = self.work / "password.txt"
        path.write_bytes(PASSWORD.encode("utf-8"))
        return path

    def test_every_writer_keeps_every_sample(self):
        self.assertEqual(len(self.samples), 11)
        for name, data in self.samples.items():
            with self.subTest(name):
                if name == NOT_WELL_FORMED:
                    with self.assertRaises(ParseError):
                        profile_fields(name, data)
                else:
                    self.assertIsNotNone(profile_fields(name, data))
        digests = sorted(sha256(data) for data in self.samples.values())
        for writer, zips in self.zips.items():
            with self.subTest(writer):
                self.assertEqual(sorted(sha256(data) for _, data in members(zips["all"])), digests)
        methods = {writer: {info.compress_type for info in zipfile.ZipFile(io.BytesIO(zips["all"])).infolist()}
                   for writer, zips in self.zips.items()}
        self.assertEqual(methods, {"info-zip": {zipfile.ZIP_DEFLATED}, "7-zip": {zipfile.ZIP_DEFLATED},
                                   "zipfile-deflated": {zipfile.ZIP_DEFLATED},
                                   "zipfile-stored": {zipfile.ZIP_STORED}})

    def test_the_editor_lists_what_an_independent_reading_finds(self):
        archives = {}
        for writer, zips in self.zips.items():
            for kind, data in zips.items():
                path = self.work / f"{writer}-{kind}.orvwifi"
                path.write_bytes(seal(data, PASSWORD))
                archives[(writer, kind)] = path
        out = self.work / "listing.json"
        run = bench.run(self.tool, "list-profiles", Bench.windows_path(self.password_file()),
                        Bench.windows_path(out), *[Bench.windows_path(p) for p in archives.values()],
                        timeout=600)
        self.assertEqual(run.returncode, 0, run.stderr)
        listing = dict(zip(archives, json.loads(out.read_bytes().decode("utf-8"))))

        for (writer, kind), answer in listing.items():
            self.assertEqual(answer["archive"], Bench.windows_path(archives[(writer, kind)]))
            entries = members(self.zips[writer][kind])
            if kind == "all":
                # The published bootstrap sample closes an element twice: the independent reading
                # refuses it too, and the editor's reading fails as a whole, naming the entry.
                with self.subTest(writer=writer, sample=NOT_WELL_FORMED):
                    self.assertNotIn("records", answer)
                    self.assertRegex(answer["error"], rf"^XML illisible dans {NOT_WELL_FORMED} \(0x[0-9A-F]{{8}}\)$")
                continue
            expected = [fields for name, data in entries if (fields := profile_fields(name, data))]
            self.assertEqual(len(expected), 10, writer)
            self.assertNotIn("error", answer, writer)
            self.assertEqual([r["file"] for r in answer["records"]], [e["file"] for e in expected], writer)
            for record, fields in zip(answer["records"], expected):
                with self.subTest(writer=writer, sample=fields["file"]):
                    self.assertEqual(record, fields)

    def test_the_restore_hands_every_file_to_netsh_byte_for_byte(self):
        # The worker reads a password file only from the user's temporary folder, as the window writes it.
        key = bench.temp_dir() / f"Orvane_WiFiKey_{uuid.uuid4().hex}.dat"
        key_win = bench.paths()["TEMP"] + "\\" + key.name
        self.addCleanup(key.unlink, missing_ok=True)
        run = bench.run(self.tool, "protect-secret", Bench.windows_path(self.password_file()), key_win)
        self.assertEqual(run.returncode, 0, run.stderr)
        imported = bench.fake_dir / "imported"
        self.addCleanup(bench.remove_fake, "netsh.exe")
        bench.install_fake("netsh.exe", netsh_scenario("C:\\orvane-fakes"))
        for writer, zips in self.zips.items():
            pc = self.drives / "e" / "Sauvegarde Tools Orvane" / writer
            (pc / "WiFi").mkdir(parents=True)
            (pc / "WiFi" / ARCHIVE).write_bytes(seal(zips["all"], PASSWORD))
            shutil.rmtree(imported, ignore_errors=True)
            (self.work / writer).mkdir(exist_ok=True)
            result = self.work / writer / "result.json"
            process = bench.run(self.toolbox, "-Action", "WiFiRestore", "-Target",
                                f"E:\\Sauvegarde Tools Orvane\\{writer}",
                                "-LogPath", Bench.windows_path(self.work / writer / "wifi.log"),
                                "-ResultPath", Bench.windows_path(result), "-PasswordFile", key_win,
                                env=bench.env(overrides=bench.fake_overrides("netsh.exe")), timeout=300)
            record = json.loads(result.read_bytes().decode("utf-8-sig"))
            self.assertEqual((process.returncode, record["Success"], record["Count"]), (0, True, 11),
                             (writer, record))
            # Each member under the name the ZIP gives it (Info-ZIP stores UTF-8 names without the
            # UTF-8 flag, which the format reads in code page 437, as zipfile does too).
            sent = {p.name: sha256(p.read_bytes()) for p in imported.iterdir()}
            expected = {name: sha256(data) for name, data in members(zips["all"])}
            for name, digest in expected.items():
                with self.subTest(writer=writer, sample=name):
                    self.assertEqual(sent.get(name), digest)
            self.assertEqual(sorted(sent), sorted(expected), writer)


if __name__ == "__main__":
    unittest.main(verbosity=2)
