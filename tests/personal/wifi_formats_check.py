"""The Wi-Fi archive and its ZIP container against independent readers and writers: the
archive reader and writer of orvane_wifi.py (written from the format's description, on hashlib,
hmac and python3-cryptography) and Python's own zipfile. The program under test is
orvane_wifi_tool, run under Wine."""

import io
import os
import shutil
import tempfile
import unittest
import zipfile
from pathlib import Path

from orvane_bench import Bench
from orvane_wifi import open_archive, seal


class Tool:
    def __init__(self):
        self.bench = Bench()
        self.program = self.bench.artifact("orvane_wifi_tool")

    def __call__(self, *args: str | Path):
        result = self.bench.run(self.program, *[Bench.windows_path(a) if isinstance(a, Path) else a for a in args],
                                timeout=300)
        return result.returncode, result.stderr.decode("utf-8", "replace").strip()

    def ok(self, *args):
        code, error = self(*args)
        if code != 0:
            raise AssertionError(f"wifi_tool {args[0]} failed ({code}): {error}")


class ArchiveFormat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = Tool()

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="orvane-wifi-format-"))
        self.addCleanup(lambda: shutil.rmtree(self.dir, ignore_errors=True))

    def password_file(self, password: str) -> Path:
        path = self.dir / "password.txt"
        path.write_bytes(password.encode("utf-8"))
        return path

    def test_archives_written_here_open_in_the_independent_reader(self):
        password = "Crème brûlée ÉTÉ ñ 8"
        plain = b"PK\x03\x04" + bytes(range(256)) * 3 + b"fin"
        (self.dir / "plain.zip").write_bytes(plain)
        secret = self.password_file(password)
        for op in ("protect-file", "protect-memory"):
            with self.subTest(op):
                out = self.dir / f"{op}.orvwifi"
                self.tool.ok(op, self.dir / "plain.zip", out, secret)
                archive = out.read_bytes()
                self.assertEqual(len(archive), 72 + (len(plain) // 16 + 1) * 16)
                self.assertEqual(open_archive(archive, password), plain)

    def test_archives_written_by_the_independent_writer_open_here(self):
        password = "àéîõü-Œuvre«»"
        secret = self.password_file(password)
        for size in (0, 16, 1000):
            plain = os.urandom(size)
            archive = self.dir / f"python-{size}.orvwifi"
            archive.write_bytes(seal(plain, password))
            for op in ("unprotect-file", "unprotect-memory"):
                with self.subTest(op=op, size=size):
                    if size == 16 and op == "unprotect-memory":
                        continue  # one pair per size keeps the derivations few; both pairs run for 0 and 1000
                    out = self.dir / f"{op}-{size}.zip"
                    self.tool.ok(op, archive, out, secret)
                    self.assertEqual(out.read_bytes(), plain)

    def test_the_empty_plaintext_gives_88_bytes(self):
        (self.dir / "empty").write_bytes(b"")
        self.tool.ok("protect-file", self.dir / "empty", self.dir / "empty.orvwifi", self.password_file("motdepasse"))
        archive = (self.dir / "empty.orvwifi").read_bytes()
        self.assertEqual(len(archive), 88)
        self.assertEqual(open_archive(archive, "motdepasse"), b"")

    def test_a_wrong_password_writes_nothing(self):
        archive = self.dir / "other.orvwifi"
        archive.write_bytes(seal(b"profils", "le bon mot de passe"))
        out = self.dir / "out.zip"
        code, error = self.tool("unprotect-file", archive, out, self.password_file("le bon mot de passE"))
        self.assertEqual((code, error), (1, "Mot de passe incorrect ou archive endommagée."))
        self.assertFalse(out.exists())


def tree(folder: Path) -> dict:
    """Files below a folder by '/'-separated relative name, with their bytes."""
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in: it then writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


class ZipFormat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = Tool()

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="orvane-zip-format-"))
        self.addCleanup(lambda: shutil.rmtree(self.dir, ignore_errors=True))

    def test_archives_written_here_open_in_zipfile(self):
        source = self.dir / "source"
        files = {
            "Wi-Fi-Box_Maison.xml": b"<?xml version='1.0'?><WLANProfile/>" * 40,
            "Wi-Fi-Caf\u00e9 de l'\u00c9t\u00e9.xml": "<WLANProfile>\u00e9</WLANProfile>".encode("utf-8"),
            "vide.xml": b"",
            "sous/binaire.bin": os.urandom(5000),
        }
        for name, data in files.items():
            (source / name).parent.mkdir(parents=True, exist_ok=True)
            (source / name).write_bytes(data)
        self.tool.ok("zip-write", self.dir / "out.zip", source)
        with zipfile.ZipFile(self.dir / "out.zip") as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()), sorted(files))
            for name, data in files.items():
                self.assertEqual(archive.read(name), data, name)
                self.assertEqual(archive.getinfo(name).compress_type, zipfile.ZIP_DEFLATED)

    def written_by_zipfile(self) -> tuple[dict, list[bytes]]:
        entries = {
            "Deflat\u00e9.xml": ("<WLANProfile>" + "x" * 500 + "</WLANProfile>").encode("utf-8"),
            "Stocke.xml": b"<WLANProfile><name>Stocke</name></WLANProfile>",
            "notes.txt": b"pas un profil",
            "Dossier/Sous.xml": b"<WLANProfile/>",
        }
        archives = []
        for layout in ("plain", "descriptors", "zip64"):
            stream = Unseekable() if layout == "descriptors" else io.BytesIO()
            with zipfile.ZipFile(stream, "w") as archive:
                archive.writestr(zipfile.ZipInfo("Dossier/"), b"")
                for name, data in entries.items():
                    method = zipfile.ZIP_STORED if name.startswith("Stocke") else zipfile.ZIP_DEFLATED
                    info = zipfile.ZipInfo(name)
                    info.compress_type = method
                    with archive.open(info, "w", force_zip64=layout == "zip64") as out:
                        out.write(data)
            archives.append(bytes(stream.data if layout == "descriptors" else stream.getvalue()))
        return entries, archives

    def test_archives_written_by_zipfile_are_read_here(self):
        entries, archives = self.written_by_zipfile()
        self.assertIn(b"PK\x07\x08", archives[1])  # data descriptors really written
        self.assertIn(b"\x01\x00\x10\x00", archives[2])  # a ZIP64 extra field really written
        for number, data in enumerate(archives):
            with self.subTest(number):
                (self.dir / f"{number}.zip").write_bytes(data)
                out = self.dir / f"out{number}"
                out.mkdir()
                self.tool.ok("zip-extract", self.dir / f"{number}.zip", out)
                self.assertEqual(tree(out), entries)
                self.assertTrue((out / "Dossier").is_dir())

    def test_names_leading_outside_fail_and_write_nothing(self):
        for name in ("..\\evil.xml", "../evil.xml", "/abs.xml", "C:\\Windows\\evil.xml", "a/../../evil.xml"):
            with self.subTest(name):
                stream = io.BytesIO()
                with zipfile.ZipFile(stream, "w") as archive:
                    archive.writestr("bon.xml", b"<WLANProfile/>")
                    archive.writestr(zipfile.ZipInfo(name), b"x")
                work = self.dir / "work"
                shutil.rmtree(work, ignore_errors=True)
                (work / "XML").mkdir(parents=True)
                (work / "in.zip").write_bytes(stream.getvalue())
                code, error = self.tool("zip-extract", work / "in.zip", work / "XML")
                self.assertEqual(code, 1)
                self.assertIn("hors du dossier d'extraction refusée", error)
                self.assertEqual(sorted(p.name for p in work.rglob("*")), ["XML", "in.zip"])

    def test_a_link_on_the_way_fails_the_extraction(self):
        outside = self.dir / "outside"
        outside.mkdir()
        xml = self.dir / "XML"
        xml.mkdir()
        (xml / "lien").symlink_to(outside, target_is_directory=True)
        stream = io.BytesIO()
        with zipfile.ZipFile(stream, "w") as archive:
            archive.writestr("lien/profil.xml", b"<WLANProfile/>")
        (self.dir / "in.zip").write_bytes(stream.getvalue())
        code, error = self.tool("zip-extract", self.dir / "in.zip", xml)
        self.assertEqual(code, 1)
        self.assertIn("jonction ou un lien", error)
        self.assertEqual(list(outside.iterdir()), [])

    def test_a_corrupted_entry_fails_with_its_name(self):
        stream = io.BytesIO()
        with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("profil.xml", b"<WLANProfile>" + b"abc" * 300 + b"</WLANProfile>")
        data = bytearray(stream.getvalue())
        data[30 + len("profil.xml") + 4] ^= 0x20
        (self.dir / "bad.zip").write_bytes(data)
        out = self.dir / "out"
        out.mkdir()
        code, error = self.tool("zip-extract", self.dir / "bad.zip", out)
        self.assertEqual((code, error), (1, "Entrée ZIP endommagée : profil.xml"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
