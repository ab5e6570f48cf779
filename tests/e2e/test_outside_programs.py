"""Cards 05 and 06 in the real toolbox under Wine, downloading from an HTTPS server on this
machine (a test certificate authority, trusted only inside the test prefix, signs the server's
certificate and the code-signing certificate). A valid installer is started; a file too small,
unsigned, changed after signing or signed by an authority the prefix does not trust is never
started. The starts are seen from outside: the served programs are copies of the fake tool,
which logs each start. A download is held from its first byte: another program cannot rewrite
it while it arrives, and the installer that starts reads its own file as the bytes served. Wine has no signature check for PowerShell scripts, and its RunAs never
asks for consent, so card 05's valid path and a refused consent are unit tests
(tests/maintenance/outside_programs_test.cpp)."""

import hashlib
import http.server
import json
import shutil
import ssl
import struct
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

from orvane_bench import TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, stays, wait_until

bench = Bench()
window = Toolbox(bench)

INSTALLER_CARD = "06   INSTALLER MES LOGICIELS"
WINUTIL_CARD = "05   KESTRIN - WINDOWS"
DOWNLOADED = "Ninite_Brave_Chrome_VLC_Orvane.exe"
CARRIED = "Ninite Brave Chrome VLC Installer.exe"
STARTED = "NINITE LANCÉ   •   Brave, Chrome et VLC (sans PowerToys)."
NOT_DONE = "NINITE   •   Téléchargement/lancement non terminé."
BOX = ("Impossible de lancer Ninite.\r\n\r\n{}\r\n\r\nTu peux ouvrir ninite.com (bouton 23) et choisir Brave, "
       "Chrome et VLC.")
TOO_SMALL = "Le fichier téléchargé est anormalement petit."
UNSIGNED = "La signature de l'installateur Ninite n'est pas reconnue comme valide."
SCRIPT_REFUSED = "Impossible de lancer WinUtil : la signature du script de lancement n'est pas reconnue comme valide."
EXTENSIONS = """[ca]
basicConstraints=critical,CA:true
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
[sign]
basicConstraints=CA:false
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
authorityKeyIdentifier=keyid
[server]
basicConstraints=CA:false
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost
authorityKeyIdentifier=keyid
"""


class Pki:
    """A certificate authority with a server and a code-signing certificate, made with openssl."""

    def __init__(self, folder: Path, name: str):
        self.folder = folder
        (folder / "ext.cnf").write_text(EXTENSIONS)
        self.ca = self._make(f"{name} Root", "ca", None)
        self.server = self._make("localhost", "server", self.ca)
        self.signer = self._make(f"{name} Signing", "sign", self.ca)
        self.ca_der = subprocess.run(["openssl", "x509", "-in", str(self.ca[0]), "-outform", "der"],
                                     check=True, capture_output=True).stdout

    def _make(self, subject, kind, issuer):
        """A key and certificate: self-signed for the authority, else issued by `issuer`."""
        cert, key = self.folder / f"{kind}.pem", self.folder / f"{kind}.key"
        extensions = ["-extensions", kind] if issuer is None else []
        request = ["-x509", "-out", str(cert), "-config", str(self.folder / "ext.cnf")] if issuer is None else \
            ["-out", str(self.folder / f"{kind}.csr")]
        subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN={subject}",
                        "-keyout", str(key)] + request + extensions, check=True, capture_output=True)
        if issuer is not None:
            subprocess.run(["openssl", "x509", "-req", "-in", str(self.folder / f"{kind}.csr"), "-CA", str(issuer[0]),
                            "-CAkey", str(issuer[1]), "-CAcreateserial", "-days", "2", "-out", str(cert),
                            "-extfile", str(self.folder / "ext.cnf"), "-extensions", kind],
                           check=True, capture_output=True)
        return cert, key

    def sign(self, source: Path, target: Path) -> None:
        chain = self.folder / "chain.pem"
        chain.write_bytes(self.signer[0].read_bytes() + self.ca[0].read_bytes())
        subprocess.run(["osslsigncode", "sign", "-certs", str(chain), "-key", str(self.signer[1]), "-h", "sha256",
                        "-in", str(source), "-out", str(target)], check=True, capture_output=True)


def root_key(der: bytes) -> str:
    thumbprint = hashlib.sha1(der).hexdigest().upper()
    return f"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\{thumbprint}"


def import_registry(folder: Path, lines: list) -> None:
    script = folder / "root.reg"
    script.write_text("\r\n".join(["REGEDIT4", ""] + lines) + "\r\n", encoding="ascii")
    bench.run("regedit.exe", "/S", Bench.windows_path(script), check=True)


class Server:
    """An HTTPS server on localhost serving `files` (name -> bytes), counting the requests."""

    def __init__(self, pki: Pki):
        self.files, self.requests = {}, []
        # With `pause_at` set, a body stops after that many bytes until `resume` is set.
        self.pause_at, self.paused, self.resume = None, threading.Event(), threading.Event()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                body = owner.files.get(self.path.lstrip("/"))
                self.send_response(200 if body is not None else 404)
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                body = body or b""
                if owner.pause_at is not None and len(body) > owner.pause_at:
                    self.wfile.write(body[:owner.pause_at])
                    self.wfile.flush()
                    owner.paused.set()
                    owner.resume.wait(60)
                    body = body[owner.pause_at:]
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(pki.server[0]), str(pki.server[1]))
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.url = f"https://localhost:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class OutsidePrograms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="orvane-outside-"))
        (cls.work / "trusted").mkdir()
        (cls.work / "other").mkdir()
        cls.pki = Pki(cls.work / "trusted", "Orvane Test")
        other = Pki(cls.work / "other", "Other Test")
        blob = struct.pack("<III", 32, 1, len(cls.pki.ca_der)) + cls.pki.ca_der
        hex_blob = ",".join(f"{b:02x}" for b in blob)
        import_registry(cls.work, [f"[{root_key(cls.pki.ca_der)}]", f'"Blob"=hex:{hex_blob}', ""])
        fake = bench.artifact("orvane_faketool")
        cls.files = {}
        cls.pki.sign(fake, cls.work / "valid.exe")
        other.sign(fake, cls.work / "other.exe")
        tampered = bytearray((cls.work / "valid.exe").read_bytes())
        tampered[0x1000] ^= 0xFF
        cls.files = {"valid": (cls.work / "valid.exe").read_bytes(), "other": (cls.work / "other.exe").read_bytes(),
                     "tampered": bytes(tampered), "unsigned": fake.read_bytes(),
                     "small": (cls.work / "valid.exe").read_bytes()[:29999]}
        cls.server = Server(cls.pki)
        # The first window query after the registry import can stall for a while under Wine;
        # it is made here, so that no test's time limit pays for it.
        bench.ui("window", TITLE, check=False, timeout=120)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        import_registry(cls.work, [f"[-{root_key(cls.pki.ca_der)}]", ""])
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        acknowledge_notice(bench)
        self.downloaded = bench.temp_dir() / DOWNLOADED
        self.downloaded.unlink(missing_ok=True)
        for log in bench.fake_dir.glob("ninite*.calls.jsonl") if bench.fake_dir.exists() else []:
            log.unlink()
        self.server.requests.clear()

    def tearDown(self):
        window.end()

    def start(self, toolbox=None, overrides=None):
        env = bench.env(overrides=overrides, ORVANE_INSTALLER_URL=self.server.url + "ninite.exe",
                        ORVANE_LAUNCH_SCRIPT_URL=self.server.url + "win")
        window.start(toolbox or "OrvaneToolbox", env=env)

    def box(self, title):
        return window.box(title, "OK", 60000)["text"]

    def started(self, stem):
        return bench.fake_calls(stem + ".exe")

    def test_installer_download_is_checked_before_it_is_started(self):
        self.start()
        # A server without the file, then files failing each check.
        self.server.files = {}
        bench.ui("click", TITLE, INSTALLER_CARD)
        self.assertEqual(self.box("Ninite"), BOX.format("Le serveur a répondu 404."))
        self.assertEqual(window.status(), NOT_DONE)
        self.assertFalse(self.downloaded.exists())
        for name, message in (("small", TOO_SMALL), ("unsigned", UNSIGNED), ("tampered", UNSIGNED),
                              ("other", UNSIGNED)):
            with self.subTest(served=name):
                self.server.files = {"ninite.exe": self.files[name]}
                bench.ui("click", TITLE, INSTALLER_CARD)
                self.assertEqual(self.box("Ninite"), BOX.format(message))
                self.assertEqual(window.status(), NOT_DONE)
                self.assertEqual(self.downloaded.read_bytes(), self.files[name], "the download is kept as written")
                self.assertEqual(self.started(Path(DOWNLOADED).stem.lower()), [], "never started")
        self.server.files = {"ninite.exe": self.files["valid"]}
        bench.ui("click", TITLE, INSTALLER_CARD)
        wait_until(lambda: window.status() == STARTED, 60, "the installer started")
        calls = wait_until(lambda: self.started(Path(DOWNLOADED).stem.lower()), 20, "the fake installer's start")
        self.assertEqual(bench.unix_path(calls[0]["path"]), self.downloaded)
        self.assertFalse(bench.ui("window", "Ninite", check=False))
        self.assertEqual(self.server.requests, ["/ninite.exe"] * 6)

    def serve_valid_with_a_pause(self):
        """The valid installer, its body stopped after 200,000 bytes until `resume` is set."""
        self.server.files = {"ninite.exe": self.files["valid"]}
        self.server.pause_at = 200000
        self.server.paused.clear()
        self.server.resume.clear()
        self.addCleanup(setattr, self.server, "pause_at", None)
        self.addCleanup(self.server.resume.set)

    def rewrite(self, path: Path) -> subprocess.CompletedProcess:
        """Another program of the user (the fake tool) rewriting `path` with other content."""
        scenario = bench.fake_dir / "faketool.json"
        bench.fake_dir.mkdir(parents=True, exist_ok=True)
        scenario.write_text(json.dumps({"files": [{"path": bench.windows_path(path), "text": "autre chose"}]}),
                            encoding="utf-8")
        self.addCleanup(scenario.unlink, missing_ok=True)
        self.addCleanup((bench.fake_dir / "faketool.calls.jsonl").unlink, missing_ok=True)
        return bench.run(bench.artifact("orvane_faketool"))

    def test_the_download_is_held_from_its_first_byte_to_the_start(self):
        installer = Path(DOWNLOADED).stem.lower()
        scenario = bench.fake_dir / f"{installer}.json"
        digests = bench.fake_dir / f"{installer}.digests.jsonl"
        bench.fake_dir.mkdir(parents=True, exist_ok=True)
        scenario.write_text(json.dumps({"digests": ["{self}"]}), encoding="utf-8")
        digests.unlink(missing_ok=True)
        self.addCleanup(scenario.unlink, missing_ok=True)
        self.addCleanup(digests.unlink, missing_ok=True)
        self.serve_valid_with_a_pause()
        self.start()

        bench.ui("click", TITLE, INSTALLER_CARD)
        self.assertTrue(self.server.paused.wait(60), "the download began")
        wait_until(lambda: self.downloaded.exists() and self.downloaded.stat().st_size > 0, 30,
                   "the first bytes written")
        refused = self.rewrite(self.downloaded)
        self.assertEqual(refused.returncode, 99, "the rewrite fails")
        self.assertIn(b"error 32", refused.stderr, "a sharing violation")
        self.server.resume.set()

        wait_until(lambda: window.status() == STARTED, 60, "the installer started")
        lines = wait_until(lambda: digests.exists() and digests.read_text(encoding="utf-8").splitlines(), 20,
                           "the installer's digest of its own file")
        self.assertEqual([json.loads(line)["sha256"] for line in lines],
                         [hashlib.sha256(self.files["valid"]).hexdigest()])

    def test_a_link_repointed_during_the_download_changes_nothing_that_starts(self):
        """TEMP set through a folder link, which another program of the user points at a tree of
        its own (holding a program under the installer's name) while the download arrives: the
        installer that starts is the held download, by its final path."""
        base = bench.unix_path(bench.paths()["USERPROFILE"]) / "orvane-lien-06"
        shutil.rmtree(base, ignore_errors=True)
        self.addCleanup(shutil.rmtree, base, True)
        real, planted, link = base / "vrai", base / "piege", base / "j"
        for tree in (real, planted):
            (tree / "t").mkdir(parents=True)
        shutil.copyfile(bench.artifact("orvane_faketool"), planted / "t" / DOWNLOADED)
        link.symlink_to(real, target_is_directory=True)
        self.serve_valid_with_a_pause()
        temp = bench.paths()["USERPROFILE"] + "\\orvane-lien-06\\j\\t"
        batch = self.work / "start-toolbox.cmd"
        batch.write_text(f'@echo off\r\nset "TEMP={temp}"\r\nset "TMP={temp}"\r\n'
                         f'"{Bench.windows_path(bench.artifact("OrvaneToolbox"))}"\r\n', encoding="ascii")
        env = bench.env(ORVANE_INSTALLER_URL=self.server.url + "ninite.exe")
        window.start("cmd.exe", ("/c", Bench.windows_path(batch)), env=env)

        bench.ui("click", TITLE, INSTALLER_CARD)
        self.assertTrue(self.server.paused.wait(60), "the download began")
        wait_until(lambda: (real / "t" / DOWNLOADED).exists(), 30, "the download, made through the link")
        link.unlink()
        link.symlink_to(planted, target_is_directory=True)
        self.server.resume.set()

        wait_until(lambda: window.status() == STARTED, 60, "the installer started")
        calls = wait_until(lambda: self.started(Path(DOWNLOADED).stem.lower()), 20, "the installer's start")
        self.assertEqual([bench.unix_path(call["path"]).resolve() for call in calls],
                         [(real / "t" / DOWNLOADED).resolve()], "the held download, never the planted program")
        self.assertEqual((real / "t" / DOWNLOADED).read_bytes(), self.files["valid"])

    def test_the_carried_installer_starts_at_once_without_download(self):
        run = self.work / "run"
        run.mkdir(exist_ok=True)
        toolbox = run / "OrvaneToolbox.exe"
        shutil.copyfile(bench.artifact("OrvaneToolbox"), toolbox)
        # Carried as its vendor delivers it: no signature check for the carried file.
        shutil.copyfile(bench.artifact("orvane_faketool"), run / CARRIED)
        self.server.files = {"ninite.exe": self.files["valid"]}
        self.start(toolbox)
        bench.ui("click", TITLE, INSTALLER_CARD)
        wait_until(lambda: window.status() == STARTED, 30, "the carried installer started")
        calls = wait_until(lambda: self.started(Path(CARRIED).stem.lower()), 20, "the carried installer's start")
        self.assertEqual(bench.unix_path(calls[0]["path"]), run / CARRIED)
        self.assertEqual(self.server.requests, [], "nothing downloaded")
        self.assertFalse(self.downloaded.exists())

    def test_winutil_asks_first_and_never_runs_a_script_without_a_valid_signature(self):
        console = "powershell.exe"
        folder = "WindowsPowerShell\\v1.0"
        bench.install_fake(console, folder=folder)
        self.addCleanup(bench.remove_fake, console, folder)
        script = b"Write-Host 'WinUtil'\r\n"
        self.server.files = {"win": script}
        self.start(overrides=bench.fake_overrides(console))
        initial = window.status()
        scripts_before = set(bench.temp_dir().glob("Orvane_WinUtil_*.ps1"))

        bench.ui("click", TITLE, WINUTIL_CARD)
        question = bench.ui("msgbox", "Kestrin - Windows", "20000")[0]
        self.assertEqual(question["text"], "Lancer Kestrin - Windows (WinUtil) ?\r\n\r\nLe programme va télécharger ET "
                         "exécuter le script officiel actuel :\r\n" + self.server.url + "win\r\n\r\nIl demandera les "
                         "droits administrateur. Le code distant peut évoluer : poursuis seulement si tu fais "
                         "confiance au fournisseur.")
        bench.ui("click", "Kestrin - Windows", "No")
        bench.ui("gone", "Kestrin - Windows", "10000")
        stays(lambda: self.server.requests == [], 1, "nothing downloaded after No")

        bench.ui("click", TITLE, WINUTIL_CARD)
        bench.ui("msgbox", "Kestrin - Windows", "20000")
        bench.ui("click", "Kestrin - Windows", "Yes")
        self.assertEqual(self.box("Kestrin"), SCRIPT_REFUSED)
        self.assertEqual(self.server.requests, ["/win"])
        new = set(bench.temp_dir().glob("Orvane_WinUtil_*.ps1")) - scripts_before
        self.assertEqual(len(new), 1, "a fresh .ps1 file, left in place")
        self.assertEqual(next(iter(new)).read_bytes(), script)
        self.assertEqual(bench.fake_calls(console), [], "no console opens")
        self.assertEqual(window.status(), initial)
        for path in new:
            path.unlink()


if __name__ == "__main__":
    unittest.main()
