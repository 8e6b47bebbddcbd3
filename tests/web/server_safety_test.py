#!/usr/bin/python3
"""tolv serve as an attacker meets it: a page of another site open in the
administrator's browser (headless Chromium), another user of the same
host, slow and huge requests. Against the simulated printers of
sim/printers.sh. The other site's page comes from a web server of this
test's own on another loopback address; the printers it aims at are UDP
sockets of this test's own on port 161 (so the test runs as root, as CI
does), which must hear nothing.

    tests/web/server_safety_test.py TOLV
"""
import functools
import http.client
import http.server
import json
import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import tolv_server
from tolv_server import QT58, Serving, TemporaryFiles, Trap, free_port, headless_chromium, raw_request, raw_response

HOSTILE, SILENT = "127.0.0.6", "127.0.0.99"
FLEET_TRAP, OUTSIDE_TRAP, FIND_TRAP = "127.0.0.77", "127.0.0.78", "127.0.0.79"  # this test's sockets
OTHER_SITE = "127.0.0.55"


class OtherSite:
    """Another site: static pages on another loopback address, served by a thread."""

    def __init__(self, pages):
        self.folder = tempfile.TemporaryDirectory(prefix="tolv-other-site-")
        for name, html in pages.items():
            with open(os.path.join(self.folder.name, name), "w") as out:
                out.write(html)

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=self.folder.name)
        self.server = http.server.ThreadingHTTPServer((OTHER_SITE, 0), handler)
        self.base = f"http://{OTHER_SITE}:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()
        self.folder.cleanup()


def send_slowly(address, data, chunk=65536):
    """Sends a request in pieces until the server answers; its answer (status line and headers, body)."""
    connection = socket.create_connection(address, timeout=10)
    try:
        for start in range(0, len(data), chunk):
            if select.select([connection], [], [], 0)[0]:
                break  # answered before the end
            try:
                connection.sendall(data[start:start + chunk])
            except (BrokenPipeError, ConnectionResetError):
                break
        answer = b""
        while True:
            try:
                got = connection.recv(65536)
            except ConnectionResetError:
                break
            if not got:
                break
            answer += got
    finally:
        connection.close()
    head, _, body = answer.partition(b"\r\n\r\n")
    return head.decode(errors="replace"), body


def status_of(head):
    return int(head.split(" ")[1]) if head.startswith("HTTP/1.1 ") else None


class CredentialsStayHome(unittest.TestCase):
    """A page of another site cannot make the server send SNMP (and with it
    the community or the SNMPv3 user) anywhere; the fleet's printers are
    answered from their last poll."""

    @classmethod
    def setUpClass(cls):
        cls.traps = {address: Trap(address) for address in (FLEET_TRAP, OUTSIDE_TRAP, FIND_TRAP)}
        cls.server = Serving("--dest", FIND_TRAP, FLEET_TRAP, "--interval", "600").__enter__()
        cls.server.wait_for_first_poll()
        api = cls.server.base
        cls.site = OtherSite({"attack.html": f"""<!DOCTYPE html>
<html><body>
<img src="{api}/api/printers/{FLEET_TRAP}/status">
<img src="{api}/api/printers/{OUTSIDE_TRAP}/status">
<img src="{api}/api/printers/{OUTSIDE_TRAP}/options">
<img src="{api}/api/printers/{OUTSIDE_TRAP}/jobs">
<img src="{api}/api/printers/{OUTSIDE_TRAP}/charset">
<img src="{api}/api/find">
<iframe name="sink"></iframe>
<form id="cancel" method="POST" target="sink" action="{api}/api/printers/{OUTSIDE_TRAP}/jobs/J1/cancel"></form>
<script>
const api = "{api}";
const tries = [
  fetch(api + "/api/printers/{OUTSIDE_TRAP}/status", {{mode: "no-cors"}}),
  fetch(api + "/api/find", {{mode: "no-cors", credentials: "include"}}),
  fetch(api + "/api/printers/{OUTSIDE_TRAP}/status", {{headers: {{"X-Tolv-Token": "a guess"}}}}),
  fetch(api + "/api/printers/{FLEET_TRAP}/jobs/J1/cancel", {{method: "POST", mode: "no-cors"}}),
];
Promise.allSettled(tries).then(() => {{ document.getElementById("cancel").submit(); window.done = true; }});
</script>
</body></html>""", "frame.html": f"""<!DOCTYPE html>
<html><body><iframe id="printer" src="{api}/printer/{QT58}" width="1000" height="700"
onload="window.framed = true"></iframe></body></html>"""})
        cls.browser = headless_chromium(1280, 900)
        for trap in cls.traps.values():
            trap.heard(0.5)  # the first poll and discovery

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.site.close()
        cls.server.__exit__()
        for trap in cls.traps.values():
            trap.close()

    def test_a_page_of_another_site_makes_the_server_send_nothing(self):
        self.browser.get(self.site.base + "/attack.html")
        WebDriverWait(self.browser, 20).until(lambda b: b.execute_script("return window.done === true"))
        time.sleep(1)  # the form's post
        self.assertEqual({address: trap.heard(2) for address, trap in self.traps.items()},
                         {FLEET_TRAP: 0, OUTSIDE_TRAP: 0, FIND_TRAP: 0})
        # What was refused is in the log, with who asked.
        for pattern in (rf"^refused 127\.0\.0\.1: GET /api/printers/{OUTSIDE_TRAP}/status: 403 ",
                        r"^refused 127\.0\.0\.1: GET /api/find: 403 ",
                        rf"^refused 127\.0\.0\.1: OPTIONS /api/printers/{OUTSIDE_TRAP}/status: 403 ",
                        rf"^refused 127\.0\.0\.1: POST /api/printers/{OUTSIDE_TRAP}/jobs/J1/cancel: 403 a page of another",
                        rf"^refused 127\.0\.0\.1: POST /api/printers/{FLEET_TRAP}/jobs/J1/cancel: 403 a page of another"):
            with self.subTest(pattern=pattern):
                self.assertTrue(self.server.log_lines(pattern), self.server.lines)

    def test_the_fleet_is_read_from_its_last_poll_and_the_rest_needs_the_token(self):
        status, body = self.server.get(f"/api/printers/{FLEET_TRAP}/status")
        self.assertEqual((status, body["error"]["message"]), (504, f"Timeout: No Response from {FLEET_TRAP}"))
        self.assertEqual(self.server.get(f"/api/printers/{OUTSIDE_TRAP}/status")[0], 403)
        self.assertEqual(self.server.get("/api/find")[0], 403)
        # The page's token, which GET / hands to anyone, does not open an
        # address beyond the fleet either (a server without a bearer token).
        for part in ("status", "options", "jobs", "charset"):
            with self.subTest(part=part):
                status, body = self.server.get(f"/api/printers/{OUTSIDE_TRAP}/{part}", token=True)
                self.assertEqual((status, body["error"]["message"]),
                                 (403, "reading a printer outside the fleet and its ranges needs the bearer token"))
        self.assertEqual(self.traps[OUTSIDE_TRAP].heard(1), 0)
        # Even with the token: never to many hosts at once, nor to an address
        # with junk after a NUL.
        for address in ("255.255.255.255", "224.0.0.1", "0.0.0.0", "%3A%3Affff%3A224.0.0.1", "127.0.0.9%00evil"):
            with self.subTest(address=address):
                self.assertEqual(self.server.get(f"/api/printers/{address}/status", token=True)[0], 400)

    def test_a_server_without_discovery_searches_for_nobody(self):
        with Serving("--no-discovery", "--dest", FIND_TRAP) as quiet:
            status, body = quiet.get("/api/find", token=True)
            self.assertEqual((status, body["error"]["message"]), (403, "discovery is switched off on this server"))
            self.assertEqual(self.traps[FIND_TRAP].heard(1), 0)

    def test_the_page_cannot_be_framed_by_another_site(self):
        self.browser.get(self.site.base + "/frame.html")
        WebDriverWait(self.browser, 20).until(lambda b: b.execute_script("return window.framed === true"))
        time.sleep(1)
        self.browser.switch_to.frame(self.browser.find_element(By.ID, "printer"))
        try:
            self.assertEqual(self.browser.find_elements(By.ID, "main"), [])
        finally:
            self.browser.switch_to.default_content()


class SlowClients(TemporaryFiles, unittest.TestCase):
    """Slow clients and reads of silent printers hold no worker that the
    metrics and the fleet page need; a request has a time to arrive in."""

    def test_the_metrics_answer_while_slow_clients_and_silent_reads_wait(self):
        # The silent printer lies in a range of the fleet file: the page may read it now.
        fleet = self.file("fleet.yml", f"printers:\n  - range: {SILENT}/32\n")
        os.chmod(fleet, 0o600)
        with Serving("--no-discovery", QT58, "--fleet", fleet, "-t", "3", "-r", "0") as server:
            server.wait_for_first_poll()
            port = int(server.base.rsplit(":", 1)[1])
            slow = []
            for _ in range(32):  # from another address than the scraper's, as an attacker's would be
                connection = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=("127.0.0.201", 0))
                connection.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                slow.append(connection)
            dripping = threading.Event()

            def drip():
                while not dripping.wait(1):
                    for connection in slow:
                        try:
                            connection.sendall(b"X-Slow: 1\r\n")
                        except OSError:
                            pass

            dripper = threading.Thread(target=drip)
            dripper.start()
            statuses = []

            def read_silent(source):
                connection = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(source, 0))
                connection.sendall(f"GET /api/printers/{SILENT}/status HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   f"X-Tolv-Token: {server.token}\r\nConnection: close\r\n\r\n".encode())
                answer = b""
                while got := connection.recv(65536):
                    answer += got
                connection.close()
                statuses.append(status_of(answer.decode(errors="replace")))

            readers = [threading.Thread(target=read_silent, args=(f"127.0.0.{202 + i % 4}",)) for i in range(200)]
            for reader in readers:
                reader.start()
            try:
                time.sleep(0.5)
                for path in ("/metrics", "/", "/api/fleet"):
                    with self.subTest(path=path):
                        started = time.monotonic()
                        status, _, _ = raw_response(server.base, path, timeout=2)
                        self.assertEqual(status, 200)
                        self.assertLess(time.monotonic() - started, 2)
            finally:
                for reader in readers:
                    reader.join()
            # A few reads went to the printer; the others were turned away at once.
            self.assertEqual(set(statuses), {503, 504})
            self.assertTrue(server.log_lines(rf"^refused 127\.0\.0\.20[2-5]: GET /api/printers/{SILENT}/status: 503 "))
            # The slow ones are cut off (closed) when their time is up.
            try:
                for connection in slow:
                    connection.settimeout(15)
                    try:
                        self.assertEqual(connection.recv(65536), b"")
                    except ConnectionResetError:
                        pass
            finally:
                dripping.set()
                dripper.join()
                for connection in slow:
                    connection.close()
            self.assertTrue(server.log_lines(r"^refused 127\.0\.0\.201: 408 the request did not arrive within 10 s"))


class HugeRequests(unittest.TestCase):
    """Bodies and headers are capped: the server answers while the request
    is still arriving, and keeps none of it. Headers beyond a connection's
    memory are refused by the HTTP library itself (its own page)."""

    @classmethod
    def setUpClass(cls):
        cls.server = Serving("--no-discovery", QT58).__enter__()
        cls.address = ("127.0.0.1", int(cls.server.base.rsplit(":", 1)[1]))

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__()

    def test_huge_requests_are_refused_as_they_come(self):
        host = b"Host: 127.0.0.1\r\n"
        cases = [
            ("a 4 GB body", b"POST /api/fleet HTTP/1.1\r\n" + host + b"Content-Length: 4294967296\r\n\r\n", 413),
            ("a body past 16 KB", b"POST /api/fleet HTTP/1.1\r\n" + host + b"Content-Length: 20000\r\n\r\n" +
             b"x" * 20000, 413),
            ("76,000 header lines", b"GET /metrics HTTP/1.1\r\n" + host + b"X-Filler: 0123456789\r\n" * 76000 + b"\r\n",
             431),
            ("a 1 MB header", b"GET /metrics HTTP/1.1\r\n" + host + b"X-Big: " + b"a" * 2**20 + b"\r\n\r\n", 431),
            ("a body without a length", b"POST /api/fleet HTTP/1.1\r\n" + host + b"Transfer-Encoding: chunked\r\n\r\n"
             b"5\r\nhello\r\n0\r\n\r\n", 411),
            ("two lengths", b"POST /api/fleet HTTP/1.1\r\n" + host + b"Content-Length: 1\r\nContent-Length: 2\r\n\r\nxx",
             400),
        ]
        for name, request, expected in cases:
            with self.subTest(name):
                head, body = send_slowly(self.address, request)
                self.assertEqual(status_of(head), expected, head)
                self.assertIn("Connection: close", head)
                if expected != 431:
                    self.assertTrue(json.loads(body)["error"]["message"])
        self.assertEqual(raw_response(self.server.base, "/metrics", timeout=2)[0], 200)
        self.assertTrue(self.server.log_lines(r"^refused 127\.0\.0\.1: 413 the request body is longer than 16 KB"))
        self.assertTrue(self.server.log_lines(r"^refused 127\.0\.0\.1: 431 the request's headers are longer than"))

    def test_requests_within_the_limits_follow_each_other_on_a_connection(self):
        connection = socket.create_connection(self.address, timeout=5)
        connection.sendall(b"GET /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                           b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                           b"POST /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n"
                           b"Connection: close\r\n\r\n")
        time.sleep(0.3)
        connection.sendall(b"hello")  # a body that comes after its head
        answer = b""
        while got := connection.recv(65536):
            answer += got
        connection.close()
        self.assertEqual(re.findall(rb"HTTP/1\.1 (\d{3}) ", answer), [b"200", b"200", b"404"])


class Secret(TemporaryFiles, unittest.TestCase):
    """The cancel secret: long enough, slow to guess, and over TLS beyond loopback."""

    def start(self, *args):
        return subprocess.run([tolv_server.TOLV, "serve", "--no-discovery", "--listen", f"0.0.0.0:{free_port()}", *args],
                              capture_output=True, text=True, timeout=30)

    def test_a_short_secret_stops_the_server(self):
        short = self.file("short", "hunter2-hunter2\n")  # 15 characters
        run = self.start("--cancel-secret", short)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"--cancel-secret: the secret in {short} has 15 characters; it needs at least 16", run.stderr)

    def test_wrong_secrets_are_slowed_and_logged(self):
        secret = self.file("secret", "correct horse battery staple\n")
        with Serving("--listen", f"0.0.0.0:{free_port()}", "--cancel-secret", secret) as server:
            path = f"/api/printers/{QT58}/jobs/NOSUCHJOB/cancel"

            def cancel(given):
                status, answer, body = raw_response(server.base, path, "POST",
                                                    {"X-Tolv-Token": server.token, "X-Tolv-Secret": given})
                return status, answer.get("Retry-After")

            # Each wrong secret makes the next try wait, twice as long each time,
            # and one that comes too soon is answered 429. The administrator's
            # right secret is taken at once, from the same address too, and
            # clears the count.
            self.assertEqual(cancel("wrong"), (403, "1"))
            self.assertEqual(cancel("correct horse battery staple"), (502, None))  # the printer has no such job
            self.assertEqual(cancel("still wrong"), (403, "1"))
            self.assertEqual(cancel("wrong again"), (429, "2"))
            time.sleep(2.1)
            self.assertEqual(cancel("wrong"), (403, "4"))
            # Another route is not slowed by it.
            self.assertEqual(server.get("/api/fleet")[0], 200)
            lines = server.log_lines(r"^cancel by 127\.0\.0\.1: job NOSUCHJOB ", count=5)
            self.assertEqual([re.sub(r": (refused: \d+|failed).*", r": \1", line) for line in lines],
                             [f"cancel by 127.0.0.1: job NOSUCHJOB on {QT58}: {result}"
                              for result in ("refused: 403", "failed", "refused: 403", "refused: 429",
                                             "refused: 403")])

    def test_tls_carries_the_page_and_the_secret(self):
        certificate, key = os.path.join(self.folder.name, "cert.pem"), os.path.join(self.folder.name, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                        "-days", "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        secret = self.file("secret", "correct horse battery staple\n")
        port = free_port()
        with Serving("--listen", f"0.0.0.0:{port}", "--cancel-secret", secret, "--tls-cert", certificate,
                     "--tls-key", key, ca_file=certificate) as server:
            self.assertTrue(server.log_lines(rf"^Serving the printers on https://0\.0\.0\.0:{port}/"))
            status, body = raw_request(server.base, f"/api/printers/{QT58}/jobs/NOSUCHJOB/cancel", "POST",
                                       {"X-Tolv-Token": server.token, "X-Tolv-Secret": "correct horse battery staple",
                                        "Origin": server.base}, context=server.context)
            self.assertEqual((status, body["error"]["message"]),
                             (502, f"{QT58} refused to cancel job NOSUCHJOB (no such job, or the write community may "
                                   "not write)"))
            # Plain HTTP on the same port gets no page.
            with self.assertRaises((OSError, http.client.HTTPException)):
                urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5).read()
            # The server goes on.
            self.assertEqual(server.get("/api/fleet")[0], 200)
        other_key = os.path.join(self.folder.name, "other.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-out", other_key], check=True, capture_output=True)
        for args, reason in ((["--tls-cert", certificate], "TLS takes both --tls-cert FILE and --tls-key FILE"),
                             (["--tls-cert", certificate, "--tls-key", other_key], f"--tls-key: cannot use {other_key}"),
                             (["--tls-cert", "/nonexistent.pem", "--tls-key", key],
                              "--tls-cert: cannot use /nonexistent.pem")):
            with self.subTest(args=args):
                run = self.start(*args)
                self.assertEqual(run.returncode, 1)
                self.assertIn(reason, run.stderr)

    def test_beyond_loopback_without_tls_the_server_says_so(self):
        with Serving("--listen", f"0.0.0.0:{free_port()}") as server:
            self.assertTrue(server.log_lines(r"^Beyond loopback without TLS"))


class HostHeader(unittest.TestCase):
    def test_a_malformed_or_repeated_host_is_refused(self):
        with Serving("--no-discovery", QT58) as server:
            port = server.base.rsplit(":", 1)[1]
            cases = [("[::1]evil.example", 400), ("127.0.0.1:80@evil.example", 400), ("127.0.0.1:99999", 400),
                     ("evil example", 400), ("[127.0.0.1]", 400), ([f"127.0.0.1:{port}", "evil.example"], 400),
                     ([f"127.0.0.1:{port}"] * 2, 400), (f"127.0.0.1:{port}", 200), (f"[::1]:{port}", 200)]
            for host, expected in cases:
                with self.subTest(host=host):
                    status, body = raw_request(server.base, "/api/fleet", headers={"Host": host})
                    self.assertEqual(status, expected, body)
            self.assertTrue(server.log_lines(r'^refused 127\.0\.0\.1: GET /api/fleet: 400 the Host header "\[::1\]evil'))
            self.assertTrue(server.log_lines(r"^refused 127\.0\.0\.1: GET /api/fleet: 400 a request names one Host, not"))


class FormatCharacters(unittest.TestCase):
    """The hostile printer's cyan toner holds U+202E and U+202C: shown, never obeyed."""

    CYAN = "Cyan \\xE2\\x80\\xAE)C( renoT\\xE2\\x80\\xAC"

    def test_format_characters_are_shown_escaped(self):
        with Serving("--no-discovery", HOSTILE) as server:
            server.wait_for_first_poll()
            status, _, body = raw_response(server.base, f"/api/printers/{HOSTILE}/status")
            text = body.decode()
            self.assertEqual(status, 200)
            # JSON carries the text as the printer gave it, the format
            # characters as JSON escapes; pages and metrics show them escaped.
            self.assertEqual(json.loads(text)["supplies"][1]["description"], "Cyan \u202e)C( renoT\u202c")
            self.assertNotIn("\u202e", text)
            _, metrics = server.metrics()
            self.assertIn('supply="' + self.CYAN.replace("\\", "\\\\") + '"', metrics)
            self.assertNotIn("\u202e", metrics)
            browser = headless_chromium(1280, 1700)
            try:
                browser.get(f"{server.base}/printer/{HOSTILE}")
                WebDriverWait(browser, 20).until(lambda b: b.find_elements(By.ID, "state"))
                page = browser.find_element(By.TAG_NAME, "main").text
                self.assertIn(self.CYAN, page)
                self.assertNotIn("\u202e", page)
                # An address typed into the page's own address is shown escaped too.
                browser.get(f"{server.base}/printer/127.0.0.%E2%80%AE2")
                WebDriverWait(browser, 20).until(lambda b: b.find_elements(By.ID, "error"))
                self.assertEqual(browser.find_element(By.ID, "title").text, "127.0.0.\\xE2\\x80\\xAE2")
            finally:
                browser.quit()


class LogLines(unittest.TestCase):
    def test_line_and_format_characters_a_client_sends_are_escaped_in_the_log(self):
        """A reader of the log (a terminal, a log viewer, a web console) must see one line per line:
        U+2028 and U+2029 break lines in some of them, NEL (U+0085) in others."""
        with Serving("--no-discovery") as server:
            forged = "%E2%80%A8refused%206.6.6.6%E2%80%A9%C2%85%E2%80%AE"
            status, _, _ = raw_response(server.base, f"/probe?target=127.0.0.1{forged}")
            self.assertEqual(status, 400)
            lines = server.log_lines(r"^refused 127\.0\.0\.1: GET /probe\?target=127\.0\.0\.1")
            self.assertEqual(len(lines), 1, server.lines)
            self.assertIn(r"127.0.0.1\xE2\x80\xA8refused 6.6.6.6\xE2\x80\xA9\xC2\x85\xE2\x80\xAE", lines[0])
            for line in server.lines:
                for character in "\u2028\u2029\u0085\u202e":
                    self.assertNotIn(character, line)


class HeadersAndPolicy(unittest.TestCase):
    """Every answer forbids framing and sniffing and has a policy; the page
    runs its scripts by their hashes only."""

    def test_every_answer_carries_the_headers(self):
        with Serving("--no-discovery", QT58) as server:
            server.wait_for_first_poll()
            answers = {path: raw_response(server.base, path)[:2] for path in
                       ("/", f"/printer/{QT58}", "/api/fleet", "/metrics", f"/api/printers/{QT58}/status",
                        "/api/find", "/nothing")}
            address = ("127.0.0.1", int(server.base.rsplit(":", 1)[1]))
            head, _ = send_slowly(address, b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 20000\r\n\r\n")
            refused = dict(line.split(": ", 1) for line in head.split("\r\n")[1:])
            for path, headers in [*((path, answer[1]) for path, answer in answers.items()), ("413", refused)]:
                with self.subTest(path=path):
                    self.assertEqual(headers.get("X-Frame-Options"), "DENY")
                    self.assertEqual(headers.get("X-Content-Type-Options"), "nosniff")
                    policy = headers.get("Content-Security-Policy")
                    self.assertIn("frame-ancestors 'none'", policy)
                    self.assertIn("default-src 'none'", policy)
            page_policy = answers["/"][1]["Content-Security-Policy"]
            self.assertRegex(page_policy, r"script-src 'sha256-[A-Za-z0-9+/=]+';")
            self.assertNotIn("unsafe-inline", page_policy)
            self.assertEqual(len(answers["/"][1].get_all("Content-Security-Policy")), 1)

    def test_the_page_runs_under_its_policy(self):
        with Serving("--no-discovery", QT58) as server:
            browser = headless_chromium(1280, 1700)
            try:
                browser.get(f"{server.base}/printer/{QT58}")
                WebDriverWait(browser, 30).until(lambda b: b.find_elements(By.ID, "state"))
                # The level bars are drawn (their widths are styles the script sets).
                bar = browser.find_element(By.CSS_SELECTOR, ".level[data-percent='62'] .bar > div")
                self.assertAlmostEqual(bar.size["width"], 0.62 * 160, delta=1)
                refused = [entry["message"] for entry in browser.get_log("browser")
                           if "Content Security Policy" in entry["message"]]
                self.assertEqual(refused, [])
            finally:
                browser.quit()


if __name__ == "__main__":
    tolv_server.TOLV = sys.argv[1]
    del sys.argv[1:2]
    tolv_server.run_tests()
