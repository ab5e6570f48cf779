"""The Wi-Fi archive and its ZIP container against independent readers and writers.

The archive reader and writer below are written from the format's description alone (magic
"ORVWIFI1", 16-byte salt, 16-byte IV, AES-256-CBC with PKCS#7, HMAC-SHA-256 tag over all that
precedes it; PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes, 150,000 iterations, 64 bytes:
AES key then MAC key), with hashlib, hmac and Debian's python3-cryptography for AES. The ZIP
side is Python's own zipfile. The program under test is orvane_wifi_tool, run under Wine.
"""

import hashlib
import hmac
import os
import tempfile
import unittest
from pathlib import Path

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from orvane_bench import Bench

MAGIC = b"ORVWIFI1"
ITERATIONS = 150_000


def derive(password: str, salt: bytes) -> tuple[bytes, bytes]:
    keys = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, ITERATIONS, 64)
    return keys[:32], keys[32:]


def seal(plain: bytes, password: str) -> bytes:
    salt, iv = os.urandom(16), os.urandom(16)
    aes_key, mac_key = derive(password, salt)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(aes_key), modes.CBC(iv)).encryptor()
    body = MAGIC + salt + iv + encryptor.update(padded) + encryptor.finalize()
    return body + hmac.new(mac_key, body, hashlib.sha256).digest()


def open_archive(archive: bytes, password: str) -> bytes:
    assert len(archive) > 72 and archive[:8] == MAGIC, "not an archive"
    assert (len(archive) - 72) % 16 == 0, "ciphertext not whole blocks"
    salt, iv = archive[8:24], archive[24:40]
    aes_key, mac_key = derive(password, salt)
    body, tag = archive[:-32], archive[-32:]
    assert hmac.compare_digest(hmac.new(mac_key, body, hashlib.sha256).digest(), tag), "tag"
    decryptor = Cipher(algorithms.AES(aes_key), modes.CBC(iv)).decryptor()
    padded = decryptor.update(body[40:]) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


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
        self.addCleanup(lambda: __import__("shutil").rmtree(self.dir, ignore_errors=True))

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
