#!/usr/bin/python3
"""The measuring half of bench/run_fleet_bench.sh, run inside its network
namespace with the agents up: one full poll cycle by tolv serve, one full
scrape round by snmp_exporter, each after a first round that warms it up.
Reports wall time, the client's CPU per printer, the agents' CPU and the
SNMP exchanges per printer (this namespace's UDP datagrams, halved), and
checks that both sides read the same supplies and trays.

    fleet_bench.py TOLV EXPORTER_CONFIG PRINTER_LIST WORKERS AGENT_PID...
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import time
import urllib.request

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def udp_datagrams():
    with open("/proc/net/snmp") as snmp:
        rows = [line.split() for line in snmp if line.startswith("Udp:")]
    return int(dict(zip(rows[0][1:], rows[1][1:]))["OutDatagrams"])


class Sample:
    """CPU of the client and of the agents, and datagrams, from here on."""

    def __init__(self, client, agents):
        self.client, self.agents = client, agents
        self.wall, self.cpu = time.monotonic(), cpu_seconds(client)
        self.agent_cpu, self.datagrams = sum(cpu_seconds(a) for a in agents), udp_datagrams()

    def report(self, name, printers):
        wall = time.monotonic() - self.wall
        cpu = cpu_seconds(self.client) - self.cpu
        agents = sum(cpu_seconds(a) for a in self.agents) - self.agent_cpu
        exchanges = (udp_datagrams() - self.datagrams) / 2
        print(f"{name:14s} {wall:7.2f} s for {printers} printers; client CPU {cpu:6.2f} s = "
              f"{cpu / printers * 1000:5.2f} ms per printer ({cpu / wall * 100:3.0f}% of a core); "
              f"agents' CPU {agents / wall * 100:3.0f}% of a core; {exchanges / printers:5.1f} exchanges per printer "
              f"({cpu / exchanges * 1e6 if exchanges else 0:4.0f} us of client CPU each)")
        return cpu / printers


def fetch(url):
    with urllib.request.urlopen(url, timeout=120) as response:
        return response.read().decode()


def count_series(text, name):
    return len(re.findall(rf"^{name}[{{ ]", text, re.M))


def run_tolv(tolv, listing, workers, agents, printers):
    port = 18631
    log = open("/tmp/tolv-fleet-bench.log", "w+")
    serve = subprocess.Popen([tolv, "serve", "--no-discovery", "--printers", listing, "--interval", "1",
                              "--workers", str(workers), "--listen", f"127.0.0.1:{port}", "-t", "2", "-r", "1"],
                             stdout=log, stderr=subprocess.STDOUT)
    try:
        def wait_for_poll(number):
            while True:
                log.seek(0)
                match = re.search(rf"^Poll {number}: (\d+) of (\d+) printers answered", log.read(), re.M)
                if match:
                    return int(match.group(1))
                if serve.poll() is not None:
                    raise RuntimeError("tolv serve stopped: " + open(log.name).read())
                time.sleep(0.01)
        wait_for_poll(1)  # the first cycle warms up
        sample = Sample(serve.pid, agents)
        answered = wait_for_poll(2)
        per_printer = sample.report("tolv", printers)
        metrics = fetch(f"http://127.0.0.1:{port}/metrics")
        assert answered == printers, f"{answered} of {printers} printers answered tolv"
        return per_printer, count_series(metrics, "tolv_printer_supply_level_known"), \
            count_series(metrics, "tolv_printer_input_tray_capacity")
    finally:
        serve.terminate()
        serve.wait()
        log.close()


def run_exporter(config, addresses, workers, agents):
    port = 19116
    exporter = subprocess.Popen(["prometheus-snmp-exporter", f"--config.file={config}",
                                 f"--web.listen-address=127.0.0.1:{port}", "--log.level=warn"])
    try:
        for _ in range(100):
            try:
                fetch(f"http://127.0.0.1:{port}/")
                break
            except OSError:
                time.sleep(0.1)

        def scrape_all():
            urls = [f"http://127.0.0.1:{port}/snmp?module=printer&target={a}" for a in addresses]
            with concurrent.futures.ThreadPoolExecutor(workers) as pool:
                return list(pool.map(fetch, urls))
        scrape_all()  # the first round warms up
        sample = Sample(exporter.pid, agents)
        pages = scrape_all()
        per_printer = sample.report("snmp_exporter", len(addresses))
        assert all("prtMarkerSuppliesLevel{" in page for page in pages), "a scrape lacks the supplies"
        return per_printer, sum(count_series(p, "prtMarkerSuppliesLevel") for p in pages), \
            sum(count_series(p, "prtInputMaxCapacity") for p in pages)
    finally:
        exporter.terminate()
        exporter.wait()


def main():
    tolv, config, listing, workers = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    agents = [int(pid) for pid in sys.argv[5:]]
    addresses = open(listing).read().split()
    tolv_cpu, tolv_supplies, tolv_trays = run_tolv(tolv, listing, workers, agents, len(addresses))
    exporter_cpu, exporter_supplies, exporter_trays = run_exporter(config, addresses, workers, agents)
    assert (tolv_supplies, tolv_trays) == (exporter_supplies, exporter_trays), \
        f"tolv read {tolv_supplies} supplies and {tolv_trays} trays, snmp_exporter {exporter_supplies} and {exporter_trays}"
    print(f"same result: {tolv_supplies} supplies and {tolv_trays} input trays on each side")
    print(f"tolv's client CPU per printer / snmp_exporter's: {tolv_cpu / exporter_cpu:.2f}")


if __name__ == "__main__":
    main()
