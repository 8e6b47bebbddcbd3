"""tolv serve for the web tests: started on a free loopback port, stopped by PID."""
import http.client
import json
import socket
import subprocess
import time
import urllib.request

TOLV = None  # the tolv program, set by the test's main
QT58 = "127.0.0.2"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def raw_request(at, path, method="GET", headers=None, body=None):
    """One request as a client writes it (http.client sends no Content-Length for an empty POST)."""
    host, port = at.split("//")[1].split(":")
    connection = http.client.HTTPConnection(host, int(port), timeout=30)
    connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    for name, value in {"Host": f"{host}:{port}", **(headers or {})}.items():
        connection.putheader(name, value)
    if body is not None:
        connection.putheader("Content-Length", str(len(body)))
    connection.endheaders(body)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, (json.loads(data) if data else None)


class Serving:
    """tolv serve with extra options for one test, stopped by PID at the end.
    Discovery asks the qt58 printer directly unless the options say otherwise
    (no broadcast leaves this host)."""

    def __init__(self, *args):
        listen = next((a for a in args if ":" in a and not a.startswith("-")), None)
        listen = listen if listen and "--listen" in args else None
        port = int(listen.rsplit(":", 1)[1]) if listen else free_port()
        dest = [] if "--dest" in args or "--no-discovery" in args else ["--dest", QT58]
        self.process = subprocess.Popen([TOLV, "serve", *dest, "-t", "0.5", "-r", "0", *args] +
                                        ([] if listen else ["--listen", f"127.0.0.1:{port}"]),
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.base = f"http://127.0.0.1:{port}"  # reached over loopback, whatever it listens on

    def __enter__(self):
        for _ in range(100):
            try:
                urllib.request.urlopen(self.base + "/", timeout=1).read()
                return self
            except OSError:
                time.sleep(0.1)
        self.__exit__()  # stopped by PID also when it did not come up
        raise RuntimeError("tolv serve did not start")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def get(self, path):
        return raw_request(self.base, path)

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

    def metrics(self):
        with urllib.request.urlopen(self.base + "/metrics", timeout=30) as response:
            return response.headers.get("Content-Type"), response.read().decode()


def headless_chromium(width, height):
    """Debian's Chromium through its chromedriver, quiet on the network (only the pages asked for).
    Selenium is imported here: the Prometheus test runs without it."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
