#!/usr/bin/python3
"""tolv serve's HTTP server held by an attacker, measured on a fleet of
1,000 printers (980 answered by four snmpsimd processes on loopback
addresses 127.0.30.1 onwards, 20 silent), as tests/web/fleet_scale_test.py
builds it.

Like with like: the same GET /metrics from the same server, the same
client, first on a quiet server, then while eight addresses hold every
connection they may (64 each, a request every 8 s on each); the server's
memory first idle, then under a Range header of 2,700 parts and 16 clients
asking for brotli and gzip, all on /metrics. Prints the scrape times, the
largest resident memory (VmRSS, sampled every 0.1 s, and VmHWM) and the
threads.

    bench/serve/serve_bounds_bench.py TOLV     (as root, in a network namespace of its own)
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
import tolv_server  # noqa: E402
from tolv_server import Serving  # noqa: E402

SIM = os.path.join(HERE, "..", "..", "sim")
PRINTERS, SILENT = 1000, 20
KINDS = ["qt58", "other-vendor", "qt58-short", "qt58-short"]


def address(i):
    return f"127.0.{30 + i // 250}.{1 + i % 250}"


def start_agents(state):
    folders, starting = [], []
    for n in range(4):
        group = [i for i in range(PRINTERS - SILENT) if i % 4 == n]
        folder = os.path.join(state, f"agent-{n}")
        extra = [f"--agent-udpv4-endpoint={address(i)}:161" for i in group[1:]]
        starting.append(subprocess.Popen([os.path.join(SIM, "agent.sh"), "start", folder, address(group[0]), "161",
                                          os.path.join(SIM, "printers", KINDS[n]), *extra], stdout=subprocess.DEVNULL))
        folders.append(folder)
    if any(p.wait() != 0 for p in starting):
        raise RuntimeError("the agents did not start")
    return folders


def scrape(port, source="127.0.0.19", headers=b""):
    """(seconds, status, body bytes) of one GET /metrics on a connection of its own."""
    started = time.monotonic()
    connection = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(source, 0))
    connection.sendall(b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + b"\r\n")
    data = b""
    while got := connection.recv(1 << 20):
        data += got
    connection.close()
    head, _, body = data.partition(b"\r\n\r\n")
    status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/1.1 ") else 0  # 0: closed without an answer
    return time.monotonic() - started, status, body


def memory(pid):
    status = open(f"/proc/{pid}/status").read()
    field = lambda name: int(re.search(rf"^{name}:\s+(\d+)", status, re.M).group(1))
    return field("VmRSS") // 1024, field("VmHWM") // 1024, field("Threads")


def main():
    tolv_server.TOLV = sys.argv[1]
    state = tempfile.mkdtemp(prefix="tolv-bounds-bench-")
    os.chmod(state, 0o755)  # the agents run as nobody
    folders = start_agents(state)
    listing = os.path.join(state, "printers.txt")
    with open(listing, "w") as out:
        out.write("".join(address(i) + "\n" for i in range(PRINTERS)))
    try:
        with Serving("--no-discovery", "--printers", listing, "--workers", "16", "--interval", "3600",
                     "-t", "5", "-r", "2") as server:
            server.wait_for(lambda f: f["cycle"]["number"] >= 1 and not f["cycle"]["running"], 900)
            pid, port = server.process.pid, int(server.base.rsplit(":", 1)[1])
            idle = memory(pid)
            quiet = [scrape(port) for _ in range(5)]
            size = len(quiet[0][2])
            print(f"/metrics of {PRINTERS} printers: {size / 1e6:.2f} MB; quiet server: median "
                  f"{statistics.median(t for t, _, _ in quiet):.3f} s; idle RSS {idle[0]} MB, {idle[2]} threads")

            # Eight addresses hold every connection they may, a request every 8 s on each.
            held, stop = [], threading.Event()
            for n in range(8):
                for _ in range(64):
                    try:
                        c = socket.create_connection(("127.0.0.1", port), timeout=30,
                                                     source_address=(f"127.0.0.{11 + n}", 0))
                        c.sendall(b"GET /api/printers/127.0.30.1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                        held.append(c)
                    except OSError:
                        pass

            def keep_asking():
                while not stop.wait(8):
                    for c in held:
                        try:
                            c.recv(1 << 20, socket.MSG_DONTWAIT)
                        except OSError:
                            pass
                        try:
                            c.sendall(b"GET /api/printers/127.0.30.1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                        except OSError:
                            pass

            asking = threading.Thread(target=keep_asking, daemon=True)
            asking.start()
            time.sleep(1)
            under = [scrape(port) for _ in range(5)]
            stop.set()
            asking.join()
            for c in held:
                c.close()
            assert all(status == 200 and len(body) > 0.9 * size for _, status, body in under), \
                [status for _, status, _ in under]
            print(f"table held by 8 addresses ({len(held)} connections opened): /metrics median "
                  f"{statistics.median(t for t, _, _ in under):.3f} s, slowest {max(t for t, _, _ in under):.3f} s")

            # A Range bomb and 16 clients asking for compression, for 15 s.
            bomb = ("Range: bytes=0-," + ",".join(f"{i}-{i + 1}" for i in range(0, 5400, 2)) + "\r\n").encode()
            ask = b"Accept-Encoding: br, gzip, deflate\r\n"
            stop.clear()
            peak = [0]

            def hammer(headers, source):
                while not stop.is_set():
                    try:
                        scrape(port, source, headers)
                    except OSError:
                        pass  # refused or cut off: the attacker's loss

            clients = [threading.Thread(target=hammer, args=(ask, f"127.0.0.{40 + i}"), daemon=True) for i in range(16)]
            clients += [threading.Thread(target=hammer, args=(bomb, f"127.0.0.{60 + i}"), daemon=True) for i in range(4)]
            for client in clients:
                client.start()
            ended = time.monotonic() + 15
            during = []
            while time.monotonic() < ended:
                peak[0] = max(peak[0], memory(pid)[0])
                if len(during) < 5 and time.monotonic() > ended - 12:
                    during.append(scrape(port)[0])
                time.sleep(0.1)
            stop.set()
            for client in clients:
                client.join()
            rss, hwm, threads = memory(pid)
            print(f"Range bomb (2,700 parts) x4 and 16 compression clients for 15 s: largest RSS {peak[0]} MB "
                  f"(VmHWM {hwm} MB), {threads} threads; a scrape meanwhile: median "
                  f"{statistics.median(during):.3f} s")
    finally:
        for folder in folders:
            subprocess.run([os.path.join(SIM, "agent.sh"), "stop", folder], check=False)
        os.unlink(listing)
        os.rmdir(state)


if __name__ == "__main__":
    main()
