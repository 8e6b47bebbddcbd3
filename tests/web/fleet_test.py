#!/usr/bin/python3
"""tolv serve as a fleet service, against the simulated printers of
sim/printers.sh: the fleet report, the Prometheus metrics, a printer that
falls silent, and the fleet page in headless Chromium.

    tests/web/fleet_test.py TOLV SCREENSHOT_FOLDER
"""
import contextlib
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import tolv_server
from tolv_server import QT58, Serving, headless_chromium, raw_response, samples

SHOTS = None
OTHER_VENDOR, HOSTILE, BUSY, INKJET, SILENT = "127.0.0.3", "127.0.0.6", "127.0.0.9", "127.0.0.10", "127.0.0.99"
REFUSING = "127.0.0.11"  # answers genErr to its alert table
SHIFT_JIS, UTF16 = "127.0.0.40", "127.0.0.41"
LATE = "127.0.0.60"  # an agent of this test's own, stopped half-way
AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "agent.sh")
QT58_DATA = os.path.join(os.path.dirname(AGENT), "printers", "qt58")


def printer_list(*lines):
    listing = tempfile.NamedTemporaryFile("w", suffix=".printers", delete=False)
    listing.write("\n".join(lines) + "\n")
    listing.close()
    return listing.name


@contextlib.contextmanager
def late_printer():
    """The qt58 data served on LATE by an agent of this test's own; yields what stops it."""
    state = tempfile.mkdtemp(prefix="tolv-late-")
    subprocess.run([AGENT, "start", state, LATE, "161", QT58_DATA], check=True, capture_output=True)
    try:
        yield lambda: subprocess.run([AGENT, "stop", state], check=True)
    finally:
        subprocess.run([AGENT, "stop", state], check=True)


def all_polled(count):
    return lambda fleet: len(fleet["printers"]) == count and all(p["attention"] != "waiting" for p in fleet["printers"])


def sample(all_samples, name, **labels):
    return all_samples.get((name, frozenset(labels.items())))


class FleetReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.listing = printer_list("# the lobby", f"{OTHER_VENDOR}   # by the door", "", f"  {INKJET}")
        cls.server = Serving("--printers", cls.listing, SILENT, HOSTILE, "--interval", "2", "--workers", "3").__enter__()
        cls.fleet = cls.server.wait_for(all_polled(5))

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__()
        os.unlink(cls.listing)

    def row(self, address):
        return next(p for p in self.fleet["printers"] if p["address"] == address)

    def test_rows_come_attention_first_with_what_each_printer_said(self):
        order = ["unreachable", "critical", "warning", "waiting", "ok"]
        attentions = [p["attention"] for p in self.fleet["printers"]]
        self.assertEqual(attentions, sorted(attentions, key=order.index))
        self.assertEqual(self.fleet["printers"][0]["address"], SILENT)
        silent = self.row(SILENT)
        self.assertEqual((silent["answered"], silent["error"], silent["lastAnswerSeconds"]),
                         (False, "Timeout: No Response from 127.0.0.99", None))
        qt58 = self.row(QT58)
        self.assertEqual({k: qt58[k] for k in ("named", "reading", "name", "jobs", "attention", "alerts")},
                         {"named": False, "reading": "model", "name": "QT58-3F-EAST", "jobs": 6,
                          "attention": "critical", "alerts": {"critical": 1, "warning": 1, "other": 0}})
        self.assertEqual(qt58["lowestToner"], {"description": "Yellow Toner (Y)", "percent": 8, "state": "low"})
        other = self.row(OTHER_VENDOR)
        self.assertEqual((other["named"], other["reading"], other["jobs"], other["name"], other["model"]),
                         (True, "standard", None, "LX200-LOBBY", "Corvid LX-200"))
        self.assertEqual(other["lowTrays"], [])  # its empty "MP Tray" is the manual feed: no warning
        self.assertEqual(self.row(INKJET)["lowTrays"], [{"name": "Rear tray", "words": "empty"}])
        self.assertEqual(self.row(HOSTILE)["name"], "<script>alert('sysName')</script>")
        self.assertGreaterEqual(self.fleet["cycle"]["number"], 1)

    def test_metrics_say_the_last_poll(self):
        content_type, text = self.server.metrics()
        self.assertTrue(content_type.startswith("text/plain; version=0.0.4"))
        got = samples(text)
        self.assertEqual(sample(got, "tolv_printer_up", printer=SILENT), 0)
        self.assertEqual(sample(got, "tolv_printer_up", printer=QT58), 1)
        self.assertEqual(sample(got, "tolv_printers"), 5)
        black = {"printer": QT58, "supply": "Black Toner (K)", "type": "toner"}
        self.assertEqual(sample(got, "tolv_printer_supply_level_ratio", **black), 0.62)
        self.assertEqual(sample(got, "tolv_printer_supply_level_known", **black), 1)
        cyan = {"printer": QT58, "supply": "Cyan Toner (C)", "type": "toner"}
        self.assertEqual((sample(got, "tolv_printer_supply_level_known", **cyan),
                          sample(got, "tolv_printer_supply_level_ratio", **cyan)), (0, None))
        self.assertEqual(sample(got, "tolv_printer_input_tray_level_ratio", printer=QT58, tray="Tray 1"), 0.5)
        self.assertEqual(sample(got, "tolv_printer_input_tray_capacity", printer=QT58, tray="Tray 1"), 550)
        self.assertEqual(sample(got, "tolv_printer_input_tray_level", printer=QT58, tray="Tray 2"), -3)
        self.assertEqual(sample(got, "tolv_printer_alerts", printer=QT58, severity="critical"), 1)
        self.assertEqual(sample(got, "tolv_printer_status", printer=QT58, status="idle"), 1)
        self.assertEqual(sample(got, "tolv_printer_detected_error", printer=QT58, error="low toner"), 1)
        self.assertEqual(sample(got, "tolv_printer_detected_error", printer=QT58, error="jammed"), 0)
        self.assertEqual(sample(got, "tolv_printer_jobs", printer=QT58), 6)
        self.assertIsNone(sample(got, "tolv_printer_jobs", printer=OTHER_VENDOR))  # another maker's jobs are not read
        # Trays named alike (the hostile printer has "Tray 1", "Tray 1 (2)",
        # "Tray 1") keep a series each.
        self.assertEqual([sample(got, "tolv_printer_input_tray_level", printer=HOSTILE, tray=name)
                          for name in ("Tray 1", "Tray 1 (2)", "Tray 1 (3)")], [275, -3, -2])
        # A silent printer has no levels, only its silence.
        self.assertEqual([k for k in got if ("printer", SILENT) in k[1]],
                         [k for k in got if ("printer", SILENT) in k[1] and k[0] in
                          ("tolv_printer_up", "tolv_printer_poll_duration_seconds")])
        # A printer's texts are label values as the terminal shows them
        # (control characters as \xNN), escaped as the format asks.
        self.assertIn('name="<script>alert(\'sysName\')</script>"', text)
        self.assertIn('location="Lobby \\\\x1B[31mRED\\\\x1B[0m \\\\x07bell"', text)

    def test_a_bad_printer_list_or_address_stops_the_server_with_a_reason(self):
        two = printer_list("192.0.2.1 192.0.2.2")
        octal = printer_list("192.0.2.1", "0177.0.0.2  # 127.0.0.2 to some readers, 177.0.0.2 to others")
        cases = [(["--printers", "/nonexistent/printers"], "cannot read the printer list /nonexistent/printers"),
                 (["--printers", two], f"{two}:1: one address a line"),
                 (["--printers", octal], f'{octal}:2: bad address "0177.0.0.2": a printer\'s address is an IPv4 '
                                         "address in dotted-quad form (192.0.2.10) or an IPv6 address"),
                 (["2130706434"], 'tolv: bad address "2130706434"'),
                 (["printer.example"], 'tolv: bad address "printer.example"')]
        for args, reason in cases:
            with self.subTest(args=args):
                run = subprocess.run([tolv_server.TOLV, "serve", *args, "--listen", "127.0.0.1:1"],
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, 1)
                self.assertIn(reason, run.stderr)
        os.unlink(two)
        os.unlink(octal)


class PartialAnswers(unittest.TestCase):
    def test_a_printer_that_refuses_one_table_is_up_with_the_rest_of_its_report(self):
        with Serving("--no-discovery", REFUSING, "--interval", "2") as server:
            row = server.wait_for(all_polled(1))["printers"][0]
            failed = {"alerts": "reading the alerts: 127.0.0.11 has no such object or refused the request"}
            self.assertEqual({k: row[k] for k in ("answered", "error", "failedSections", "attention", "alerts")},
                             {"answered": True, "error": "", "failedSections": failed, "attention": "warning",
                              "alerts": None})
            self.assertEqual((row["name"], row["statusText"], row["jobs"], row["lowestToner"]),
                             ("QT58-REFUSING", "idle", 6, {"description": "Yellow Toner (Y)", "percent": 8, "state": "low"}))
            self.assertIsNotNone(row["lastAnswerSeconds"])
            got = samples(server.metrics()[1])
            self.assertEqual(sample(got, "tolv_printer_up", printer=REFUSING), 1)
            self.assertEqual({section: sample(got, "tolv_printer_read_errors", printer=REFUSING, section=section)
                              for section in ("system", "devices", "state", "supplies", "inputTrays", "alerts",
                                              "jobs")},
                             {"system": 0, "devices": 0, "state": 0, "supplies": 0, "inputTrays": 0, "alerts": 1,
                              "jobs": 0})
            self.assertEqual(sample(got, "tolv_printer_supply_level_ratio", printer=REFUSING,
                                    supply="Black Toner (K)", type="toner"), 0.62)
            self.assertEqual(sample(got, "tolv_printer_jobs", printer=REFUSING), 6)
            # No alert counts: zero would say it has none.
            self.assertFalse([k for k in got if k[0] == "tolv_printer_alerts"])
            # Its page comes from the same poll: the part that failed is not
            # read, the rest shows (the page does not read the printer again).
            code, status = server.get(f"/api/printers/{REFUSING}/status")
            self.assertEqual(code, 200)
            self.assertIsNone(status["alerts"])
            self.assertEqual(status["state"]["statusText"], "idle")
            self.assertTrue(status["supplies"])
            browser = headless_chromium(1200, 1600)
            try:
                browser.get(f"{server.base}/printer/{REFUSING}")
                WebDriverWait(browser, 30).until(lambda b: b.find_elements(By.ID, "state"))
                alerts = next(heading.find_element(By.XPATH, "..")
                              for heading in browser.find_elements(By.CSS_SELECTOR, "main section > h2")
                              if heading.text == "Alerts")
                self.assertFalse(browser.find_elements(By.ID, "error"))
                self.assertIn("not read", alerts.text)
                self.assertIn("Yellow Toner (Y)", browser.find_element(By.TAG_NAME, "main").text)
            finally:
                browser.quit()


class LowFraction(unittest.TestCase):
    def test_the_low_fraction_sets_the_supply_states_and_the_low_trays(self):
        # The qt58 printer: yellow toner at 8%, Tray 1 half full.
        for low, toner, trays in [("5", "ok", []),
                                  ("10", "low", []),
                                  ("60", "low", [{"name": "Tray 1", "words": "low (50%)"}])]:
            with self.subTest(low=low), Serving("--no-discovery", QT58, "--low", low, "--interval", "600") as server:
                row = server.wait_for(all_polled(1))["printers"][0]
                self.assertEqual(row["lowestToner"], {"description": "Yellow Toner (Y)", "percent": 8, "state": toner})
                self.assertEqual([t for t in row["lowTrays"] if t["name"] == "Tray 1"], trays)
                _, status = server.get(f"/api/printers/{QT58}/status")
                yellow = next(s for s in status["supplies"] if s["description"] == "Yellow Toner (Y)")
                self.assertEqual(yellow["state"], toner)
                got = samples(server.metrics()[1])
                self.assertEqual(sample(got, "tolv_printer_supply_state", printer=QT58, supply="Yellow Toner (Y)",
                                        type="toner", state=toner), 1)
                self.assertIn(f'<meta name="tolv-low" content="{low}">',
                              urllib.request.urlopen(server.base + "/", timeout=10).read().decode())


class Changes(unittest.TestCase):
    def test_an_unchanged_fleet_is_answered_304_and_the_page_asks_so(self):
        with Serving("--no-discovery", QT58, SILENT, "--interval", "600") as server:
            server.wait_for(all_polled(2))
            status, headers, body = raw_response(server.base, "/api/fleet")
            tag = headers["ETag"]
            self.assertEqual(status, 200)
            # Weak: the fleet's bodies differ in the ages of their answers.
            self.assertRegex(tag, r'^W/"[0-9a-f]{16}"$')
            for asked, answer in [(tag, 304), (tag[2:], 304), (f'"other", {tag}', 304), ("*", 304),
                                  ('"other"', 200), (tag[:-2] + '"', 200)]:
                with self.subTest(if_none_match=asked):
                    status, headers, again = raw_response(server.base, "/api/fleet", headers={"If-None-Match": asked})
                    self.assertEqual((status, headers["ETag"]), (answer, tag))
                    if answer == 304:
                        self.assertEqual(again, b"")
                    else:  # the fleet again, the ages of its answers grown
                        self.assertEqual(len(json.loads(again)["printers"]), len(json.loads(body)["printers"]))
            # Another site's name for the server is refused before any tag is compared.
            status, _, _ = raw_response(server.base, "/api/fleet", headers={"Host": "evil.example",
                                                                           "If-None-Match": tag})
            self.assertEqual(status, 403)

            browser = headless_chromium(1200, 800)
            try:
                browser.get(server.base + "/")
                WebDriverWait(browser, 30).until(lambda b: b.find_elements(By.CSS_SELECTOR, "#fleet tbody tr"))
                # Its later asks carry the tag, and get no body.
                statuses = WebDriverWait(browser, 30).until(lambda b: b.execute_script(
                    "const s = performance.getEntriesByType('resource').filter(e => e.name.endsWith('/api/fleet'))"
                    ".map(e => e.responseStatus); return s.length >= 3 && s;"))
                self.assertEqual(statuses[0], 200)
                self.assertEqual(set(statuses[1:]), {304})
                self.assertIn("QT58-3F-EAST", browser.find_element(By.CSS_SELECTOR, f'#fleet tr[data-address="{QT58}"]').text)
            finally:
                browser.quit()


class Addresses(unittest.TestCase):
    def test_an_address_is_one_printer_in_any_of_its_forms(self):
        # Named in a long form, found by a discovery as ::1 (the qt58 printer answers there too).
        with Serving("-6", "--dest", "::1", "0:0:0:0:0:0:0:1", "--interval", "600") as server:
            fleet = server.wait_for(lambda f: f["cycle"]["number"] >= 1 and not f["cycle"]["running"])
            self.assertEqual([(p["address"], p["named"], p["answered"]) for p in fleet["printers"]],
                             [("::1", True, True)])
            status, report = server.get("/api/printers/0:0:0:0:0:0:0:1/status")
            self.assertEqual((status, report["printer"]), (200, "::1"))
            for form in ("2130706434", "0177.0.0.2", "127.1"):
                with self.subTest(form=form):
                    status, report = server.get(f"/api/printers/{form}/status")
                    self.assertEqual(status, 400)
                    self.assertTrue(report["error"]["message"].startswith(f'bad address "{form}"'))


class PrinterTexts(unittest.TestCase):
    def test_texts_in_the_printers_character_sets_are_text(self):
        with Serving("--no-discovery", SHIFT_JIS, UTF16, "--interval", "2") as server:
            fleet = server.wait_for(all_polled(2))
            rows = {p["address"]: p for p in fleet["printers"]}
            self.assertEqual((rows[SHIFT_JIS]["name"], rows[SHIFT_JIS]["location"]), ("QT58-経理部", "本社 5階 経理部"))
            self.assertEqual((rows[UTF16]["name"], rows[UTF16]["model"]), ("LX300-受付", "Corvid LX-300J"))
            self.assertEqual(rows[UTF16]["lowTrays"], [])  # "手差しトレイ" is its manual feed (type 5)
            _, text = server.metrics()
            got = samples(text)
        self.assertEqual(sample(got, "tolv_printer_supply_level_ratio", printer=UTF16, supply="ブラック トナー LX-21K",
                                type="toner cartridge"), 0.15)
        self.assertEqual(sample(got, "tolv_printer_input_tray_level", printer=SHIFT_JIS, tray="大容量フィーダー"), 80)
        self.assertEqual(sample(got, "tolv_printer_input_tray_level", printer=UTF16, tray="手差しトレイ"), 0)
        self.assertIn('location="本館 1階 受付"', text)


class FallingSilent(unittest.TestCase):
    def test_a_printer_that_falls_silent_stays_listed_with_its_last_answer(self):
        with late_printer() as stop_late, Serving("--no-discovery", LATE, "--interval", "1") as server:
            server.wait_for(lambda f: f["printers"][0]["answered"])
            stop_late()
            fleet = server.wait_for(lambda f: f["printers"][0]["attention"] == "unreachable")
            late = fleet["printers"][0]
            self.assertEqual(late["name"], "QT58-3F-EAST")  # what it said when it last answered
            self.assertIsNotNone(late["lastAnswerSeconds"])
            got = samples(server.metrics()[1])
            self.assertEqual(sample(got, "tolv_printer_up", printer=LATE), 0)
            self.assertIsNotNone(sample(got, "tolv_printer_last_answer_timestamp_seconds", printer=LATE))
            self.assertFalse([k for k in got if k[0] == "tolv_printer_supply_level_ratio"])
            # Its name stays, so that an alert on tolv_printer_up names it.
            info = [dict(k[1]) for k in got if k[0] == "tolv_printer_info"]
            self.assertEqual([(i["printer"], i["name"]) for i in info], [(LATE, "QT58-3F-EAST")])
            # Its page shows the last reading, how old it is, and why it is silent now.
            status, headers, body = raw_response(server.base, f"/api/printers/{LATE}/status",
                                                  headers={"X-Tolv-Token": server.token})
            page = json.loads(body)
            self.assertEqual((status, page["identity"]["name"]), (200, "QT58-3F-EAST"))
            self.assertEqual(page["notAnswering"], f"Timeout: No Response from {LATE}")
            self.assertGreaterEqual(int(headers["Age"]), 0)

    def test_a_discovered_printer_silent_too_long_leaves_a_named_one_stays(self):
        with late_printer() as stop_late, \
                Serving("--dest", LATE, SILENT, "--forget-after", "2", "--interval", "1") as server:
            server.wait_for(lambda f: any(p["address"] == LATE and p["answered"] for p in f["printers"]))
            stop_late()
            fleet = server.wait_for(lambda f: [p["address"] for p in f["printers"]] == [SILENT])
            self.assertTrue(fleet["printers"][0]["named"])
            self.assertEqual(sample(samples(server.metrics()[1]), "tolv_printers"), 1)
            self.assertTrue(server.log_lines("^" + re.escape(f"Forgot {LATE}: found by a discovery, it has not "
                                                             "answered 2 polls in a row (--forget-after)")))


class FleetPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = headless_chromium(1400, 900)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def test_a_person_sees_the_fleet_and_its_progress(self):
        # The busy printer's 2,000 jobs make the first poll long enough to watch.
        with Serving(BUSY, OTHER_VENDOR, INKJET, SILENT, "--workers", "2", "--interval", "600") as server:
            self.browser.get(server.base + "/")
            wait = WebDriverWait(self.browser, 60)
            progress = wait.until(lambda b: b.find_element(By.ID, "progress").text.startswith("Polling:") and
                                  b.find_element(By.ID, "progress"))
            self.assertRegex(progress.text, r"^Polling: \d of 5 answered so far")
            self.browser.execute_script("window.sameDocument = true;")
            wait.until(lambda b: "answered their last poll" in b.find_element(By.ID, "progress").text)
            self.assertEqual(self.browser.find_element(By.ID, "progress").text,
                             "5 printers, polled every 600 s; 4 of 5 answered their last poll "
                             f"({server.get('/api/fleet')[1]['cycle']['lastSeconds']:.1f} s).")
            self.assertTrue(self.browser.execute_script("return window.sameDocument === true;"))  # not reloaded
            rows = self.browser.find_elements(By.CSS_SELECTOR, "#fleet tr[data-address]")
            self.assertEqual([r.get_attribute("data-address") for r in rows][0], SILENT)
            self.assertIn("unreachable", rows[0].text)
            self.assertIn("Timeout: No Response from 127.0.0.99", rows[0].text)
            qt58 = self.browser.find_element(By.CSS_SELECTOR, f'#fleet tr[data-address="{QT58}"]')
            self.assertIn("QT58-3F-EAST", qt58.text)
            self.assertIn("needs attention", qt58.text)
            self.assertIn("Yellow Toner (Y)", qt58.text)
            self.assertIn("1 critical, 1 warning", qt58.text)
            self.browser.save_screenshot(os.path.join(SHOTS, "fleet-page.png"))
            qt58.find_element(By.CSS_SELECTOR, "a.printer-link").click()
            wait.until(lambda b: b.find_elements(By.ID, "state"))
            self.assertIn("QT58-3F-EAST", self.browser.find_element(By.ID, "state").text)
            # The badge sums up the worst: its critical alert, not "no error".
            self.assertTrue(self.browser.find_element(By.ID, "badge").text.startswith("needs attention: "))

    def test_a_section_the_printer_refused_shows_as_not_read(self):
        with Serving("--no-discovery", REFUSING, "--interval", "600") as server:
            self.browser.get(server.base + "/")
            row = WebDriverWait(self.browser, 60).until(
                lambda b: b.find_elements(By.CSS_SELECTOR, f'#fleet tr[data-address="{REFUSING}"] .chip.warning') and
                b.find_element(By.CSS_SELECTOR, f'#fleet tr[data-address="{REFUSING}"]'))
            cells = [td.text for td in row.find_elements(By.TAG_NAME, "td")]
            self.assertIn("reading the alerts: 127.0.0.11 has no such object or refused the request", cells[3])
            self.assertIn("Yellow Toner (Y)", cells[4])  # what it did give
            self.assertEqual(cells[6], "not read")
            self.browser.save_screenshot(os.path.join(SHOTS, "fleet-refused-section.png"))


if __name__ == "__main__":
    tolv_server.TOLV, SHOTS = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    os.makedirs(SHOTS, exist_ok=True)
    tolv_server.run_tests()
