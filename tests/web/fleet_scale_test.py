#!/usr/bin/python3
"""The fleet page at a thousand printers, in headless Chromium.

The printers are real SNMP agents, as cheap as they come: 1,000 loopback
addresses (127.0.30.1 onwards) answered by four snmpsimd processes, one
per kind of printer, each listening on many addresses; the last 20
addresses have no agent. tolv serve polls them all, as it would a fleet.
The page must show the counts of each state, filter by them, search, and
keep a printer to one line. How long the page takes to draw is printed
(a figure to read, not a limit).

    tests/web/fleet_scale_test.py TOLV SCREENSHOT_FOLDER
"""
import collections
import os
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import tolv_server
from tolv_server import Serving, headless_chromium, raw_response

SHOTS = None
PRINTERS, SILENT = 1000, 20
SIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim")
# Printer i < 980 is of kind i % 4; what its page says, and the data that says it.
KINDS = [("critical", "qt58"), ("warning", "other-vendor"), ("ok", "qt58-short"), ("ok", "qt58-short")]
ORDER = ["unreachable", "critical", "warning", "waiting", "ok"]


def address(i):
    return f"127.0.{30 + i // 250}.{1 + i % 250}"


def expected_attention(i):
    return "unreachable" if i >= PRINTERS - SILENT else KINDS[i % 4][0]


class ThousandPrinters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.state = tempfile.mkdtemp(prefix="tolv-thousand-")
        os.chmod(cls.state, 0o755)  # the agents run as nobody
        cls.agents = []
        answering = range(PRINTERS - SILENT)
        # qt58-short answers half of the fleet: two processes share it.
        groups = [[i for i in answering if i % 4 == 0], [i for i in answering if i % 4 == 1],
                  [i for i in answering if i % 4 == 2], [i for i in answering if i % 4 == 3]]
        starting = []
        for n, group in enumerate(groups):
            folder = os.path.join(cls.state, f"agent-{n}")
            data = os.path.join(SIM, "printers", KINDS[n][1])
            extra = [f"--agent-udpv4-endpoint={address(i)}:161" for i in group[1:]]
            starting.append(subprocess.Popen([os.path.join(SIM, "agent.sh"), "start", folder, address(group[0]), "161",
                                              data, *extra], stdout=subprocess.DEVNULL))
            cls.agents.append(folder)
        cls.listing = os.path.join(cls.state, "printers.txt")
        cls.server = None
        try:
            if any(p.wait() != 0 for p in starting):
                raise RuntimeError("the agents did not start")
            with open(cls.listing, "w") as listing:
                listing.write("".join(address(i) + "\n" for i in range(PRINTERS)))
            started = time.monotonic()
            # Four snmpsimd processes answer 980 printers: on a busy machine an
            # answer may take seconds, which must not read as a silent printer.
            cls.server = Serving("--no-discovery", "--printers", cls.listing, "--workers", "16", "--interval", "3600",
                                 "-t", "5", "-r", "2")
            cls.server.__enter__()
            cls.fleet = cls.server.wait_for(lambda f: f["cycle"]["number"] >= 1 and not f["cycle"]["running"], 600)
            print(f"the first poll of {PRINTERS} printers took {time.monotonic() - started:.1f} s", file=sys.stderr)
            cls.browser = headless_chromium(1600, 1000)
        except BaseException:
            cls.stop()
            raise

    @classmethod
    def stop(cls):
        """Stops what setUpClass started (the server and agents by their PIDs)."""
        if cls.server:
            cls.server.__exit__()
        for folder in cls.agents:
            subprocess.run([os.path.join(SIM, "agent.sh"), "stop", folder], check=False)
        if os.path.exists(cls.listing):
            os.unlink(cls.listing)
        os.rmdir(cls.state)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.stop()

    def visible_addresses(self):
        return self.browser.execute_script(
            "return [...document.querySelectorAll('#fleet tbody tr')].filter(r => !r.hidden).map(r => r.dataset.address);")

    def test_the_fleet_comes_attention_first_then_by_name(self):
        rows = self.fleet["printers"]
        self.assertEqual({p["address"]: p["attention"] for p in rows},
                         {address(i): expected_attention(i) for i in range(PRINTERS)})
        keys = [(ORDER.index(p["attention"]), (p["name"] or "").lower(), p["address"]) for p in rows]
        self.assertEqual(keys, sorted(keys))

    def test_a_person_sees_the_counts_filters_and_searches(self):
        self.browser.get(self.server.base + "/")
        wait = WebDriverWait(self.browser, 60)
        wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#fleet tbody tr")) == PRINTERS)
        # How long it took, in the browser's own clock (ms from the page's request).
        drawing, drawn, fetch = self.browser.execute_script(
            "const m = performance.getEntriesByName('fleet drawn')[0];"
            "const f = performance.getEntriesByType('resource').find(e => e.name.endsWith('/api/fleet'));"
            "return [m.duration, m.startTime + m.duration, [f.requestStart, f.responseStart, f.responseEnd, f.encodedBodySize]];")
        print(f"the fleet page drew {PRINTERS} printers in {drawing:.0f} ms, {drawn:.0f} ms after the page was asked "
              f"for; /api/fleet was asked at {fetch[0]:.0f} ms, answered from {fetch[1]:.0f} to {fetch[2]:.0f} ms "
              f"({fetch[3] / 1000:.0f} KB)", file=sys.stderr)
        tag = raw_response(self.server.base, "/api/fleet")[1]["ETag"]
        for asked in ({}, {"If-None-Match": tag}):
            started = time.monotonic()
            status, _, _ = raw_response(self.server.base, "/api/fleet", headers=asked)
            print(f"/api/fleet answered {status} in {(time.monotonic() - started) * 1000:.0f} ms", file=sys.stderr)
        counts = collections.Counter(expected_attention(i) for i in range(PRINTERS))
        for attention in ("unreachable", "critical", "warning", "ok"):
            self.assertEqual(self.browser.find_element(By.ID, "count-" + attention).text,
                             f"{counts[attention]} {attention}")
        # One line a printer: every row as tall as the shortest.
        heights = self.browser.execute_script(
            "return [...document.querySelectorAll('#fleet tbody tr')].map(r => r.getBoundingClientRect().height);")
        self.assertEqual(max(heights), min(heights))
        self.browser.save_screenshot(os.path.join(SHOTS, "fleet-thousand.png"))

        by_attention = collections.defaultdict(set)
        for i in range(PRINTERS):
            by_attention[expected_attention(i)].add(address(i))
        self.browser.find_element(By.ID, "count-critical").click()
        self.assertEqual(set(self.visible_addresses()), by_attention["critical"])
        self.browser.find_element(By.ID, "count-unreachable").click()  # another count: that one instead
        self.assertEqual(set(self.visible_addresses()), by_attention["unreachable"])
        self.browser.find_element(By.ID, "count-unreachable").click()  # the same again: every printer
        self.assertEqual(len(self.visible_addresses()), PRINTERS)

        rows = self.fleet["printers"]
        lobby = {address(i) for i in range(PRINTERS - SILENT) if i % 4 == 1}  # the other maker's printers
        basement = {address(i) for i in range(PRINTERS - SILENT) if i % 4 >= 2}  # the qt58-short printers
        search = self.browser.find_element(By.ID, "search")
        for words, found in [("LX200-lobby", lobby),                    # name, any case
                             ("Corvid LX-200", lobby),                  # model
                             ("BASEMENT", basement),                    # location
                             ("127.0.31.2", {p["address"] for p in rows if p["address"].startswith("127.0.31.2")}),
                             ("nowhere at all", set())]:
            with self.subTest(search=words):
                search.clear()
                search.send_keys(words)
                self.assertEqual(set(self.visible_addresses()), found)
                self.assertEqual(self.browser.find_element(By.ID, "showing").text,
                                 f"showing {len(found)} of {PRINTERS}")
        # A search and a count together.
        search.clear()
        search.send_keys("127.0.33.")
        self.browser.find_element(By.ID, "count-ok").click()
        self.assertEqual(set(self.visible_addresses()),
                         {address(i) for i in range(750, PRINTERS) if expected_attention(i) == "ok"})


if __name__ == "__main__":
    tolv_server.TOLV, SHOTS = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    os.makedirs(SHOTS, exist_ok=True)
    tolv_server.run_tests()
