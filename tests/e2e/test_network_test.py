"""Card 28's network test end to end under Wine with the shipped toolbox: the two targets pointed
at a port of 127.0.0.1 that this test opens, closes or leaves without completing the handshake,
the name resolution of the web host, a stop between the targets, the footer and the final box."""

import re
import socket
import unittest

from orvane_bench import TOOLBOX_TITLE as TITLE, Bench, Toolbox, acknowledge_notice, wait_until

bench = Bench()
window = Toolbox(bench)

CARD = "28   TEST RÉSEAU"
DONE, FAILED = "Orvane - Terminé", "Orvane - Erreur"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Port:
    """The test's port: listening, closed, or listening with a full queue so that a new
    connection never completes its handshake."""

    def __init__(self, number):
        self.number = number
        self.server = None
        self.clients = []

    def listen(self, backlog=8):
        self.close()
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", self.number))
        self.server.listen(backlog)

    def stall(self):
        """A queue of one, filled by connections nobody accepts: further handshakes go unanswered."""
        self.listen(0)
        for _ in range(3):
            client = socket.socket()
            client.setblocking(False)
            client.connect_ex(("127.0.0.1", self.number))
            self.clients.append(client)

    def close(self):
        for client in self.clients:
            client.close()
        self.clients = []
        if self.server:
            self.server.close()
            self.server = None


class NetworkTest(unittest.TestCase):
    def setUp(self):
        acknowledge_notice(bench)
        self.port = Port(free_port())

    def tearDown(self):
        self.port.close()
        window.end(DONE, FAILED)

    def start(self, web_host="localhost"):
        env = bench.env(ORVANE_RESOLVER_ADDRESS="127.0.0.1", ORVANE_WEB_HOST=web_host,
                        ORVANE_NETWORK_TEST_PORT=str(self.port.number))
        window.start(env=env)
        window.show_tab("UTILITAIRES", 28)

    def run_test(self, title):
        bench.ui("click", TITLE, CARD)
        box = bench.ui("msgbox", title, "30000")[0]
        bench.ui("click", title, "OK")
        return box["text"]

    def finish(self):
        self.assertEqual(window.close(), 0)

    def lines(self, text):
        return text.split("\r\n")

    def test_targets_and_stop(self):
        p = self.port.number
        self.start()
        self.port.listen()
        text = self.run_test(DONE)
        self.assertTrue(text.startswith("Opération terminée !\r\n\r\n"), text)
        self.assertIn(f"127.0.0.1:{p} — OK\r\nlocalhost:{p} — OK\r\nDNS système : OK (", text)
        self.assertRegex(text, r"DNS système : OK \((127\.0\.0\.1|::1)(, (127\.0\.0\.1|::1))?\)\r\n")
        self.assertRegex(text, r"Journal : .*\\Orvane\\Logs\\Orvane_NetworkTest_\d{8}_\d{6}_[0-9a-f]{7}\.log$")

        self.port.close()
        text = self.run_test(DONE)
        self.assertIn(f"127.0.0.1:{p} — Échec\r\nlocalhost:{p} — Échec\r\n", text)

        self.port.stall()
        bench.ui("click", TITLE, CARD)
        wait_until(lambda: window.status() == "TEST RÉSEAU en cours...", 10, "the footer while the test runs")
        box = bench.ui("msgbox", DONE, "30000")[0]
        bench.ui("click", DONE, "OK")
        self.assertIn(f"127.0.0.1:{p} — Délai dépassé\r\nlocalhost:{p} — Délai dépassé\r\n", box["text"])

        # The stop button while the first target hangs: the second is never tried.
        bench.ui("click", TITLE, CARD)
        wait_until(lambda: window.status() == "TEST RÉSEAU en cours...", 10, "the test running")
        bench.ui("click", TITLE, "ARRÊTER")
        box = bench.ui("msgbox", FAILED, "30000")[0]
        bench.ui("click", FAILED, "OK")
        self.assertIn("Opération annulée par l'utilisateur.", box["text"])
        self.assertNotIn("localhost", box["text"])
        bench.screenshot("network-test-stopped")
        self.finish()

    def test_unresolvable_web_host(self):
        p = self.port.number
        self.start(web_host="orvane-test.invalid")
        self.port.listen()
        text = self.run_test(DONE)
        self.assertIn(f"127.0.0.1:{p} — OK\r\norvane-test.invalid:{p} — Échec\r\nDNS système : erreur - ", text)
        message = re.search(r"DNS système : erreur - (.+?)\r\n", text)
        self.assertTrue(message and message.group(1).strip(), text)
        self.finish()


if __name__ == "__main__":
    unittest.main()
