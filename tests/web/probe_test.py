#!/usr/bin/python3
"""GET /probe of tolv serve: one printer read now, in the Prometheus text
format, as Prometheus' multi-target exporters answer. Who may probe what:
the fleet's own printers, or any address with the bearer token; a probe a
server refuses sends nothing (a UDP socket of this test's own on port 161
of 127.0.0.88 listens, so the test runs as root, as CI does). And a real
Prometheus (Debian's) that splits the simulated printers over two servers
by hashmod, and one that sends the token.

    tests/web/probe_test.py TOLV
"""
import os
import re
import subprocess
import sys
import threading
import time
import unittest

import tolv_server
from prometheus_test import Prometheus
from tolv_server import QT58, Serving, TemporaryFiles, Trap, raw_response, samples

SILENT = "127.0.0.99"
BUSY = "127.0.0.9"  # qt58-busy: 2,000 jobs
OUTSIDE = "127.0.0.88"  # no printer: this test's own socket
TOKEN = "probe-token-of-the-tests-0123456789"
PRINTERS_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "printers.sh")
TIMESTAMPS = ("tolv_probe_duration_seconds", "tolv_printer_poll_duration_seconds",
              "tolv_printer_last_answer_timestamp_seconds", "tolv_printer_boot_timestamp_seconds")


def of_printer(found, address):
    return {key: value for key, value in found.items() if ("printer", address) in key[1]}


def probe(server, query, headers=None):
    """(status, headers, body text) of GET /probe?QUERY."""
    status, answer, body = raw_response(server.base, "/probe?" + query, headers=headers)
    return status, answer, body.decode()


def bearer(token):
    return {"Authorization": f"Bearer {token}"}


class WithToken(TemporaryFiles):
    def setUp(self):
        super().setUp()
        self.token_file = self.file("token", TOKEN + "\n")


class ProbeAnswers(WithToken, unittest.TestCase):
    """What a probe answers, and who may ask for it."""

    def test_a_probe_answers_as_the_metrics_do_for_a_printer_of_the_fleet(self):
        with Serving("--no-discovery", QT58, SILENT, "--interval", "600", "-t", "2", "-r", "1") as server:
            server.wait_for_first_poll()
            status, headers, body = probe(server, f"target={QT58}")
            self.assertEqual(status, 200, body)
            self.assertEqual(headers["Content-Type"], "text/plain; version=0.0.4; charset=utf-8")
            probed = samples(body)
            self.assertEqual(probed[("tolv_probe_success", frozenset())], 1)
            self.assertGreater(probed[("tolv_probe_duration_seconds", frozenset())], 0)
            # The same series, named and labelled alike, with the same values
            # (but for the times of the two readings).
            polled = of_printer(samples(server.metrics()[1]), QT58)
            self.assertEqual(set(of_printer(probed, QT58)), set(polled))
            self.assertGreater(len(polled), 50)
            for key, value in polled.items():
                if key[0] not in TIMESTAMPS:
                    self.assertEqual(probed[key], value, key)

            # A printer that does not answer: a failed probe, and no levels.
            status, _, body = probe(server, f"target={SILENT}")
            self.assertEqual(status, 200, body)
            silent = samples(body)
            self.assertEqual(sorted(name for name, _ in silent),
                             ["tolv_printer_poll_duration_seconds", "tolv_printer_up", "tolv_probe_duration_seconds",
                              "tolv_probe_success"])
            self.assertEqual(silent[("tolv_probe_success", frozenset())], 0)
            self.assertEqual(silent[("tolv_printer_up", frozenset({("printer", SILENT)}))], 0)

    def test_the_fleet_may_be_probed_and_other_addresses_with_the_token_only(self):
        trap = Trap(OUTSIDE)
        try:
            with Serving("--no-discovery", QT58, "--interval", "600", "--probe-token-file", self.token_file) as server:
                cases = [
                    (f"target={OUTSIDE}", None, 403,
                     f"target {OUTSIDE} is not a printer of this server's fleet, and the request carries no bearer "
                     "token"),
                    (f"target={OUTSIDE}", {"Authorization": f"Basic {TOKEN}"}, 403,
                     "and the request carries no bearer token"),  # another scheme: no token, not a wrong one
                    (f"target={OUTSIDE}", bearer("a guess"), 403, "the bearer token is wrong"),
                    ("", None, 400, "a probe names its printer: /probe?target=ADDRESS"),
                    ("target=2130706434", bearer(TOKEN), 400, "target: bad address"),
                    (f"target={OUTSIDE}:161", bearer(TOKEN), 400, "target: bad address"),
                    ("target=255.255.255.255", bearer(TOKEN), 400, "is not the address of one printer"),
                    ("target=224.0.0.1", bearer(TOKEN), 400, "is not the address of one printer"),
                    ("target=0.0.0.0", bearer(TOKEN), 400, "is not the address of one printer"),
                    ("target=ff02::1", bearer(TOKEN), 400, "is not the address of one printer"),
                    ("target=::ffff:224.0.0.1", bearer(TOKEN), 400, "is not the address of one printer"),
                    (f"target={QT58}&auth=nosuch", None, 400, 'auth: the fleet has no credential set named "nosuch"'),
                ]
                for query, headers, status, reason in cases:
                    with self.subTest(query=query, headers=headers):
                        got, _, body = probe(server, query, headers)
                        self.assertEqual(got, status, body)
                        self.assertIn(reason, body)
                        self.assertEqual(len(body.strip().splitlines()), 1, body)
                # The server's own checks come first.
                status, _, body = probe(server, f"target={QT58}", {"Host": "printers.evil.example"})
                self.assertEqual(status, 403, body)
                self.assertIn("is not a name of this server", body)
                # Refused, the server sent nothing.
                self.assertEqual(trap.heard(1.0), 0)
                self.assertTrue(server.log_lines(
                    rf"^refused 127\.0\.0\.1: GET /probe\?target={re.escape(OUTSIDE)}: 403 target {OUTSIDE} is not "))
                # With the token, after the wrong one's wait, any address is read.
                time.sleep(1.1)
                status, _, body = probe(server, f"target={OUTSIDE}", bearer(TOKEN))
                self.assertEqual(status, 200, body)
                self.assertEqual(samples(body)[("tolv_probe_success", frozenset())], 0)
                self.assertGreater(trap.heard(), 0)
                self.assertEqual([line for line in server.lines if TOKEN in line], [])
        finally:
            trap.close()

    def test_the_fleet_file_opens_its_ranges_and_names_the_credentials(self):
        fleet = self.file("fleet.yml", "credentials:\n"
                                       "  lobby:\n    version: 1\n    community: public\n    default: true\n"
                                       "  wrong:\n    version: 1\n    community: not-the-community\n"
                                       "printers:\n  - range: 127.0.0.0/29\n    credentials: lobby\n")
        os.chmod(fleet, 0o600)
        inkjet = "127.0.0.10"  # outside the range
        with Serving("--no-discovery", "--fleet", fleet, "--interval", "600", "--probe-token-file", self.token_file,
                     "-t", "2", "-r", "0") as server:
            cases = [  # query, with the token, status, the printer answered
                (f"target={QT58}", False, 200, 1),
                (f"target={QT58}&auth=lobby", False, 200, 1),
                (f"target={QT58}&auth=wrong", False, 403, None),  # another set than its range's: the token's
                (f"target={QT58}&auth=wrong", True, 200, 0),  # asked with the wrong community
                (f"target={QT58}&auth=nosuch", False, 400, None),
                (f"target={inkjet}", False, 403, None),
                (f"target={inkjet}", True, 200, 1),
                (f"target={inkjet}&auth=wrong", True, 200, 0),
            ]
            for query, with_token, status, answered in cases:
                with self.subTest(query=query, with_token=with_token):
                    got, _, body = probe(server, query, bearer(TOKEN) if with_token else None)
                    self.assertEqual(got, status, body)
                    if answered is not None:
                        self.assertEqual(samples(body)[("tolv_probe_success", frozenset())], answered)
            self.assertEqual([line for line in server.lines if "not-the-community" in line], [])

    def test_wrong_tokens_are_slowed_and_logged_without_the_token(self):
        with Serving("--no-discovery", "--interval", "600", "--probe-token-file", self.token_file, "-t", "2", "-r",
                     "1") as server:
            query = f"target={QT58}"  # beyond the fleet: the token is asked for

            def answer(token):
                status, headers, body = probe(server, query, bearer(token))
                return status, headers.get("Retry-After")

            # A wrong token within the wait of the last is answered 429; the
            # right one is taken at once, and clears the count.
            self.assertEqual(answer("guess-1"), (403, "1"))
            self.assertEqual(answer("guess-2"), (429, "2"))
            status, _, body = probe(server, query, bearer(TOKEN))
            self.assertEqual(status, 200, body)
            self.assertEqual(samples(body)[("tolv_probe_success", frozenset())], 1)
            self.assertEqual(answer("guess-3"), (403, "1"))
            lines = server.log_lines(r"^refused 127\.0\.0\.1: GET /probe", count=3)
            self.assertEqual([re.sub(r": (\d+) .*", r": \1", line) for line in lines],
                             [f"refused 127.0.0.1: GET /probe?target={QT58}: {status}" for status in (403, 429, 403)])
            self.assertEqual([line for line in server.lines if "guess-" in line or TOKEN in line], [])

    def test_a_wrong_token_slows_no_bystander(self):
        """Prometheus at a shared address (127.0.0.1 under the unit, a NAT) keeps scraping while another
        client there sends wrong tokens: a header where none is asked for is not a try, another scheme
        than Bearer is no token, and a wrong token at one route slows no other."""
        with Serving("--no-discovery", QT58, "--interval", "600", "--probe-token-file", self.token_file, "-t", "1",
                     "-r", "0") as server:
            page = {"X-Tolv-Token": server.token}
            for _ in range(3):  # a guesser beyond the fleet
                self.assertIn(probe(server, f"target={OUTSIDE}", bearer("guess"))[0], (403, 429))
            cases = [  # what a bystander at the same address asks, and the answer
                (f"/probe?target={QT58}", None, 200),  # the fleet's own: no token asked for
                (f"/probe?target={QT58}", bearer("stale-token-of-another-job"), 200),
                (f"/probe?target={QT58}", {"Authorization": "Basic dXNlcjpwYXNz"}, 200),
                (f"/probe?target={OUTSIDE}", bearer(TOKEN), 200),  # the right token, at once
                (f"/api/printers/{OUTSIDE}/status", {**page, **bearer("wrong")}, 403),  # another route: not 429
                (f"/api/printers/{OUTSIDE}/status", {**page, **bearer(TOKEN)}, (502, 504)),  # read: no printer there
                (f"/api/printers/{OUTSIDE}/status", {**page, "Authorization": f"Basic {TOKEN}"}, 403),
            ]
            for path, headers, status in cases:
                with self.subTest(path=path, headers=headers):
                    got, answer, body = raw_response(server.base, path, headers=headers)
                    self.assertIn(got, status if isinstance(status, tuple) else (status,), body)
            # Another scheme than Bearer was no wrong try: the right token goes on.
            status, answer, body = raw_response(server.base, f"/api/printers/{OUTSIDE}/status",
                                                headers={"Authorization": f"Basic {TOKEN}"})
            self.assertEqual((status, answer.get("Retry-After")), (403, None), body)

    def test_a_server_without_a_token_probes_its_fleet_only(self):
        with Serving("--no-discovery", QT58, "--interval", "600") as server:
            status, _, body = probe(server, f"target={OUTSIDE}", bearer(TOKEN))
            self.assertEqual((status, body), (403, f"target {OUTSIDE} is not a printer of this server's fleet\n"))
            self.assertEqual(probe(server, f"target={QT58}")[0], 200)

    def test_a_token_shorter_than_16_characters_stops_the_server(self):
        short = self.file("short", "hunter2-hunter2\n")  # 15 characters
        run = subprocess.run([tolv_server.TOLV, "serve", "--no-discovery", "--probe-token-file", short],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"--probe-token-file: the secret in {short} has 15 characters; it needs at least 16",
                      run.stderr)

    def test_a_flood_of_probes_leaves_the_metrics_answering(self):
        with Serving("--no-discovery", SILENT, "--interval", "600", "-t", "3", "-r", "0") as server:
            server.wait_for_first_poll()
            statuses = []
            flood = [threading.Thread(target=lambda: statuses.append(probe(server, f"target={SILENT}")[0]))
                     for _ in range(60)]  # within the 64 connections a client address may hold
            for thread in flood:
                thread.start()
            try:
                time.sleep(0.5)
                started = time.monotonic()
                status, _, _ = raw_response(server.base, "/metrics", timeout=2)
                self.assertEqual(status, 200)
                self.assertLess(time.monotonic() - started, 2)
            finally:
                for thread in flood:
                    thread.join()
            # A few probes went to the printer; the others were turned away at once.
            self.assertEqual(set(statuses), {200, 503})
            self.assertTrue(server.log_lines(rf"^refused 127\.0\.0\.1: GET /probe\?target={SILENT}: 503 "))


STRANGER = "127.0.0.92"  # no printer, outside the fleet file's range: this test's own socket


class CredentialsOnlyWhereTheFleetSendsThem(WithToken, unittest.TestCase):
    """The page's token (GET / hands it to anyone) never widens what SNMP the
    server sends where: an address beyond the fleet and its ranges, or
    another credential set than the fleet file gives an address, takes the
    bearer token. Sockets of this test's own listen at a stranger inside the
    range (OUTSIDE) and one beyond it (STRANGER), and keep what they hear."""

    FLEET = ("credentials:\n"
             "  lobby: {version: 1, community: public, default: true}\n"
             "  vault: {version: 2c, community: vault-community-0123}\n"
             "  vault3: {version: 3, user: vault-user, level: authNoPriv, auth_protocol: SHA,"
             " auth_passphrase: vault-passphrase}\n"
             f"printers:\n  - range: {OUTSIDE}/30\n    credentials: lobby\n")
    SECRETS = (b"vault-community-0123", b"vault-user")

    def setUp(self):
        super().setUp()
        self.traps = {OUTSIDE: Trap(OUTSIDE), STRANGER: Trap(STRANGER)}
        fleet = self.file("fleet.yml", self.FLEET)
        os.chmod(fleet, 0o600)
        self.server = Serving("--no-discovery", "--fleet", fleet, "--interval", "600", "--probe-token-file",
                              self.token_file, "-t", "0.3", "-r", "0").__enter__()

    def tearDown(self):
        self.server.__exit__()
        for trap in self.traps.values():
            trap.close()
        super().tearDown()

    def heard(self, address):
        return b"".join(self.traps[address].datagrams(1.0))

    def test_without_the_bearer_token_nothing_goes_beyond_the_fleet(self):
        server, page = self.server, {"X-Tolv-Token": self.server.token}
        cases = [  # path, headers, status
            (f"/api/printers/{STRANGER}/status", page, 403),
            (f"/api/printers/{STRANGER}/jobs", page, 403),
            (f"/api/printers/{STRANGER}/options", page, 403),
            (f"/api/printers/{STRANGER}/charset", {**page, "Authorization": f"Basic {TOKEN}"}, 403),
            (f"/api/printers/{STRANGER}/jobs/J1/cancel", page, 403),
            (f"/probe?target={STRANGER}", page, 403),
            (f"/probe?target={OUTSIDE}&auth=vault", page, 403),
            (f"/probe?target={OUTSIDE}&auth=vault3", page, 403),
        ]
        for path, headers, status in cases:
            with self.subTest(path=path):
                method = "POST" if path.endswith("/cancel") else "GET"
                got, _, body = raw_response(server.base, path, method, headers)
                self.assertEqual(got, status, body)
        self.assertEqual((self.heard(STRANGER), self.heard(OUTSIDE)), (b"", b""))
        # A foreign page's no-cors fetch of a probe sends no header at all: refused alike.
        self.assertEqual(probe(server, f"target={OUTSIDE}&auth=vault")[0], 403)
        self.assertEqual(self.heard(OUTSIDE), b"")

        # Within the range, the range's own set: the page's token reads it, a
        # probe needs none, and only the range's community leaves.
        self.assertEqual(raw_response(server.base, f"/api/printers/{OUTSIDE}/status", headers=page)[0], 504)
        self.assertEqual(probe(server, f"target={OUTSIDE}&auth=lobby")[0], 200)
        sent = self.heard(OUTSIDE)
        self.assertIn(b"public", sent)
        for secret in self.SECRETS:
            self.assertNotIn(secret, sent)

    def test_an_ipv4_mapped_address_is_the_ipv4_printer(self):
        # In the range, with the range's set: no token needed, the range's community sent.
        mapped = "::ffff:" + OUTSIDE
        status, _, body = probe(self.server, f"target={mapped}")
        self.assertEqual(status, 200, body)
        self.assertIn(f'printer="{OUTSIDE}"', body)
        self.assertIn(b"public", self.heard(OUTSIDE))
        status, _, body = raw_response(self.server.base, f"/api/printers/{mapped}/status",
                                       headers={"X-Tolv-Token": self.server.token})
        self.assertEqual(status, 504, body)
        self.assertIn(OUTSIDE.encode(), body)
        self.assertNotEqual(self.heard(OUTSIDE), b"")
        # Beyond the range, mapped or not, no token: nothing sent.
        self.assertEqual(probe(self.server, f"target=::ffff:{STRANGER}")[0], 403)
        self.assertEqual(self.heard(STRANGER), b"")

    def test_the_bearer_token_opens_any_address_and_set(self):
        server = self.server
        self.assertEqual(raw_response(server.base, f"/api/printers/{STRANGER}/status", headers=bearer(TOKEN))[0], 504)
        self.assertIn(b"public", self.heard(STRANGER))  # the default set
        self.assertEqual(probe(server, f"target={OUTSIDE}&auth=vault", bearer(TOKEN))[0], 200)
        self.assertIn(b"vault-community-0123", self.heard(OUTSIDE))
        status, _, body = raw_response(server.base, f"/api/printers/{STRANGER}/jobs/J1/cancel", "POST",
                                       {"X-Tolv-Token": server.token, **bearer(TOKEN)})
        self.assertEqual(status, 504, body)
        self.assertNotEqual(self.heard(STRANGER), b"")


def simulated_printers():
    listed = subprocess.run([PRINTERS_SH, "list"], capture_output=True, text=True, check=True).stdout
    return [line.split()[1] for line in listed.splitlines()]


def probe_job(name, server, targets, extra=""):
    """A scrape job of Prometheus that probes `targets` through `server`, as for any multi-target exporter.
    Counting the 2,000 jobs of qt58-busy takes seconds."""
    return (f"  - job_name: {name}\n"
            f"    scrape_interval: 15s\n    scrape_timeout: 15s\n    metrics_path: /probe\n"
            f"    static_configs:\n      - targets: {targets!r}\n"
            f"    relabel_configs:\n{extra}"
            f"      - source_labels: [__address__]\n        target_label: __param_target\n"
            f"      - source_labels: [__param_target]\n        target_label: instance\n"
            f"      - target_label: __address__\n        replacement: {server.base.split('//')[1]}\n")


class ProbedByPrometheus(WithToken, unittest.TestCase):
    def results(self, prometheus, query, count):
        """{(label values of a result): value} of a query, once it has `count` results."""
        def ready():
            result = prometheus.api("query", query=query)["result"]
            return result if len(result) >= count else None
        return {tuple(r["metric"].values()): float(r["value"][1]) for r in prometheus.wait_until(ready, 90)}

    def test_a_hashmod_split_probes_every_printer_through_one_server(self):
        # Not qt58-busy: counting its 2,000 jobs may outlast a scrape's
        # time-out on a busy machine, and the split is what this tests.
        printers = [printer for printer in simulated_printers() if printer != BUSY]
        # A range: the servers poll none of them themselves.
        fleet = self.file("fleet.yml", "printers:\n  - range: 127.0.0.0/26\n")
        timing = ("--interval", "600", "-t", "2", "-r", "1")
        with Serving("--no-discovery", "--fleet", fleet, *timing) as first, \
                Serving("--no-discovery", "--fleet", fleet, *timing) as second:
            def split(part):
                return (f"      - source_labels: [__address__]\n        modulus: 2\n        target_label: __tmp_hash\n"
                        f"        action: hashmod\n"
                        f"      - source_labels: [__tmp_hash]\n        regex: '{part}'\n        action: keep\n")
            jobs = probe_job("printers-0", first, printers, split(0)) + probe_job("printers-1", second, printers,
                                                                                split(1))
            with Prometheus(scrape_configs=lambda folder: jobs) as prometheus:
                scraped = self.results(prometheus, "count by (instance) (tolv_probe_success)", len(printers))
                self.assertEqual(scraped, {(printer,): 1 for printer in printers})
                # Each printer's own series name it as the target.
                self.assertEqual(self.results(prometheus, "count by (printer) (tolv_printer_up)", len(printers)),
                                 {(printer,): 1 for printer in printers})
                by_job = self.results(prometheus, "count by (job) (tolv_probe_success)", 2)
                self.assertEqual(sum(by_job.values()), len(printers))
                self.assertEqual(set(by_job), {("printers-0",), ("printers-1",)})
                up = self.results(prometheus, 'up{job=~"printers-.*"}', len(printers))
                self.assertEqual(set(up.values()), {1})
                self.assertEqual(prometheus.value(f'tolv_probe_success{{instance="{QT58}"}}'), 1)

    def test_prometheus_sends_the_bearer_token(self):
        with Serving("--no-discovery", "--interval", "600", "--probe-token-file", self.token_file) as server:
            def jobs(folder):
                credentials = os.path.join(folder, "tolv-token")
                with open(credentials, "w") as out:
                    out.write(TOKEN)
                authorization = f"    authorization:\n      type: Bearer\n      credentials_file: {credentials}\n"
                return (probe_job("with-token", server, [QT58]) + authorization +
                        probe_job("without-token", server, [QT58]))
            with Prometheus(scrape_configs=jobs) as prometheus:
                up = self.results(prometheus, f'sum by (job) (up{{instance="{QT58}"}})', 2)
                self.assertEqual(up, {("with-token",): 1, ("without-token",): 0})
                self.assertEqual(prometheus.value(f'tolv_probe_success{{job="with-token",instance="{QT58}"}}'), 1)
                self.assertEqual(
                    prometheus.value(f'tolv_printer_supply_level_ratio{{printer="{QT58}",supply="Black Toner (K)"}}'),
                    0.62)


if __name__ == "__main__":
    tolv_server.TOLV = sys.argv[1]
    del sys.argv[1:2]
    tolv_server.run_tests()
