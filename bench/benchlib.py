"""Shared pieces of the benchmarks (and of scripts/screenshots.py): a sandbox with every path
redirected, the reference update server on 127.0.0.1, and the program's executables. Nothing
here reaches past 127.0.0.1."""
import json
import os
import subprocess
import tempfile
import time
import urllib.request

BIN = os.environ["ZUL_BIN_DIR"]
SRC = os.environ["ZUL_SOURCE_DIR"]
ZUL = os.path.join(BIN, "app", "zul")
ZUL_REG = os.path.join(BIN, "tools", "zul-reg")
# curl honours these; a benchmark must never be sent through a proxy of the machine.
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy",
                   "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY")


class Sandbox:
    def __init__(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="zul-bench-")
        self.dir = self._tmp.name
        self.env = {k: v for k, v in os.environ.items()
                    if k not in PROXY_VARIABLES and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for var, sub in [("ZUL_MACHINE_DIR", "machine"), ("ZUL_USER_DIR", "user"),
                         ("ZUL_HOME", "home"), ("ZUL_RUNTIME_DIR", "run"),
                         ("ZUL_SYSTEMD_DIR", "systemd"), ("HOME", "homedir"),
                         ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_RUNTIME_DIR", "xdgrun")]:
            path = os.path.join(self.dir, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[var] = path
        self.env["ZUL_SYSTEMCTL"] = "/bin/false"
        self.env["QT_QPA_PLATFORM"] = "offscreen"

    def reg(self, *args):
        subprocess.run([ZUL_REG, *args], env=self.env, check=True, capture_output=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def close(self):
        self._tmp.cleanup()


class RefServer:
    def __init__(self, sandbox, accounts=None):
        accounts = accounts or os.path.join(SRC, "tools", "refserver", "demo_accounts.json")
        self.log = sandbox.path("refserver.log")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SRC, "tools", "refserver", "zul_refserver.py"),
             "--port", "0", "--control-port", "0", "--accounts", accounts, "--log", self.log],
            stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().split()
        self.port = int(line[2].rsplit(":", 1)[1])
        self.control_port = int(line[4].rsplit(":", 1)[1])
        self.url = f"http://127.0.0.1:{self.port}"

    def control(self, path, body):
        """POSTs a JSON body to the control API (fault modes, accounts, address page)."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.control_port}{path}",
                                         data=json.dumps(body).encode("utf-8"), method="POST")
        # An empty ProxyHandler: never through a proxy of the environment.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=10) as reply:
            reply.read()

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(l) for l in f if l.strip()]

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def wait_for(predicate, timeout=30.0, step=0.005):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


def row(name, value, unit):
    print(f"{name}\t{value}\t{unit}", flush=True)
