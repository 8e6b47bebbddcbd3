#!/usr/bin/python3
"""A real Prometheus server scrapes tolv serve in front of the simulated
printers; its query API must return what the printers said, and the alert
rules of docs/prometheus/ must pick out the low toner. Prometheus listens
on loopback, keeps its data in a temporary folder and is stopped by PID.

    tests/web/prometheus_test.py TOLV
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

import tolv_server
from tolv_server import QT58, Serving, free_port

OTHER_VENDOR, HOSTILE, REFUSING, SILENT = "127.0.0.3", "127.0.0.6", "127.0.0.11", "127.0.0.99"
RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "prometheus", "tolv-alerts.yml")


class Prometheus:
    """prometheus scraping one target every second, or the jobs of `scrape_configs` (YAML, a list of jobs
    indented by two spaces; each may write its own files into `folder` first, its text a function of it)."""

    def __init__(self, target=None, scrape_configs=None):
        self.folder = tempfile.mkdtemp(prefix="tolv-prometheus-")
        config = os.path.join(self.folder, "prometheus.yml")
        jobs = (scrape_configs(self.folder) if scrape_configs else
                f"  - job_name: printers\n    static_configs:\n      - targets: ['{target}']\n")
        with open(config, "w") as out:
            out.write(f"global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                      f"rule_files: ['{os.path.abspath(RULES)}']\n"
                      f"scrape_configs:\n{jobs}")
        self.base = f"http://127.0.0.1:{free_port()}"
        self.log = open(os.path.join(self.folder, "prometheus.log"), "w")
        self.process = subprocess.Popen(["prometheus", f"--config.file={config}",
                                         f"--storage.tsdb.path={self.folder}/data",
                                         f"--web.listen-address={self.base.split('//')[1]}"],
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def __enter__(self):
        self.wait_until(lambda: urllib.request.urlopen(self.base + "/-/ready", timeout=2).status == 200)
        return self

    def __exit__(self, *exc):
        tolv_server.stop(self.process, 20)
        self.log.close()
        shutil.rmtree(self.folder)

    def wait_until(self, condition, seconds=60):
        deadline = time.monotonic() + seconds
        while True:
            try:
                result = condition()
                if result:
                    return result
            except OSError:
                pass
            if time.monotonic() > deadline or self.process.poll() is not None:
                with open(self.log.name) as log:
                    raise AssertionError("Prometheus never got there:\n" + log.read()[-3000:])
            time.sleep(0.5)

    def api(self, path, **params):
        url = f"{self.base}/api/v1/{path}?{urllib.parse.urlencode(params)}"
        with urllib.request.urlopen(url, timeout=10) as response:
            body = json.loads(response.read())
        assert body["status"] == "success", body
        return body["data"]

    def value(self, query):
        """The one value of an instant query, once Prometheus has it."""
        result = self.wait_until(lambda: self.api("query", query=query)["result"])
        self.assertEqual(len(result), 1, result)
        return float(result[0]["value"][1])

    @staticmethod
    def assertEqual(a, b, message):
        assert a == b, message


class ScrapedByPrometheus(unittest.TestCase):
    def test_prometheus_reads_the_printers_through_tolv(self):
        with Serving("--no-discovery", QT58, OTHER_VENDOR, HOSTILE, REFUSING, SILENT, "--interval", "1") as tolv, \
                Prometheus(tolv.base.split("//")[1]) as prometheus:
            # The scrape itself succeeds: every label of every printer (the
            # hostile one's too) is in the format Prometheus reads.
            self.assertEqual(prometheus.value('up{job="printers"}'), 1)
            cases = [
                (f'tolv_printer_supply_level_ratio{{printer="{QT58}",supply="Black Toner (K)"}}', 0.62),
                (f'tolv_printer_up{{printer="{QT58}"}}', 1),
                (f'tolv_printer_up{{printer="{SILENT}"}}', 0),
                (f'tolv_printer_input_tray_capacity{{printer="{QT58}",tray="Tray 1"}}', 550),
                (f'tolv_printer_alerts{{printer="{QT58}",severity="critical"}}', 1),
                (f'tolv_printer_supply_level_ratio{{printer="{OTHER_VENDOR}",type="toner cartridge"}}', 0.15),
                (f'count(tolv_printer_info{{printer="{HOSTILE}",name="<script>alert(\'sysName\')</script>"}})', 1),
                (f'tolv_printer_read_errors{{printer="{REFUSING}",section="alerts"}}', 1),
                (f'sum(tolv_printer_read_errors{{printer="{QT58}"}})', 0),
                ('count(tolv_printer_up)', 5),
                (f'tolv_printer_marker_life_count_total{{printer="{QT58}",marker="1",unit="impressions"}}', 254310),
                (f'tolv_printer_supply_state{{printer="{QT58}",supply="Yellow Toner (Y)",state="low"}}', 1),
                (f'tolv_printer_receptacle_fill_ratio{{printer="{QT58}",supply="Waste Toner Box"}}', 0.65),
                (f'count(tolv_printer_info{{printer="{QT58}",serial="QT58-00786",firmware="2.14.3"}})', 1),
                (f'tolv_printer_alert{{printer="{QT58}",severity="critical",group="input",code="input media empty"}}',
                 1),
                # A waste box is never read as a level left (asked once the others are in).
                (f'absent(tolv_printer_supply_level_ratio{{printer="{QT58}",supply="Waste Toner Box"}})', 1),
            ]
            for query, expected in cases:
                with self.subTest(query=query):
                    self.assertAlmostEqual(prometheus.value(query), expected)
            # The documented alert rules pick out the low toners and the
            # part a printer refuses, and only those.
            def alerts_named(name, count):
                alerts = [a for a in prometheus.api("alerts")["alerts"] if a["labels"]["alertname"] == name]
                return alerts if len(alerts) >= count else None
            alerts = prometheus.wait_until(lambda: alerts_named("PrinterTonerLow", 3))
            low = sorted((a["labels"]["printer"], a["labels"]["supply"]) for a in alerts)
            self.assertEqual(low, [(REFUSING, "Yellow Toner (Y)"), (QT58, "Yellow Toner (Y)"),
                                   (HOSTILE, "Yellow Toner (Y)")])
            alerts = prometheus.wait_until(lambda: alerts_named("PrinterSectionUnread", 1))
            self.assertEqual([(a["labels"]["printer"], a["labels"]["section"]) for a in alerts], [(REFUSING, "alerts")])


if __name__ == "__main__":
    tolv_server.TOLV = sys.argv[1]
    del sys.argv[1:2]
    tolv_server.run_tests()
