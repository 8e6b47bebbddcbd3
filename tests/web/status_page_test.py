#!/usr/bin/python3
"""tolv serve as a person and as a script see it, against the simulated
printers of sim/printers.sh: the pages in headless Chromium (through
Debian's chromedriver and Selenium), the JSON API without a browser.

    tests/web/status_page_test.py TOLV SCREENSHOT_FOLDER
"""
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

import tolv_server
from tolv_server import Serving, free_port, headless_chromium, page_token_of, raw_request, raw_response

TOLV = SHOTS = None
QT58, OTHER_VENDOR, HOSTILE, SILENT = "127.0.0.2", "127.0.0.3", "127.0.0.6", "127.0.0.99"
COLOUR_LASER = "127.0.0.21"
server = base = None  # tolv serve on loopback; its fleet is what a discovery of the qt58 printer finds, in a range of loopback


def request(path, method="GET", headers=None):
    """A request as the page makes it: with the page's token, unless `headers` say otherwise."""
    call = urllib.request.Request(base + path, method=method, headers={"X-Tolv-Token": server.token} if headers is None
                                  else headers, data=b"" if method == "POST" else None)
    try:
        with urllib.request.urlopen(call, timeout=30) as response:
            return response.status, json.loads(response.read())
    except urllib.error.HTTPError as error:
        return error.code, json.loads(error.read())


def page_token(at=None):
    return page_token_of(urllib.request.urlopen((at or base) + "/", timeout=10).read().decode())


def cancel_object(job_arcs):
    return subprocess.run(["snmpget", "-v1", "-c", "private", "-Oqv", QT58,
                           "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.8." + job_arcs],
                          capture_output=True, check=True).stdout.decode().strip()


class Api(unittest.TestCase):
    def test_reports_have_the_shapes_of_the_command_line(self):
        status, found = request("/api/find")
        self.assertEqual(status, 200)
        self.assertEqual([d["address"] for d in found["devices"]], [QT58])
        cli = json.loads(subprocess.run([TOLV, "status", QT58, "--json"], capture_output=True, check=True).stdout)
        status, report = request(f"/api/printers/{QT58}/status")
        self.assertEqual(status, 200)
        self.assertEqual(report, cli)
        status, jobs = request(f"/api/printers/{QT58}/jobs?kind=special")
        self.assertEqual((status, len(jobs["jobs"])), (200, 3))
        self.assertEqual(request(f"/api/printers/{QT58}/charset"), (200, {"printer": QT58, "console": 106,
                                                                          "vendor": 106}))

    def test_errors_have_their_status_and_the_server_goes_on(self):
        cases = [
            ("/nothing", "GET", 404),
            (f"/api/printers/{QT58}/jobs/J1/cancel", "GET", 404),  # no route takes that method
            ("/api/find", "DELETE", 404),
            (f"/api/printers/999.9.9.9/status", "GET", 400),
            (f"/api/printers/{QT58}/jobs?kind=some", "GET", 400),
            (f"/api/printers/{SILENT}/status", "GET", 504),
        ]
        for path, method, expected in cases:
            with self.subTest(path=path, method=method):
                status, body = request(path, method)
                self.assertEqual(status, expected)
                self.assertTrue(body["error"]["message"])
        # Without the page's token: what would talk to a printer is refused.
        for path, method in ((f"/api/printers/{QT58}/jobs/J1002ABC/cancel", "POST"), ("/api/find", "GET"),
                             (f"/api/printers/{OTHER_VENDOR}/status", "GET")):
            with self.subTest(path=path, method=method, token=None):
                status, body = request(path, method, headers={})
                self.assertEqual(status, 403)
                self.assertTrue(body["error"]["message"])
        self.assertEqual(request(f"/api/printers/{QT58}/jobs/J1002ABC/cancel", "POST",
                                 {"X-Tolv-Token": "0" * 32})[0], 403)
        self.assertEqual(request("/api/find")[0], 200)
        self.assertEqual(cancel_object("74.49.48.48.50.65.66.67"), "0")  # nothing was cancelled

    def test_several_clients_at_once(self):
        results = []

        def one():
            results.append(request(f"/api/printers/{QT58}/status")[0])

        threads = [threading.Thread(target=one) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [200] * 8)


class AnyModel(unittest.TestCase):
    def test_any_makers_printer_through_the_api(self):
        with Serving("--any-model", "--dest", OTHER_VENDOR, QT58) as any_model:
            any_model.wait_for_first_poll()  # the printer it finds is then in its fleet
            status, found = any_model.get("/api/find", token=True)
            self.assertEqual([(d["address"], d["model"]) for d in found["devices"]],
                             [(OTHER_VENDOR, "Corvid LX-200 laser printer")])
            status, report = any_model.get(f"/api/printers/{OTHER_VENDOR}/status")
            self.assertEqual(status, 200)
            self.assertEqual([s["typeText"] for s in report["supplies"]], ["toner cartridge", "drum", "fuser"])
            # --any-model lists other makers' printers; the supported model
            # keeps its own reading, with its options and jobs.
            status, report = any_model.get(f"/api/printers/{QT58}/status")
            self.assertEqual((status, report["anyModel"]), (200, False))
            status, jobs = any_model.get(f"/api/printers/{QT58}/jobs")
            self.assertEqual((status, len(jobs["jobs"])), (200, 6))

    def test_another_makers_printer_is_read_through_the_standard_mibs(self):
        # A fleet has several makers: each printer's page reads it as fits it,
        # without --any-model too.
        status, report = request(f"/api/printers/{OTHER_VENDOR}/status")
        self.assertEqual((status, report["anyModel"]), (200, True))
        self.assertEqual([s["typeText"] for s in report["supplies"]], ["toner cartridge", "drum", "fuser"])
        status, report = request(f"/api/printers/{QT58}/status")
        self.assertEqual((status, report["anyModel"]), (200, False))


class Safety(unittest.TestCase):
    """Only the server's own page may drive it, and beyond loopback cancelling takes a secret."""

    SECURE01 = "83.69.67.85.82.69.48.49"

    def test_a_request_must_name_this_server(self):
        token = page_token()
        for host, expected in (("evil.example:1", 403), ("EVIL.example", 403), ("", 403), ("localhost:1", 200),
                               ("127.0.0.1", 200), ("[::1]:80", 200)):
            with self.subTest(host=host):
                status, body = raw_request(base, "/api/find", headers={"Host": host, "X-Tolv-Token": server.token})
                self.assertEqual(status, expected)
                if expected == 403:
                    self.assertIn("is not a name of this server", body["error"]["message"])
        # A page re-pointed at 127.0.0.1 (DNS rebinding) cannot cancel, token or not.
        status, _ = raw_request(base, f"/api/printers/{QT58}/jobs/SECURE01/cancel", "POST",
                                {"Host": f"evil.example:{base.rsplit(':', 1)[1]}", "X-Tolv-Token": token})
        self.assertEqual(status, 403)
        with Serving("--allow-host", "printers.example") as named:
            for host, expected in (("printers.example:8631", 200), ("other.example", 403)):
                self.assertEqual(raw_request(named.base, "/api/find", headers={"Host": host,
                                                                               "X-Tolv-Token": named.token})[0], expected)

    def test_a_post_from_another_origin_is_refused(self):
        token = page_token()
        port = base.rsplit(":", 1)[1]
        # The server's own origin goes on to the printer, which has no such job.
        for origin, expected in (("http://evil.example", 403), ("null", 403), (f"http://127.0.0.1:{port}", 502)):
            with self.subTest(origin=origin):
                status, body = raw_request(base, f"/api/printers/{QT58}/jobs/NOSUCHJOB/cancel", "POST",
                                           {"Origin": origin, "X-Tolv-Token": token})
                self.assertEqual(status, expected)
                self.assertTrue(body["error"]["message"])

    def test_head_and_a_post_without_a_body_work(self):
        status, body = raw_request(base, "/", "HEAD")
        self.assertEqual((status, body), (200, None))
        self.assertEqual(raw_request(base, f"/api/printers/{QT58}/status", "HEAD")[0], 200)
        # curl -X POST sends no body and no Content-Length: the route answers it.
        status, body = raw_request(base, f"/api/printers/{QT58}/jobs/NOSUCHJOB/cancel", "POST")
        self.assertEqual(status, 403)
        self.assertEqual(body["error"]["message"], "the page token is missing or wrong")

    def test_beyond_loopback_cancelling_takes_the_secret(self):
        # Listening on every address (reached here over loopback only).
        with Serving("--listen", f"0.0.0.0:{free_port()}") as open_server:
            token = page_token(open_server.base)
            status, body = raw_request(open_server.base, f"/api/printers/{QT58}/jobs/SECURE01/cancel", "POST",
                                       {"X-Tolv-Token": token})
            self.assertEqual(status, 403)
            self.assertIn("switched off", body["error"]["message"])
        with tempfile.NamedTemporaryFile("w", suffix=".secret") as secret:
            secret.write("correct horse battery\n")
            secret.flush()
            port = free_port()
            with Serving("--listen", f"0.0.0.0:{port}", "--cancel-secret", secret.name) as guarded:
                token = page_token(guarded.base)
                path = f"/api/printers/{QT58}/jobs/SECURE01/cancel"
                for given in (None, "wrong", "correct horse batter"):
                    with self.subTest(secret=given):
                        headers = {"X-Tolv-Token": token, **({"X-Tolv-Secret": given} if given else {})}
                        status, answer, body = raw_response(guarded.base, path, "POST", headers)
                        self.assertEqual(status, 403)
                        self.assertTrue(json.loads(body)["error"]["secretNeeded"])
                        time.sleep(int(answer.get("Retry-After", 0)))  # a wrong secret slows the next try
                status, body = raw_request(guarded.base, path, "POST",
                                           {"X-Tolv-Token": token, "X-Tolv-Secret": "correct horse battery"})
                self.assertEqual((status, body["cancelled"]), (200, True))
        self.assertEqual(cancel_object(self.SECURE01), "1414")


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = headless_chromium(1280, 1700)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def wait(self, condition, seconds=20):
        return WebDriverWait(self.browser, seconds).until(condition)

    def text_of(self, selector):
        return self.browser.find_element(By.CSS_SELECTOR, selector).text

    def test_a_person_finds_the_printer_reads_it_and_cancels_a_job(self):
        self.browser.get(base + "/")
        link = self.wait(expected_conditions.element_to_be_clickable((By.CSS_SELECTOR, "a.printer-link")))
        self.assertEqual(link.text, QT58)
        link.click()
        self.wait(expected_conditions.presence_of_element_located((By.ID, "state")))
        self.assertIn("QT58-3F-EAST", self.text_of("#state"))
        self.assertIn("low toner", self.text_of("#state"))
        page = self.browser.find_element(By.TAG_NAME, "main").text
        self.assertIn("Black Toner (K)\n62%", page)
        self.assertIn("Yellow toner is low", page)
        self.assertIn("Tray 3: paper empty", page)
        self.browser.save_screenshot(os.path.join(SHOTS, "printer-page.png"))

        # A click alone cancels nothing: the page asks first.
        row = self.browser.find_element(By.XPATH, "//tr[td[text()='Payroll (secure print)']]")
        row.find_element(By.CSS_SELECTOR, "button.cancel").click()
        question = self.wait(expected_conditions.alert_is_present())
        self.assertEqual(question.text, f"Cancel job SECURE01 (Payroll (secure print)) on {QT58}?")
        question.dismiss()
        time.sleep(1)
        self.assertEqual(cancel_object("83.69.67.85.82.69.48.49"), "0")
        row.find_element(By.CSS_SELECTOR, "button.cancel").click()
        self.wait(expected_conditions.alert_is_present()).accept()
        self.wait(lambda b: b.find_elements(By.XPATH, "//tr[td[text()='Payroll (secure print)']]//*[@class='chip ok cancelled']"))
        self.assertEqual(cancel_object("83.69.67.85.82.69.48.49"), "1414")
        self.assertEqual(server.log_lines(r"^cancel by 127\.0\.0\.1: job SECURE01 "),
                         [f"cancel by 127.0.0.1: job SECURE01 on {QT58}: cancelled"])
        self.browser.find_element(By.ID, "refresh").click()
        time.sleep(1)
        self.wait(lambda b: b.find_element(By.ID, "refresh").is_enabled())
        marked = self.browser.find_elements(By.XPATH, "//tr[td[text()='Payroll (secure print)']]//*[contains(@class,'cancelled')]")
        self.assertEqual(len(marked), 1)  # still marked after the refresh

    def test_a_hostile_printer_is_shown_as_text(self):
        self.browser.get(f"{base}/printer/{HOSTILE}")
        self.wait(expected_conditions.presence_of_element_located((By.ID, "state")))
        self.assertTrue(self.text_of("#state").startswith("<script>alert('sysName')</script>"))
        page = self.browser.find_element(By.TAG_NAME, "main").text
        self.assertIn('<img src=x onerror="alert(1)"> toner & "low"', page)
        self.assertIn("Black </td></tr><b>bold</b>", page)
        self.assertIn("<script>document.title='pwned'</script>", page)
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "main img, main b, main script"), [])
        self.assertEqual(self.browser.title, "tolv - " + HOSTILE)
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        self.browser.save_screenshot(os.path.join(SHOTS, "hostile-page.png"))

    def rows_of(self, title):
        """The cells' texts of the table in the section with this title."""
        return self.browser.execute_script(
            "const h = [...document.querySelectorAll('section h2')].find(h => h.textContent === arguments[0]);"
            "return [...h.parentElement.querySelectorAll('tr')].slice(1).map(r => [...r.cells].map(c => c.innerText));",
            title)

    def test_a_printer_page_says_who_the_printer_is_and_what_it_says(self):
        # The colour laser: a colorant table, a waste box, alerts with training levels.
        self.browser.get(f"{base}/printer/{COLOUR_LASER}")
        self.wait(expected_conditions.presence_of_element_located((By.ID, "identity")))
        identity = dict(self.browser.execute_script(
            "return [...document.querySelectorAll('#identity tr')].map(r => [r.cells[0].innerText, r.cells[1].innerText]);"))
        self.assertEqual({k: identity.get(k) for k in ("Name", "Model", "Serial number", "Firmware", "Location",
                                                       "Contact", "Up for")},
                         {"Name": "CX410-FINANCE", "Model": "Corvid CX-410", "Serial number": "CX4-7781-0042",
                          "Firmware": "CX410.2.7.1", "Location": "Finance, 4th floor", "Contact": "Finance office",
                          "Up for": "5 min"})
        self.assertEqual(self.rows_of("Page counters"),
                         [["1", "123,456", "789", "impressions"], ["2", "40,321", "", "sheets"]])
        supplies = {row[0]: row[1:] for row in self.rows_of("Supplies")}
        self.assertEqual(supplies["Cyan Cartridge CX-4C"], ["10%", "low", "toner cartridge", "cyan"])
        self.assertEqual(supplies["Yellow Cartridge CX-4Y"], ["0%", "empty", "toner cartridge", "yellow"])
        self.assertEqual(supplies["Magenta Cartridge CX-4M"], ["some remaining", "some remaining", "toner cartridge",
                                                               "magenta"])
        self.assertEqual(supplies["Waste Toner Box"], ["80% full", "ok", "waste toner", ""])  # how full, not how empty
        self.assertEqual(supplies["Staples"], ["other", "not applicable", "staples", ""])
        self.assertIn(["critical", "toner empty", "marker supplies 4", "untrained", "Yellow cartridge empty. Replace it."],
                      self.rows_of("Alerts"))
        self.assertIn(["other", "power up", "general printer", "management", "Powered up"], self.rows_of("Alerts"))
        self.browser.save_screenshot(os.path.join(SHOTS, "printer-page-identity.png"))

    def test_a_silent_printer_says_so(self):
        self.browser.get(f"{base}/printer/{SILENT}")
        error = self.wait(expected_conditions.presence_of_element_located((By.ID, "error")))
        self.assertEqual(error.text, "Timeout: No Response from 127.0.0.99")


if __name__ == "__main__":
    TOLV, SHOTS = sys.argv[1], sys.argv[2]
    tolv_server.TOLV = TOLV
    del sys.argv[1:3]
    os.makedirs(SHOTS, exist_ok=True)
    # The printers of loopback are the fleet's range: its page reads any of them now.
    with tempfile.TemporaryDirectory(prefix="tolv-page-") as folder:
        fleet_file = os.path.join(folder, "fleet.yml")
        with open(os.open(fleet_file, os.O_CREAT | os.O_WRONLY, 0o600), "w") as out:
            out.write("printers:\n  - range: 127.0.0.0/24\n")
        with Serving("--fleet", fleet_file) as server:
            base = server.base
            server.wait_for_first_poll()  # the qt58 printer is then read from the fleet's poll
            tolv_server.run_tests()
