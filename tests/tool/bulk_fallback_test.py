#!/usr/bin/env python3
"""tolv over SNMPv2c against the simulated printers of sim/printers.sh: a
command with -v 2c reports what -v 1 reports, and tolv serve remembers a
printer that refuses GetBulk (a relay in front of a simulated printer that
drops GetBulk or answers it with genErr) and reads it with GetNext in the
polls after, while the printers that take GetBulk keep it.

    tests/tool/bulk_fallback_test.py TOLV
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

TOLV = None
QT58, OTHER_VENDOR, INKJET = "127.0.0.2", "127.0.0.3", "127.0.0.10"
RELAY = "127.0.0.60"  # this test's relay in front of OTHER_VENDOR
PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "snmp_proxy.py")


def tolv_json(*args):
    done = subprocess.run([TOLV, *args, "--json"], capture_output=True, timeout=60, check=True)
    return json.loads(done.stdout)


class Version2c(unittest.TestCase):
    def test_commands_report_what_snmpv1_reports(self):
        for args in (["status", QT58], ["status", "--any-model", OTHER_VENDOR], ["status", "--any-model", INKJET],
                     ["jobs", QT58], ["charset", QT58]):
            with self.subTest(args=args):
                self.assertEqual(tolv_json(*args, "-v", "2c"), tolv_json(*args, "-v", "1"))


class ServeRemembersARefusal(unittest.TestCase):
    def poll_through_relay(self, refusal, options=()):
        folder = tempfile.mkdtemp(prefix="tolv-bulk-")
        relay_log = os.path.join(folder, "relay.log")
        relay = subprocess.Popen([sys.executable, PROXY, RELAY, "161", OTHER_VENDOR, "161", relay_log,
                                  "--refuse-bulk", refusal])
        for _ in range(100):  # until the relay passes requests on
            if subprocess.run(["snmpget", "-v1", "-c", "public", "-t", "0.2", "-r", "0", RELAY, "1.3.6.1.2.1.1.2.0"],
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        listing = os.path.join(folder, "printers.txt")
        with open(listing, "w") as out:
            out.write(f"{RELAY}\n{INKJET}\n")
        serve_log = open(os.path.join(folder, "serve.log"), "w+")
        serve = subprocess.Popen([TOLV, "serve", "--no-discovery", "--printers", listing, "--interval", "1",
                                  "--listen", "127.0.0.1:18641", "-v", "2c", "-t", "0.5", "-r", "0", *options],
                                 stdout=serve_log, stderr=subprocess.STDOUT)
        bulk_by_poll = []  # GetBulk requests the relay saw during each poll
        try:
            deadline = time.monotonic() + 60
            seen = 0
            for poll in (1, 2, 3):
                while not re.search(rf"^Poll {poll}: 2 of 2 printers answered", self.read(serve_log), re.M):
                    self.assertIsNone(serve.poll(), self.read(serve_log))
                    self.assertLess(time.monotonic(), deadline, self.read(serve_log))
                    time.sleep(0.05)
                with open(relay_log) as relayed:
                    lines = relayed.read().splitlines()
                bulk_by_poll.append(sum(line.startswith("getbulk") for line in lines[seen:]))
                seen = len(lines)
            return self.read(serve_log), bulk_by_poll
        finally:
            serve.terminate()
            serve.wait()
            relay.terminate()
            relay.wait()
            serve_log.close()
            subprocess.run(["rm", "-rf", folder], check=True)

    @staticmethod
    def read(log):
        log.seek(0)
        return log.read()

    def test_a_printer_that_refuses_getbulk_is_read_with_getnext_from_then_on(self):
        # A printer that goes silent for a while after a GetBulk it would
        # have to cut (asked with a budget above its 64 bindings) is one too.
        for refusal, options, said in (("drop", (), "no answer to GetBulk"), ("genErr", (), "refused GetBulk"),
                                       ("silent", ("--max-bindings", "256"), "no answer to GetBulk")):
            with self.subTest(refusal=refusal):
                log, bulk_by_poll = self.poll_through_relay(refusal, options)
                # Said once, for the refusing printer only; it answered every poll.
                self.assertEqual(re.findall(rf"^Printer (\S+): {said}", log, re.M), [RELAY])
                # Its first table asked with GetBulk once (the relay refused
                # it), GetNext from then on: none in the later polls.
                self.assertGreaterEqual(bulk_by_poll[0], 1)
                self.assertEqual(bulk_by_poll[1:], [0, 0])


class FragileAgentKeepsAnswering(unittest.TestCase):
    """snmpsimd in its SNMPv1/v2c mode with its default limit (64 bindings an
    answer) stops answering anyone once it must cut a GetBulk answer: the
    simulated printer that goes silent after a GetBulk it would have to cut.
    tolv's default budget never asks it to."""
    ADDRESS = "127.0.0.62"
    AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "agent.sh")
    PRINTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "printers", "qt58")

    def answers(self):
        return subprocess.run(["snmpget", "-v2c", "-c", "public", "-t", "1", "-r", "1", self.ADDRESS,
                               "1.3.6.1.2.1.1.5.0"], capture_output=True).returncode == 0

    def test_polls_over_snmpv2c_leave_it_answering(self):
        folder = tempfile.mkdtemp(prefix="tolv-fragile-")
        os.chmod(folder, 0o755)  # the agent runs as nobody
        state = os.path.join(folder, "agent")
        subprocess.run([self.AGENT, "start", state, self.ADDRESS, "161", self.PRINTER, "--v2c-arch"], check=True,
                       capture_output=True)
        try:
            status = tolv_json("status", self.ADDRESS, "-v", "2c", "-t", "2", "-r", "0")
            self.assertTrue(status["inputTrays"])
            self.assertTrue(self.answers())
            listing = os.path.join(folder, "printers.txt")
            with open(listing, "w") as out:
                out.write(f"{self.ADDRESS}\n")
            serve_log = open(os.path.join(folder, "serve.log"), "w+")
            serve = subprocess.Popen([TOLV, "serve", "--no-discovery", "--printers", listing, "--interval", "1",
                                      "--listen", "127.0.0.1:18642", "-v", "2c", "-t", "2", "-r", "0"],
                                     stdout=serve_log, stderr=subprocess.STDOUT)
            try:
                deadline = time.monotonic() + 60
                while not re.search(r"^Poll 2: 1 of 1 printers answered", ServeRemembersARefusal.read(serve_log),
                                    re.M):
                    self.assertIsNone(serve.poll())
                    self.assertLess(time.monotonic(), deadline, ServeRemembersARefusal.read(serve_log))
                    time.sleep(0.05)
            finally:
                serve.terminate()
                serve.wait()
                serve_log.close()
            self.assertTrue(self.answers())
            # The agent is the fragile kind: a budget above its limit
            # silences it for good.
            subprocess.run([TOLV, "status", self.ADDRESS, "-v", "2c", "-t", "1", "-r", "0", "--max-bindings", "256"],
                           capture_output=True, timeout=120)
            self.assertFalse(self.answers())
        finally:
            subprocess.run([self.AGENT, "stop", state], check=True)
            subprocess.run(["rm", "-rf", folder], check=True)


if __name__ == "__main__":
    TOLV = sys.argv.pop(1)
    unittest.main()
