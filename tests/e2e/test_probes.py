"""The header probes end to end under Wine: the Network worker against HTTP servers this test
starts on 127.0.0.1 and the fake netsh; the window's network panel, PC column, card 14's
indicator and restart label filled from the records; a hanging netsh killed at 12 s and the next
check; a missing toolbox executable; card 14 before the first record and the disk dialog for each
health level. The toolbox is the probes' test build (tests/e2e/probes_toolbox): the shipped window
and workers, with stand-ins for the physical disks and for interface shapes Wine cannot make."""

import hashlib
import json
import re
import shutil
import socket
import ssl
import struct
import subprocess
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from orvane_bench import (TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, remove_exchange_files, wait_equal,
                          wait_until)

bench = Bench()
window = Toolbox(bench)

NOTICE = "Orvane - À lire avant utilisation"
DISKS_TITLE = "Orvane - État des disques"
SESSION_MANAGER = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager"

WIFI = [{"name": "Wi-Fi", "description": "Intel(R) Wireless-AC 9560", "type": 71, "speed": 300000000,
         "gateways": ["192.168.1.1"], "ipv4": ["192.168.1.20"]}]
ETHERNET = [{"name": "Ethernet", "description": "Realtek PCIe GbE", "type": 6, "speed": 1000000000,
             "gateways": ["10.0.0.1"], "ipv4": ["10.0.0.5"]}]
NETSH_CONNECTED = ("\r\nIl existe 1 interface sur le système :\r\n\r\n    Nom                    : Wi-Fi\r\n"
                   "    BSSID                  : aa:bb:cc:dd:ee:ff\r\n    SSID                   : Maison\r\n")


class Handler(BaseHTTPRequestHandler):
    """/ok answers the connectivity body, /portal redirects, /missing is 404; a HEAD of /home
    answers 200, of /moved 301."""

    def log_message(self, *args):
        pass

    def _answer(self, status, body=b"", location=None):
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.server.requests.append((self.command, self.path, self.headers.get("User-Agent")))

    def do_GET(self):
        if self.path == "/ok":
            self._answer(200, b"  Microsoft Connect Test\r\n")
        elif self.path == "/portal":
            self._answer(302, b"<html>portail</html>", location="http://127.0.0.1/login")
        else:
            self._answer(404, b"absent")

    def do_HEAD(self):
        if self.path == "/home":
            self._answer(200)
        elif self.path == "/moved":
            self._answer(301, location="https://127.0.0.1/elsewhere")
        else:
            self._answer(404)


class Servers:
    """An HTTP server, and a port that accepts connections but never answers."""

    def __enter__(self):
        self.http = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.http.requests = []
        threading.Thread(target=self.http.serve_forever, daemon=True).start()
        self.silent = socket.socket()
        self.silent.bind(("127.0.0.1", 0))
        self.silent.listen(16)
        return self

    def __exit__(self, *exc):
        self.http.shutdown()
        self.http.server_close()
        self.silent.close()

    def url(self, path):
        return f"http://127.0.0.1:{self.http.server_address[1]}{path}"

    def silent_url(self):
        return f"http://127.0.0.1:{self.silent.getsockname()[1]}/"


def probe_env(servers, connect="/ok", home="/home", interfaces=None, **extra):
    env = {"ORVANE_CONNECT_TEST_URL": servers.url(connect) if connect else servers.silent_url(),
           "ORVANE_HOME_PAGE_URL": servers.url(home) if home else servers.silent_url()}
    if interfaces is not None:
        env["ORVANE_TEST_INTERFACES"] = json.dumps(interfaces)
    env.update(extra)
    return bench.env(bench.fake_overrides("netsh.exe"), **env)


def probe_files():
    """The probes' result files (and the side files of records being written) in the user's
    temporary folder."""
    return sorted(p.name for p in bench.temp_dir().glob("Orvane_*_*") if p.suffix in (".json", ".writing"))


def pixel(image, x, y):
    out = subprocess.run(["convert", str(image), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    found = re.search(r"#([0-9A-Fa-f]{6})", out)
    return tuple(int(found.group(1)[i:i + 2], 16) for i in (0, 2, 4))


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


ROOT_STORE = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates"


class TestAuthority:
    """A certificate authority made for the test and a server certificate for localhost that it
    signs; trusted only inside the test prefix, through the machine's root store in its registry
    (each entry is the certificate's serialized element: property 32, the certificate, by its
    SHA-1 thumbprint)."""

    def __init__(self, folder: Path):
        self.folder = folder
        openssl = ["openssl"]
        run = lambda *args: subprocess.run(openssl + list(args), cwd=folder, check=True, capture_output=True)
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Orvane Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=localhost")
        (folder / "server.ext").write_text("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n"
                                           "basicConstraints=CA:FALSE\n")
        run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
        run("x509", "-in", "ca.pem", "-outform", "der", "-out", "ca.der")
        der = (folder / "ca.der").read_bytes()
        self.key = ROOT_STORE + "\\" + hashlib.sha1(der).hexdigest().upper()
        self.blob = struct.pack("<III", 32, 1, len(der)) + der

    def trust(self):
        bench.run("reg.exe", "add", self.key, "/v", "Blob", "/t", "REG_BINARY", "/d", self.blob.hex().upper(), "/f",
                  check=True)

    def distrust(self):
        bench.run("reg.exe", "delete", self.key, "/f")

    def serve(self, server):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.folder / "server.pem", self.folder / "server.key")
        server.socket = context.wrap_socket(server.socket, server_side=True)


class NetworkWorker(unittest.TestCase):
    """The worker run from the command line, as the window starts it."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        bench.install_fake("netsh.exe", {"stdout": NETSH_CONNECTED})

    def tearDown(self):
        bench.remove_fake("netsh.exe")
        shutil.rmtree(self.work, ignore_errors=True)

    def run_worker(self, env):
        result = self.work / "net.json"
        result.unlink(missing_ok=True)
        run = bench.run(bench.artifact("orvane_probes_toolbox"), "-Action", "Network", "-ResultPath",
                        Bench.windows_path(result), env=env, timeout=60)
        self.assertEqual(run.returncode, 0)
        record = json.loads(result.read_text(encoding="utf-8-sig"))
        self.assertEqual(sorted(record), ["Adapter", "IPv4", "Message", "Online", "SSID", "Speed", "Type"])
        return record

    def test_reachability(self):
        with Servers() as servers:
            cases = [
                # (connectivity path, home path, online, requests expected)
                ("/ok", "/home", True, [("GET", "/ok")]),
                ("/portal", "/moved", True, [("GET", "/portal"), ("HEAD", "/moved")]),
                ("/portal", "/home", True, [("GET", "/portal"), ("HEAD", "/home")]),
                ("/missing", "/missing", False, [("GET", "/missing"), ("HEAD", "/missing")]),
                (None, None, False, []),  # a server that never answers, for both probes
            ]
            for connect, home, online, requests in cases:
                with self.subTest(connect=connect, home=home):
                    servers.http.requests.clear()
                    record = self.run_worker(probe_env(servers, connect, home, interfaces=ETHERNET))
                    self.assertEqual(record["Online"], online)
                    self.assertEqual(record["Message"], "Internet connecté" if online else "Internet non détecté")
                    self.assertEqual(record["Adapter"], "Ethernet")
                    self.assertEqual(record["Type"], "Ethernet / Réseau")
                    self.assertEqual([r[:2] for r in servers.http.requests], requests)
                    self.assertTrue(all(r[2] == "OrvaneToolboxV16/1.0" for r in servers.http.requests))

    def test_https_home_page(self):
        """The HEAD probe over TLS, with a certificate the prefix trusts, then with none."""
        authority = TestAuthority(self.work)
        https = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        https.requests = []
        authority.serve(https)
        threading.Thread(target=https.serve_forever, daemon=True).start()
        authority.trust()
        try:
            with Servers() as servers:
                for path, online in (("/home", True), ("/moved", True), ("/missing", False)):
                    with self.subTest(path=path):
                        env = probe_env(servers, "/missing", interfaces=ETHERNET,
                                        ORVANE_HOME_PAGE_URL=f"https://localhost:{https.server_address[1]}{path}")
                        self.assertEqual(self.run_worker(env)["Online"], online)
                        self.assertEqual(https.requests[-1], ("HEAD", path, "OrvaneToolboxV16/1.0"))
                authority.distrust()
                count = len(https.requests)
                env = probe_env(servers, "/missing", interfaces=ETHERNET,
                                ORVANE_HOME_PAGE_URL=f"https://localhost:{https.server_address[1]}/home")
                self.assertFalse(self.run_worker(env)["Online"], "a certificate the PC does not trust")
                self.assertEqual(len(https.requests), count)
        finally:
            authority.distrust()
            https.shutdown()
            https.server_close()

    def test_interfaces_and_netsh(self):
        link_local = [dict(ETHERNET[0], ipv4=["169.254.10.20"])]
        two = [{"name": "vEthernet", "type": 6, "gateways": [], "ipv4": ["172.20.0.1"]},
               dict(ETHERNET[0], name="Ethernet 2")]
        not_usable = [{"name": "lo", "type": 24, "gateways": [], "ipv4": ["127.0.0.1"]},
                      dict(ETHERNET[0], up=False)]
        cases = [
            ("Wi-Fi with an SSID after the BSSID line", WIFI, NETSH_CONNECTED,
             {"Type": "Wi-Fi", "SSID": "Maison", "Adapter": "Wi-Fi", "IPv4": "192.168.1.20"}),
            ("Wi-Fi without an SSID line", WIFI, "    Nom : Wi-Fi\r\n    État : déconnecté\r\n",
             {"Type": "Wi-Fi", "SSID": "", "Adapter": "Wi-Fi"}),
            ("link-local address only", link_local, "", {"IPv4": "—", "Adapter": "Ethernet"}),
            ("gateway on the second adapter", two, "", {"Adapter": "Ethernet 2", "IPv4": "10.0.0.5"}),
            ("no usable interface", not_usable, "",
             {"Type": "Non détecté", "SSID": "", "Adapter": "—", "Speed": "—", "IPv4": "—",
              "Message": "Réseau non détecté", "Online": False}),
        ]
        with Servers() as servers:
            for name, interfaces, netsh, expected in cases:
                with self.subTest(name):
                    bench.install_fake("netsh.exe", {"stdout": netsh})
                    record = self.run_worker(probe_env(servers, "/missing", "/missing", interfaces=interfaces))
                    for key, value in expected.items():
                        self.assertEqual(record[key], value, key)
                    calls = bench.fake_calls("netsh.exe")
                    if interfaces is WIFI:
                        self.assertEqual([c["args"] for c in calls], [["wlan", "show", "interfaces"]])
                        self.assertTrue(calls[0]["path"].lower().endswith(r"\system32\netsh.exe"), calls[0])
                    else:
                        self.assertEqual(calls, [], "netsh runs only for a Wi-Fi adapter")

    def test_system_interfaces(self):
        """Wine's own interface list through IP Helper: an adapter with a gateway is chosen."""
        with Servers() as servers:
            record = self.run_worker(probe_env(servers, "/ok", "/home"))
        self.assertTrue(record["Online"])
        self.assertNotEqual(record["Adapter"], "—")


class PCSummaryWorker(unittest.TestCase):
    def test_real_values_in_the_users_regional_settings(self):
        """The prefix's own WMI and registry values; a French user gets a decimal comma."""
        with tempfile.TemporaryDirectory() as work:
            records = {}
            for lang in ("fr_FR.UTF-8", "en_US.UTF-8"):
                result = Path(work) / f"pc-{lang}.json"
                run = bench.run(bench.artifact("orvane_probes_toolbox"), "-Action", "PCSummary", "-ResultPath",
                                Bench.windows_path(result), env=bench.env(LANG=lang, LC_ALL=lang), timeout=60)
                self.assertEqual(run.returncode, 0)
                records[lang] = json.loads(result.read_text(encoding="utf-8-sig"))
        french, english = records["fr_FR.UTF-8"], records["en_US.UTF-8"]
        self.assertEqual(sorted(french), ["CPU", "Drive", "Model", "RAM", "Windows"])
        self.assertEqual(french["Model"], "The Wine Project Wine")
        self.assertRegex(french["RAM"], r"^\d+(,\d)? Go de RAM$")
        self.assertEqual(french["RAM"].replace(",", "."), english["RAM"])
        self.assertRegex(english["RAM"], r"^\d+(\.\d)? Go de RAM$")
        self.assertRegex(french["Drive"], r"^\d+ Go libres sur \d+ Go$")
        self.assertRegex(french["Windows"], r"^Windows 1[01] .*— .+$")
        self.assertNotIn(french["CPU"], ("", "—"))
        self.assertLessEqual(len(french["CPU"]), 45)


class Window(unittest.TestCase):
    # The windows a case may leave open, closed before the main window.
    DIALOGS = (DISKS_TITLE, "Disques", NOTICE)

    def setUp(self):
        self.work = Path(tempfile.mkdtemp())
        self.consent = acknowledge_notice(bench)
        # The user's temporary folder is shared by every test: files that windows of earlier tests
        # could not remove (a window killed on purpose) are not this window's.
        remove_exchange_files(bench)

    def tearDown(self):
        window.end(*self.DIALOGS)
        bench.remove_fake("netsh.exe")
        bench.run("reg.exe", "delete", SESSION_MANAGER, "/v", "PendingFileRenameOperations", "/f")
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, env, toolbox="orvane_probes_toolbox"):
        # A window a failed case left open is ended first: a window still running after the test
        # would hold the test's output open.
        window.end(*self.DIALOGS)
        return window.start(toolbox, env=env)

    def texts(self):
        return window.texts()

    def label(self, prefix):
        found = [t for t in self.texts() if t and t.startswith(prefix)]
        return found[0] if found else None

    def wait_label(self, prefix, expected, timeout=30):
        return wait_equal(lambda: self.label(prefix), expected, timeout, f"label {prefix}")

    def show_card_14(self):
        """Shows the advanced tab and returns card 14's caption."""
        window.show_tab("OUTILS AVANCÉS", 14)
        return window.card_caption(14)

    def close(self):
        """Closes the window: it ends with exit code 0 and leaves none of its probes' files."""
        self.assertEqual(window.close(), 0)
        self.assertEqual(probe_files(), [], "the probes' result files are removed")

    def client_origin(self, described):
        left, top, right, bottom = described["rect"]
        width, height = described["client"]
        border = (right - left - width) // 2
        return left + border, bottom - border - height

    def test_panels_follow_the_records(self):
        bench.install_fake("netsh.exe", {"stdout": NETSH_CONNECTED})
        bench.run("reg.exe", "add", SESSION_MANAGER, "/v", "PendingFileRenameOperations", "/t", "REG_MULTI_SZ",
                  "/d", r"\??\C:\Temp\ancien.dll\0", "/f", check=True)
        disks = json.dumps([{"Name": "Samsung SSD 970", "Size": 500107862016, "Health": "Healthy"}])
        with Servers() as servers:
            described = self.start(probe_env(servers, interfaces=WIFI, ORVANE_TEST_DISKS=disks))
            self.wait_label("Internet", "Internet connecté")
            self.assertIn("Connexion : Wi-Fi", self.texts())
            self.assertIn("Wi-Fi : Maison", self.texts())
            self.assertIn("Vitesse de liaison : 300 Mb/s", self.texts())
            self.assertIn("Adresse IP : 192.168.1.20", self.texts())
            # The prefix's own WMI values: Wine names itself as the maker and model.
            wait_until(lambda: "The Wine Project Wine" in self.texts(), 30, "the PC column")
            texts = self.texts()
            self.assertTrue(any(re.fullmatch(r"Processeur : \S.*", t or "") for t in texts), texts)
            self.assertTrue(any(re.fullmatch(r"Mémoire : \d+(\.\d)? Go de RAM", t or "") for t in texts), texts)
            self.assertTrue(any(re.fullmatch(r"Windows 1[01] .* — .+", t or "") for t in texts), texts)
            self.assertTrue(any(re.fullmatch(r"Disque C: \d+ Go libres sur \d+ Go", t or "") for t in texts), texts)
            self.wait_label("● Redém", "● Redémarrer")
            self.show_card_14()
            time.sleep(0.5)  # the page's paint
            shot = bench.screenshot("probes-panels")
            x0, y0 = self.client_origin(described)
            controls = bench.ui("list", TITLE)
            led = next(c for c in controls if c["rect"][2] - c["rect"][0] == 12 and c["rect"][3] - c["rect"][1] == 12)
            self.assertTrue(near(pixel(shot, x0 + led["rect"][0] + 6, y0 + led["rect"][1] + 6), (65, 217, 144)),
                            "green network LED")
            card = next(c for c in controls if (c["text"] or "").startswith("14"))
            colour = pixel(shot, x0 + card["rect"][2] - 27 + 6, y0 + card["rect"][1] + 19 + 6)
            self.assertTrue(near(colour, (59, 236, 139)), f"green indicator on card 14, found {colour}")
            self.close()
        self.assertEqual(probe_files(), [], "the probes' result files are removed")

    def test_slow_probes_hanging_netsh_and_the_next_check(self):
        bench.install_fake("netsh.exe", {"stdout": NETSH_CONNECTED, "delay_ms": 600000})
        disks = json.dumps([{"Name": "HDD", "Size": 1000204886016, "Health": "Warning"}])
        with Servers() as servers:
            self.start(probe_env(servers, interfaces=WIFI, ORVANE_TEST_DISKS=disks,
                                 ORVANE_TEST_DISKS_DELAY_MS="8000", ORVANE_TEST_PC_DELAY_MS="8000"))
            wait_until(lambda: bench.fake_calls("netsh.exe"), 20, "netsh started by the network probe")
            # Every probe is still running: a click on card 14 is answered by its message.
            card = self.show_card_14()
            bench.ui("click", TITLE, card)
            box = bench.ui("msgbox", "Disques", "5000")[0]
            self.assertEqual(box["text"], "Vérification en cours. Réessaie dans quelques instants.")
            self.assertEqual(self.label("Vérification"), "Vérification en cours...", "no probe has ended yet")
            self.assertEqual(self.label("● Redém"), "● Redémarrage : ?")
            bench.ui("click", "Disques", "OK")

            # Killed at 12 s: amber, "Contrôle indisponible", the other labels as they were.
            self.wait_label("Contrôle", "Contrôle indisponible", timeout=25)
            self.assertIn("Connexion : recherche...", self.texts())
            bench.screenshot("probes-network-killed")

            # The status record came meanwhile: the dialog shows it.
            self.wait_label("● Redém", "● Redémarrage : non")
            bench.ui("click", TITLE, card)
            bench.ui("wait", DISKS_TITLE, "10000")
            self.assertIn("🟠 Attention", [c["text"] for c in bench.ui("list", DISKS_TITLE)])
            bench.ui("close", DISKS_TITLE)

            # The next check, 45 s after the first, runs normally.
            bench.install_fake("netsh.exe", {"stdout": NETSH_CONNECTED})
            self.wait_label("Internet", "Internet connecté", timeout=50)
            self.assertIn("Wi-Fi : Maison", self.texts())
            self.close()

    def test_disk_dialog_for_each_level(self):
        cases = [
            ("green", [{"Name": "SSD", "Size": 256060514304, "Health": "Healthy"}], "🟢 Aucun problème signalé"),
            ("amber", [{"Name": "SSD", "Size": 256060514304, "Health": "Unknown"},
                       {"Name": "HDD", "Size": 1000204886016, "Health": "Warning"}], "🟠 Attention"),
            ("red", [{"Name": "HDD", "Size": 1000204886016, "Health": "Unhealthy"}], "🔴 Alerte critique"),
            ("unknown", "fail", "⚪ État non vérifiable"),
        ]
        with Servers() as servers:
            for level, disks, verdict in cases:
                with self.subTest(level):
                    env = probe_env(servers, interfaces=ETHERNET,
                                    ORVANE_TEST_DISKS=disks if isinstance(disks, str) else json.dumps(disks))
                    self.start(env)
                    self.wait_label("● Redém", "● Redémarrage : non")
                    bench.ui("click", TITLE, self.show_card_14())
                    dialog = bench.ui("wait", DISKS_TITLE, "10000")[0]
                    self.assertEqual(dialog["client"], [612, 475])
                    texts = [c["text"] for c in bench.ui("list", DISKS_TITLE)]
                    self.assertIn("ÉTAT DES DISQUES", texts)
                    self.assertIn(verdict, texts)
                    self.assertIn("VOLUMES ET ESPACE LIBRE", texts)
                    bench.screenshot(f"probes-disks-{level}")
                    bench.ui("close", DISKS_TITLE)
                    bench.ui("gone", DISKS_TITLE, "5000")
                    self.close()

    def test_missing_toolbox_executable(self):
        self.consent.unlink()
        run = self.work / "run"
        run.mkdir()
        toolbox = run / "OrvaneToolbox.exe"
        shutil.copyfile(bench.artifact("orvane_probes_toolbox"), toolbox)
        self.start(bench.env(), toolbox=toolbox)
        bench.ui("wait", NOTICE, "15000")
        toolbox.unlink()
        bench.ui("check", NOTICE, "J'ai lu cet avertissement et je comprends les risques.")
        bench.ui("click", NOTICE, "J'AI COMPRIS - CONTINUER")
        self.wait_label("Contrôle", "Contrôle indisponible (réessai automatique)")
        self.wait_label("Informations", "Informations momentanément indisponibles")
        self.close()


if __name__ == "__main__":
    unittest.main()
