"""tolv serve stops at once on SIGTERM, as systemd stops the service: while
a poll waits on a printer that never answers and slow HTTP clients hold
connections open, and when it is idle between polls.

Runs in a network namespace of its own (the CMake test starts it under
`unshare --net`): the silent printer listens on port 161 of 127.0.0.2 there,
and the discovery's broadcast stays in there.

    sigterm_test.py TOLV
"""
import signal
import socket
import subprocess
import sys
import time
import unittest

TOLV = None
PRINTER = ("127.0.0.2", 161)
LISTEN = ("127.0.0.1", 8631)
STOP_SECONDS = 1.0  # systemd's stop should not wait on tolv serve


class SilentPrinter:
    """A UDP port 161 that takes requests and never answers: a poll waits on it."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(PRINTER)

    def wait_for_request(self, seconds):
        self.socket.settimeout(seconds)
        self.socket.recvfrom(65535)

    def close(self):
        self.socket.close()


def wait_for_port(process, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError(f"tolv serve ended early: {process.stdout.read()}")
        try:
            socket.create_connection(LISTEN, timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise AssertionError("tolv serve did not listen")


def slow_clients(count):
    """Connections that send half a request, then nothing: the server waits on each."""
    clients = []
    for _ in range(count):
        client = socket.create_connection(LISTEN, timeout=5)
        client.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        clients.append(client)
    return clients


class SigtermTest(unittest.TestCase):
    def setUp(self):
        self.printer = SilentPrinter()
        self.addCleanup(self.printer.close)

    def start_serve(self, printers):
        # -t 30 -r 0: a poll of the silent printer waits far longer than a stop may take.
        process = subprocess.Popen(
            [TOLV, "serve", *printers, "--listen", f"{LISTEN[0]}:{LISTEN[1]}", "-t", "30", "-r", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(self.stop, process)
        return process

    @staticmethod
    def stop(process):
        """What a failed case left running: killed by its PID."""
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()

    def test_stops_within_a_second(self):
        # (what is under way, printers named, slow clients)
        cases = [
            ("a poll waiting on a silent printer, and slow clients", ["127.0.0.2"], 8),
            ("an idle server: a discovery that found nothing", [], 0),
        ]
        for name, printers, client_count in cases:
            with self.subTest(name):
                process = self.start_serve(printers)
                wait_for_port(process)
                if printers:
                    self.printer.wait_for_request(20)  # the first poll is under way
                clients = slow_clients(client_count)
                sent = time.monotonic()
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=STOP_SECONDS)
                except subprocess.TimeoutExpired:
                    self.fail(f"{name}: still running {STOP_SECONDS} s after SIGTERM")
                took = time.monotonic() - sent
                for client in clients:
                    client.close()
                # Ended by the signal, or by exiting cleanly on it: systemd counts both as a clean stop.
                self.assertIn(process.returncode, (0, -signal.SIGTERM), f"{name}: {process.stdout.read()}")
                print(f"{name}: stopped {took * 1000:.0f} ms after SIGTERM")

if __name__ == "__main__":
    TOLV = sys.argv.pop(1)
    # A fresh network namespace starts with its loopback down.
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    unittest.main(verbosity=2)
