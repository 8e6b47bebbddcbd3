#!/usr/bin/python3
"""tolv serve --fleet FILE against the simulated printers: each printer read
with its own credentials (SNMPv3 on the qt58 printer, a community of its
own on an agent of this test's), no secret on a page, in JSON, in the
metrics or in the log, a silent printer asked less and less often, changes
of state logged once, the file read again on SIGHUP (an emptied one
refused), and files refused at start-up with their line.

    tests/web/fleet_file_test.py TOLV
"""
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

import tolv_server
from tolv_server import QT58, Serving, free_port

QT58_V6 = "::1"            # the qt58 agent's second address: read with a stale SNMPv3 key here
REFUSING = "127.0.0.11"    # answers genErr to its alert table
OTHER_VENDOR = "127.0.0.3"
OFFICE = "127.0.0.62"      # an agent of this test's own: qt58 for its community, another printer for "public"
SILENT = "127.0.0.97"      # no agent
SECRETS = ("operator-auth-key", "operator-priv-key", "0ffice-c0mmunity", "stale-auth-key")
SIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim")

CREDENTIALS = """credentials:
  secure:
    version: 3
    user: operator
    level: authPriv
    auth_protocol: SHA
    auth_passphrase: operator-auth-key
    priv_protocol: AES
    priv_passphrase: operator-priv-key
    context: public     # the simulator's data file
  stale:
    version: 3
    user: operator
    level: authNoPriv
    auth_protocol: SHA
    auth_passphrase: stale-auth-key
    context: public
  office:
    version: 2c
    community: 0ffice-c0mmunity
  lobby:
    version: 1
    community: public
"""


def fleet_text(*printers):
    """The credentials above and printers as (address, set) pairs."""
    return CREDENTIALS + "printers:\n" + "".join(f"  - address: {a}\n    credentials: {s}\n" for a, s in printers)


FIRST = fleet_text((QT58, "secure"), (QT58_V6, "stale"), (OFFICE, "office"), (REFUSING, "lobby"), (SILENT, "lobby"))


def write(path, text, mode=0o600):
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, mode)


@contextlib.contextmanager
def office_printer():
    """On OFFICE, the qt58 printer answers the community 0ffice-c0mmunity, and another
    maker's printer "public": what a poll reads tells which community it sent."""
    data = tempfile.mkdtemp(prefix="tolv-office-data-")
    state = tempfile.mkdtemp(prefix="tolv-office-")
    shutil.copy(os.path.join(SIM, "printers", "qt58", "public.snmprec"), os.path.join(data, "0ffice-c0mmunity.snmprec"))
    shutil.copy(os.path.join(SIM, "printers", "other-vendor", "public.snmprec"), os.path.join(data, "public.snmprec"))
    try:
        subprocess.run([os.path.join(SIM, "agent.sh"), "start", state, OFFICE, "161", data], check=True,
                       capture_output=True)
        yield
    finally:
        subprocess.run([os.path.join(SIM, "agent.sh"), "stop", state], check=True)
        shutil.rmtree(data)


def row(fleet, address):
    return next((p for p in fleet["printers"] if p["address"] == address), None)


def cycles_waiting(lines):
    """{cycle number: silent printers that waited it out} from the log's cycle lines."""
    out = {}
    for line in lines:
        match = re.match(r"Poll (\d+): .* answered in [\d.]+ s(?:; (\d+) silent printers wait for a later cycle)?$", line)
        if match:
            out[int(match.group(1))] = int(match.group(2) or 0)
    return out


class FleetFile(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tolv-fleet-file-")
        self.path = os.path.join(self.folder, "fleet.yml")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_printers_read_with_their_credentials_backing_off_reloaded_and_no_secret_shown(self):
        write(self.path, FIRST)
        # The command line's community reads nothing here: every answer comes from the file's sets.
        # The simulator's SNMPv3 (in Python) can take seconds on a loaded machine.
        with office_printer(), Serving("--no-discovery", "-c", "not-a-community", "--fleet", self.path,
                                       "--interval", "1", "-t", "3", "-r", "0") as server:
            fleet = server.wait_for(lambda f: f["cycle"]["number"] >= 2 and
                                    all(p["attention"] != "waiting" for p in f["printers"]))
            self.assertEqual(sorted(p["address"] for p in fleet["printers"]),
                             sorted([QT58, QT58_V6, OFFICE, REFUSING, SILENT]))
            qt58, office = row(fleet, QT58), row(fleet, OFFICE)
            self.assertEqual((qt58["answered"], qt58["name"]), (True, "QT58-3F-EAST"))  # SNMPv3, authPriv
            self.assertEqual((office["answered"], office["name"], office["reading"]),
                             (True, "QT58-3F-EAST", "model"))  # its community, not "public"
            self.assertFalse(row(fleet, QT58_V6)["answered"])  # the same agent, a wrong key
            self.assertEqual(row(fleet, REFUSING)["failedSections"].keys(), {"alerts"})

            # A silent printer is asked in cycles 1, 3, 7, ...: the others it waits out.
            server.wait_for(lambda f: f["cycle"]["number"] >= 8, seconds=90)
            waiting = cycles_waiting(server.lines)
            self.assertEqual([waiting[n] for n in range(1, 8)], [0, 2, 0, 2, 2, 2, 0])
            # Each state is logged once, when it begins.
            for printer, state in ((SILENT, "does not answer"), (QT58_V6, "does not answer"),
                                   (REFUSING, 'part "alerts" cannot be read')):
                self.assertEqual(len([l for l in server.lines if l.startswith(f"Printer {printer}: {state}")]), 1,
                                 "\n".join(server.lines))
            self.assertFalse([l for l in server.lines if l.startswith(f"Printer {QT58}:")])

            # SIGHUP: REFUSING leaves, OTHER_VENDOR joins, the rest keep their polls.
            write(self.path, fleet_text((QT58, "secure"), (QT58_V6, "stale"), (OFFICE, "office"),
                                        (SILENT, "lobby"), (OTHER_VENDOR, "lobby")))
            server.process.send_signal(signal.SIGHUP)
            self.assertTrue(server.log_lines(r"^Reloaded the fleet: 1 printers added, 1 removed, 5 in the fleet$"))
            _, now = server.get("/api/fleet")
            self.assertIsNone(row(now, REFUSING))
            self.assertEqual(row(now, OTHER_VENDOR)["attention"], "waiting")
            self.assertEqual((row(now, QT58)["name"], row(now, OFFICE)["name"]), ("QT58-3F-EAST", "QT58-3F-EAST"))
            self.assertIsNotNone(row(now, QT58)["lastAnswerSeconds"])
            server.wait_for(lambda f: (row(f, OTHER_VENDOR) or {}).get("answered"))

            # A file that no longer reads, that others may read, that was emptied or that would
            # leave no printer is refused: the fleet stays. A refusal quotes nothing written in a
            # credential set (a value one line too far left reads as a key), and an alias bomb is
            # refused at once: a later reload is read.
            bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n" + "".join(
                f"a{i}: &a{i} [{', '.join([f'*a{i - 1}'] * 10)}]\n" for i in range(1, 9))
            no_printer_left = (f"the fleet would have no printer left (--fleet {self.path} names none now, "
                               f"and a discovery found none)")
            # Each reload is waited for before the file is written again (two refusals read alike):
            # a reload of a file half written would read another fleet.
            refusals = len(server.log_lines("^Reload refused", seconds=0))
            for text, mode, why in ((FIRST.replace("  lobby:", "  lobby:\n    colour: blue"), 0o600,
                                     f'{self.path}:22: an unknown key in the credentials "lobby"'),
                                    (FIRST.replace("  lobby:", "  lobby:\n    1eaked-community:"), 0o600,
                                     f'{self.path}:22: an unknown key in the credentials "lobby"'),
                                    (FIRST.replace("version: 1", "version: 1eaked-version"), 0o600,
                                     f"{self.path}:22: version must be 1 | 2c | 3"),
                                    (FIRST + bomb, 0o600,
                                     f"{self.path}:{FIRST.count(chr(10)) + 2}: a YAML alias (*NAME)"),
                                    (FIRST, 0o644, f"the fleet file {self.path}: its group or others have access"),
                                    ("", 0o600, f"{self.path}: the fleet file is empty (no credentials, no printers)"),
                                    (CREDENTIALS + "printers:\n", 0o600, no_printer_left)):
                write(self.path, text, mode)
                server.process.send_signal(signal.SIGHUP)
                refusals += 1
                found = server.log_lines("^Reload refused, the fleet stays as it was: ", count=refusals)
                self.assertEqual(len(found), refusals, "\n".join(server.lines))
                self.assertTrue(found[-1].startswith("Reload refused, the fleet stays as it was: " + why), found[-1])
            self.assertEqual([line for line in server.lines if "1eaked" in line], [])
            _, after = server.get("/api/fleet")
            self.assertEqual(sorted(p["address"] for p in after["printers"]),
                             sorted([QT58, QT58_V6, OFFICE, SILENT, OTHER_VENDOR]))
            # The signal thread is free: the next good file is read (an IPv4-mapped
            # form of a printer already there is that printer).
            write(self.path, fleet_text((QT58, "secure"), (QT58_V6, "stale"), (OFFICE, "office"),
                                        (SILENT, "lobby"), ("::ffff:" + OTHER_VENDOR, "lobby")))
            server.process.send_signal(signal.SIGHUP)
            self.assertTrue(server.log_lines(r"^Reloaded the fleet: 0 printers added, 0 removed, 5 in the fleet$"),
                            "\n".join(server.lines))
            # REFUSING, named again, comes back with what it said before it left.
            write(self.path, fleet_text((QT58, "secure"), (QT58_V6, "stale"), (OFFICE, "office"),
                                        (SILENT, "lobby"), (OTHER_VENDOR, "lobby"), (REFUSING, "lobby")))
            server.process.send_signal(signal.SIGHUP)
            self.assertTrue(server.log_lines(r"^Reloaded the fleet: 1 printers added, 0 removed, 6 in the fleet$"))
            _, back = server.get("/api/fleet")
            self.assertIsNotNone(row(back, REFUSING)["lastAnswerSeconds"])
            self.assertNotEqual(row(back, REFUSING)["attention"], "waiting")

            # Secrets nowhere: the pages, the JSON, the metrics, the log.
            shown = [server.metrics()[1]]
            for path in ("/api/fleet", f"/api/printers/{QT58}/status", f"/api/printers/{OFFICE}/status",
                         f"/api/printers/{QT58}/jobs"):
                shown.append(str(server.get(path, token=True)[1]))
            for path in ("/", f"/printer/{QT58}"):
                shown.append(urllib.request.urlopen(server.base + path, timeout=30).read().decode())
        shown.append("\n".join(server.lines))
        for text in shown:
            for secret in SECRETS:
                self.assertNotIn(secret, text)

    def test_a_file_with_a_mistake_or_open_to_others_stops_the_server_with_its_line(self):
        nobody = 65534  # another user than the server's (root in CI)
        cases = (
            (fleet_text((QT58, "secure")), 0o640, None,
             f"the fleet file {self.path}: its group or others have access to it (mode 0640); "
             f"let only its owner read it: chmod 600 {self.path}"),
            ("printers:\n  - range: 192.0.2.0/24\n", 0o644, None,  # no secret, but it says where they go
             f"the fleet file {self.path}: its group or others have access to it (mode 0644)"),
            (fleet_text((QT58, "secure")), 0o600, nobody, f"the fleet file {self.path}: owned by "),
            (fleet_text((QT58, "sekure")), 0o600, None,
             f"{self.path}:26: no credential set has that name (sets: lobby, office, secure, stale)"),
            ("printers:\n  - address: 192.0.2.1\n  - range: 192.0.2.1/24\n", 0o600, None,
             f'{self.path}:3: bad range "192.0.2.1/24"'),
            ("", 0o600, None, f"{self.path}: the fleet file is empty (no credentials, no printers)"),
            (CREDENTIALS + "printers: []\n", 0o600, None,
             f"the fleet is empty: --fleet {self.path} names no printer, and discovery is off"),
        )
        for text, mode, owner, message in cases:
            write(self.path, text, mode)
            if owner is not None:
                os.chown(self.path, owner, -1)
            done = subprocess.run([tolv_server.TOLV, "serve", "--no-discovery", "--fleet", self.path,
                                   "--listen", f"127.0.0.1:{free_port()}"], capture_output=True, text=True, timeout=30)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn(message, done.stdout + done.stderr)
            for secret in SECRETS:
                self.assertNotIn(secret, done.stdout + done.stderr)
            os.remove(self.path)

    def test_secret_files_that_others_may_read_or_change_stop_the_server(self):
        path = os.path.join(self.folder, "secret")
        for option, mode, owner, why in (("--cancel-secret", 0o644, None, "its group or others have access to it "
                                          "(mode 0644); let only its owner read it: chmod 600"),
                                         ("--probe-token-file", 0o640, None, "its group or others have access"),
                                         ("--probe-token-file", 0o600, 65534, "owned by "),
                                         ("--cancel-secret", 0o600, 65534, "owned by ")):
            with self.subTest(option=option, mode=oct(mode), owner=owner):
                write(path, "correct horse battery staple\n", mode)
                if owner is not None:
                    os.chown(path, owner, -1)
                done = subprocess.run([tolv_server.TOLV, "serve", "--no-discovery", option, path,
                                       "--listen", f"127.0.0.1:{free_port()}"], capture_output=True, text=True,
                                      timeout=30)
                self.assertEqual(done.returncode, 1)
                self.assertIn(f"{option}: {path}: {why}", done.stderr)
                self.assertNotIn("horse", done.stdout + done.stderr)
                os.remove(path)


if __name__ == "__main__":
    tolv_server.TOLV = sys.argv.pop(1)
    tolv_server.run_tests()
