"""tolv serve for the web tests: started on a free loopback port, stopped by PID."""
import http.client
import json
import os
import re
import select
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

TOLV = None  # the tolv program, set by the test's main
QT58 = "127.0.0.2"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def raw_response(at, path, method="GET", headers=None, body=None, context=None, timeout=30):
    """One request as a client writes it (http.client sends no Content-Length for an empty POST):
    (status, headers, body bytes)."""
    scheme, rest = at.split("://")
    host, port = rest.rsplit(":", 1)
    if scheme == "https":
        connection = http.client.HTTPSConnection(host, int(port), timeout=timeout, context=context)
    else:
        connection = http.client.HTTPConnection(host, int(port), timeout=timeout)
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for name, value in {"Host": f"{host}:{port}", **(headers or {})}.items():
        for one in value if isinstance(value, list) else [value]:  # a list: the header several times
            connection.putheader(name, one)
    if body is not None:
        connection.putheader("Content-Length", str(len(body)))
    connection.endheaders(body)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, response.headers, data


def raw_request(at, path, method="GET", headers=None, body=None, context=None):
    """(status, the JSON body or None)."""
    status, _, data = raw_response(at, path, method, headers, body, context)
    return status, (json.loads(data) if data else None)


def page_token_of(html):
    return html.split('name="tolv-token" content="')[1].split('"')[0]


def stop(process, seconds):
    """Stops a process this test started, by its PID: asked first, then killed."""
    process.terminate()
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_tests():
    """unittest's main for a web test: the tests' count at the end, exit status 1 on a failure."""
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


class Serving:
    """tolv serve with extra options for one test, stopped by PID at the end.
    Discovery asks the qt58 printer directly unless the options say otherwise
    (no broadcast leaves this host). Its log (standard output) is read as it
    comes, into `lines`. With `ca_file`, it is reached over HTTPS, trusting
    that certificate."""

    def __init__(self, *args, ca_file=None):
        listen = next((a for a in args if ":" in a and not a.startswith("-")), None)
        listen = listen if listen and "--listen" in args else None
        port = int(listen.rsplit(":", 1)[1]) if listen else free_port()
        dest = [] if "--dest" in args or "--no-discovery" in args else ["--dest", QT58]
        timing = [] if "-t" in args else ["-t", "0.5", "-r", "0"]
        self.process = subprocess.Popen([TOLV, "serve", *dest, *timing, *args] +
                                        ([] if listen else ["--listen", f"127.0.0.1:{port}"]),
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.lines = []
        self.reader = threading.Thread(target=self._read_log)
        self.reader.start()
        self.context = ssl.create_default_context(cafile=ca_file) if ca_file else None
        # reached over loopback, whatever it listens on
        self.base = f"{'https' if ca_file else 'http'}://127.0.0.1:{port}"
        self.token = None

    def _read_log(self):
        for line in self.process.stdout:
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def __enter__(self):
        for _ in range(100):
            try:
                html = urllib.request.urlopen(self.base + "/", timeout=1, context=self.context).read().decode()
                self.token = page_token_of(html)
                return self
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.1)
        self.__exit__()  # stopped by PID also when it did not come up
        raise RuntimeError("tolv serve did not start:\n" + "\n".join(self.lines))

    def __exit__(self, *exc):
        stop(self.process, 10)
        self.reader.join()
        self.process.stdout.close()

    def get(self, path, token=False):
        """GET without the page's token, as another site's page sends it; or with it, as the page does."""
        return raw_request(self.base, path, headers={"X-Tolv-Token": self.token} if token else None,
                           context=self.context)

    def wait_for(self, condition, seconds=60):
        """The fleet report once `condition(report)` holds."""
        deadline = time.monotonic() + seconds
        while True:
            status, fleet = self.get("/api/fleet")
            if status == 200 and condition(fleet):
                return fleet
            if time.monotonic() > deadline:
                raise AssertionError(f"the fleet never came to the state asked for: {fleet}")
            time.sleep(0.2)

    def wait_for_first_poll(self):
        return self.wait_for(lambda fleet: fleet["cycle"]["number"] >= 1 and not fleet["cycle"]["running"])

    def log_lines(self, pattern, seconds=5, count=1):
        """The log's lines that match a regular expression, once there are `count` (the log is read as it comes)."""
        deadline = time.monotonic() + seconds
        while True:
            found = [line for line in list(self.lines) if re.search(pattern, line)]
            if len(found) >= count or time.monotonic() > deadline:
                return found
            time.sleep(0.1)

    def metrics(self):
        with urllib.request.urlopen(self.base + "/metrics", timeout=30, context=self.context) as response:
            return response.headers.get("Content-Type"), response.read().decode()


class Trap:
    """A UDP socket on port 161 that counts the datagrams sent to it."""

    def __init__(self, address):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((address, 161))
        self.socket.setblocking(False)

    def heard(self, seconds=0.0):
        """The datagrams that came, waiting up to `seconds` for the first."""
        return len(self.datagrams(seconds))

    def datagrams(self, seconds=0.0):
        """The datagrams themselves (bytes), waiting up to `seconds` for the first."""
        got = []
        while select.select([self.socket], [], [], seconds)[0]:
            got.append(self.socket.recv(65535))
            seconds = 0
        return got

    def close(self):
        self.socket.close()


def samples(text):
    """{(name, frozenset of labels): value} of a Prometheus text exposition."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        match = re.fullmatch(r'(\w+)(?:\{(.*)\})? (\S+)', line)
        labels = frozenset(re.findall(r'(\w+)="((?:[^"\\]|\\.)*)"', match.group(2) or ""))
        out[(match.group(1), labels)] = float(match.group(3))
    return out


class TemporaryFiles:
    """A test case's own folder for the files it writes, removed after each test."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="tolv-test-")

    def tearDown(self):
        self.folder.cleanup()

    def file(self, name, text):
        """A file only its owner may read, as tolv serve asks of its secrets and its fleet file."""
        path = os.path.join(self.folder.name, name)
        with open(os.open(path, os.O_CREAT | os.O_WRONLY | os.O_TRUNC, 0o600), "w") as out:
            out.write(text)
        return path


def headless_chromium(width, height):
    """Debian's Chromium through its chromedriver, quiet on the network (only the pages asked for).
    The browser's console is kept (a policy the page breaks shows there).
    Selenium is imported here: the Prometheus test runs without it."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
