#!/usr/bin/python3
"""The measuring half of bench/run_fleet_bench.sh, run inside its network
namespace with the agents up: for each SNMP version, one full poll cycle by
tolv serve and one full scrape round by snmp_exporter (its module for that
version), each after a first round that warms it up. Reports wall time, the
client's CPU per printer, the agents' CPU and the SNMP exchanges per printer
(this namespace's UDP datagrams, halved), and checks that both sides read
the same printers, each with the same supplies and trays. For tolv it also
reports its memory per printer: its resident size after the cycle less that
of a server with an empty fleet, over the printers.

    fleet_bench.py TOLV EXPORTER_CONFIG PRINTER_LIST WORKERS VERSIONS AGENT_PID...

VERSIONS: "1", "2c" or "1,2c". With TOLV_ONLY=1 in the environment, tolv's
side alone (the scale figures: cycle, CPU share, memory per printer).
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


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", status.read(), re.M).group(1))


def empty_fleet_kib(tolv, version):
    """The resident size of a server with no printer, once it has started."""
    with open("/tmp/tolv-fleet-bench-empty.txt", "w"):
        pass
    serve = subprocess.Popen([tolv, "serve", "--no-discovery", "--printers", "/tmp/tolv-fleet-bench-empty.txt",
                              "--listen", "127.0.0.1:18632", "-v", version],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        for line in serve.stdout:
            if line.startswith("Polling"):
                break
        time.sleep(1)
        return resident_kib(serve.pid)
    finally:
        serve.terminate()
        serve.wait()


def fetch(url):
    with urllib.request.urlopen(url, timeout=120) as response:
        return response.read().decode()


def count_series(text, name):
    return len(re.findall(rf"^{name}[{{ ]", text, re.M))


def per_printer(text, name):
    """The number of series of `name` for each printer label of tolv's metrics."""
    counts = {}
    for address in re.findall(rf'^{name}{{[^}}]*printer="([^"]*)"', text, re.M):
        counts[address] = counts.get(address, 0) + 1
    return counts


def run_tolv(tolv, listing, workers, agents, printers, version):
    port = 18631
    log = open("/tmp/tolv-fleet-bench.log", "w+")
    serve = subprocess.Popen([tolv, "serve", "--no-discovery", "--printers", listing, "--interval", "1",
                              "--workers", str(workers), "--listen", f"127.0.0.1:{port}", "-t", "2", "-r", "1",
                              "-v", version],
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
        cpu = sample.report(f"tolv -v {version}", printers)
        resident, empty = resident_kib(serve.pid), empty_fleet_kib(tolv, version)
        print(f"{'':14s} resident {resident / 1024:.1f} MiB, {empty / 1024:.1f} MiB with an empty fleet: "
              f"{(resident - empty) / printers:.1f} KiB per printer")
        metrics = fetch(f"http://127.0.0.1:{port}/metrics")
        log.seek(0)
        refused = len(re.findall(r"refused GetBulk", log.read()))
        if version == "2c":
            print(f"{'':14s} {refused} printers refused GetBulk and were read with GetNext")
        assert answered == printers, f"{answered} of {printers} printers answered tolv"
        return cpu, per_printer(metrics, "tolv_printer_supply_level_known"), \
            per_printer(metrics, "tolv_printer_input_tray_capacity")
    finally:
        serve.terminate()
        serve.wait()
        log.close()


def run_exporter(config, addresses, workers, agents, version):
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
            module = "printer_v2c" if version == "2c" else "printer_v1"
            urls = [f"http://127.0.0.1:{port}/snmp?module={module}&target={a}" for a in addresses]
            with concurrent.futures.ThreadPoolExecutor(workers) as pool:
                return list(pool.map(fetch, urls))
        scrape_all()  # the first round warms up
        sample = Sample(exporter.pid, agents)
        pages = scrape_all()
        cpu = sample.report(f"snmp_exporter {version}", len(addresses))
        assert all("sysDescr{" in page for page in pages), "a scrape lacks the system group"
        supplies = {a: count_series(p, "prtMarkerSuppliesLevel") for a, p in zip(addresses, pages)}
        trays = {a: count_series(p, "prtInputMaxCapacity") for a, p in zip(addresses, pages)}
        return cpu, {a: n for a, n in supplies.items() if n}, {a: n for a, n in trays.items() if n}
    finally:
        exporter.terminate()
        exporter.wait()


def differences(tolv, exporter):
    return {a: (tolv.get(a, 0), exporter.get(a, 0)) for a in set(tolv) | set(exporter)
            if tolv.get(a, 0) != exporter.get(a, 0)}


def main():
    tolv, config, listing, workers = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    versions = sys.argv[5].split(",")
    agents = [int(pid) for pid in sys.argv[6:]]
    addresses = open(listing).read().split()
    for version in versions:
        tolv_cpu, tolv_supplies, tolv_trays = run_tolv(tolv, listing, workers, agents, len(addresses), version)
        if os.environ.get("TOLV_ONLY"):
            continue
        exporter_cpu, exporter_supplies, exporter_trays = run_exporter(config, addresses, workers, agents, version)
        # Every printer with the same supplies and trays on each side.
        for what, ours, theirs in (("supplies", tolv_supplies, exporter_supplies),
                                   ("input trays", tolv_trays, exporter_trays)):
            odd = differences(ours, theirs)
            assert not odd, f"{what} (tolv, snmp_exporter) differ for {len(odd)} printers: {sorted(odd.items())[:5]}"
        print(f"same printers read: {sum(tolv_supplies.values())} supplies and {sum(tolv_trays.values())} "
              f"input trays on each side, printer by printer")
        print(f"tolv's client CPU per printer / snmp_exporter's (-v {version}): {tolv_cpu / exporter_cpu:.2f}")


if __name__ == "__main__":
    main()
