#!/usr/bin/python3
"""tolv serve's HTTP server under the loads an attacker on the network
makes: a Range header of thousands of parts, compression asked for,
a few addresses holding every connection, bytes sent after a refused
request, a second server on the same port. Against the simulated
printers of sim/printers.sh; every client is on loopback.

    tests/web/server_bounds_test.py TOLV
"""
import re
import socket
import subprocess
import sys
import threading
import time
import unittest

import tolv_server
from tolv_server import QT58, Serving, free_port, raw_response


def answers_on(connection, seconds=10):
    """Everything the server sends on a connection until it closes it (or `seconds` of silence)."""
    connection.settimeout(seconds)
    data = b""
    while True:
        try:
            got = connection.recv(65536)
        except (ConnectionResetError, socket.timeout):
            break
        if not got:
            break
        data += got
    return data


def statuses(data):
    return [int(status) for status in re.findall(rb"HTTP/1\.1 (\d{3}) ", data)]


class Answers(unittest.TestCase):
    """An answer is what the route wrote: no ranges, no compression the client could make expensive."""

    @classmethod
    def setUpClass(cls):
        cls.server = Serving("--no-discovery", QT58).__enter__()
        cls.server.wait_for_first_poll()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__()

    def test_a_range_header_of_thousands_of_parts_gets_the_answer_once(self):
        _, _, whole = raw_response(self.server.base, "/metrics")
        bomb = "bytes=" + ",".join(["0-"] + [f"{i}-{i + 1}" for i in range(0, 2700 * 2, 2)])
        for path in ("/metrics", "/", "/api/fleet"):
            with self.subTest(path=path):
                status, headers, body = raw_response(self.server.base, path, headers={"Range": bomb})
                self.assertEqual(status, 200)
                self.assertIsNone(headers.get("Content-Range"))
                self.assertNotIn("multipart", headers.get("Content-Type"))
                if path == "/metrics":
                    self.assertEqual(len(body), len(whole))

    def test_no_brotli_whatever_the_client_asks(self):
        for asked in ("br", "br;q=1.0, gzip;q=0.1", "deflate, br, zstd", "*"):
            with self.subTest(asked=asked):
                status, headers, body = raw_response(self.server.base, "/metrics", headers={"Accept-Encoding": asked})
                self.assertEqual(status, 200)
                self.assertIn(headers.get("Content-Encoding"), (None, "gzip"))
                if headers.get("Content-Encoding") is None:
                    self.assertIn(b"tolv_printer_up", body)


class RefusedRequests(unittest.TestCase):
    """After a refusal the connection is closed: the bytes after a refused
    request are never read as a request of their own."""

    def test_a_refused_request_closes_its_connection(self):
        smuggled = b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        cases = [
            ("a body too long", b"POST /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 20000\r\n\r\n", 413),
            ("two lengths", b"POST /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                            b"Content-Length: 44\r\n\r\n", 400),
            ("chunked", b"POST /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
             411),
            ("another site's Host", b"GET /api/fleet HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403),
            ("a Content-Length behind a bare LF", b"GET /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\nContent-Length: 42"
                                                  b"\r\n\r\n", None),
        ]
        with Serving("--no-discovery", QT58) as server:
            port = int(server.base.rsplit(":", 1)[1])
            for name, request, expected in cases:
                with self.subTest(name):
                    connection = socket.create_connection(("127.0.0.1", port), timeout=10)
                    connection.sendall(request + smuggled)
                    answered = statuses(answers_on(connection, 3))
                    connection.close()
                    if expected is None:
                        # One parser frames the request: whichever way it reads
                        # the length, the bytes after it are one request or none.
                        self.assertIn(answered, ([400], [200]), answered)
                    else:
                        self.assertEqual(answered, [expected])


class HeldConnections(unittest.TestCase):
    """Eight addresses that hold every connection they may, each sending a
    request now and then, leave room for a ninth: the connection idle the
    longest is closed to make room."""

    def test_a_ninth_address_scrapes_while_eight_hold_the_table(self):
        with Serving("--no-discovery", QT58) as server:
            server.wait_for_first_poll()
            port = int(server.base.rsplit(":", 1)[1])
            held = []
            for n in range(8):
                for _ in range(64):
                    try:
                        connection = socket.create_connection(("127.0.0.1", port), timeout=5,
                                                              source_address=(f"127.0.0.{11 + n}", 0))
                        connection.sendall(b"GET /api/fleet HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                        held.append(connection)
                    except OSError:
                        pass
            time.sleep(0.5)  # answered; kept alive, idle
            try:
                started = time.monotonic()
                scraper = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=("127.0.0.19", 0))
                scraper.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                answer = answers_on(scraper)
                scraper.close()
                took = time.monotonic() - started
                self.assertEqual(statuses(answer), [200])
                # A bound of the service, with room for a loaded machine.
                self.assertLess(took, 2, f"/metrics took {took:.2f} s")
                # The room was made by closing the connection idle the longest:
                # the first the attackers opened.
                held[0].settimeout(1)  # closed already, not at its time-out
                first = b""
                while got := held[0].recv(65536):
                    first += got
                self.assertEqual(statuses(first), [200])
            finally:
                for connection in held:
                    connection.close()


class OneServerPerPort(unittest.TestCase):
    """A second server on an address and port in use fails and says why;
    so does any listen that the system refuses."""

    def start(self, listen):
        return subprocess.run([tolv_server.TOLV, "serve", "--no-discovery", QT58, "--listen", listen],
                              capture_output=True, text=True, timeout=30)

    def test_a_second_server_on_the_same_port_fails(self):
        port = free_port()
        with Serving("--no-discovery", QT58, "--listen", f"127.0.0.1:{port}") as first:
            run = self.start(f"127.0.0.1:{port}")
            self.assertEqual(run.returncode, 1)
            self.assertIn(f"tolv: cannot listen on 127.0.0.1:{port}: Address already in use", run.stderr)
            self.assertEqual(raw_response(first.base, "/metrics")[0], 200)

    def test_a_listen_failure_says_the_reason(self):
        # Not an address of this host: bound nowhere, nothing is sent.
        run = self.start("192.0.2.1:8631")
        self.assertEqual(run.returncode, 1)
        self.assertIn("tolv: cannot listen on 192.0.2.1:8631: Cannot assign requested address", run.stderr)


if __name__ == "__main__":
    tolv_server.TOLV = sys.argv[1]
    del sys.argv[1:2]
    tolv_server.run_tests()
