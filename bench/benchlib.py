"""Shared pieces of the benchmarks (and of scripts/screenshots.py): a sandbox with every path
redirected, the reference update server on 127.0.0.1, and the program's executables. Nothing
here reaches past 127.0.0.1."""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

BIN = os.environ["ZUL_BIN_DIR"]
SRC = os.environ["ZUL_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SRC, "tools"))
from xdisplay import stop_process  # noqa: E402,F401  (one way to end a process)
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
                         ("ZUL_SYSTEMD_DIR", "systemd"), ("ZUL_SYSTEMD_PACKAGED_DIR", "units"),
                         ("HOME", "homedir"),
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
    def __init__(self, sandbox, accounts=None, prefix=()):
        """prefix runs the server through another command (a network namespace)."""
        accounts = accounts or os.path.join(SRC, "tools", "refserver", "demo_accounts.json")
        self.log = sandbox.path("refserver.log")
        self.proc = subprocess.Popen(
            [*prefix, "/usr/bin/python3", os.path.join(SRC, "tools", "refserver", "zul_refserver.py"),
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


def median(samples):
    ordered = sorted(samples)
    return ordered[len(ordered) // 2]


def tasks(pid):
    return os.listdir(f"/proc/{pid}/task")


def cpu_ns(pid):
    """CPU time of every live thread of the process, in nanoseconds (schedstat counts exact run
    time; the clock ticks of /proc/PID/stat are 10 ms, too coarse for an idle minute)."""
    total = 0
    for tid in tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat", encoding="ascii") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def voluntary_switches(pid):
    """Voluntary context switches of every live thread: each is a sleep the thread woke from."""
    total = 0
    for tid in tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/status", encoding="ascii") as f:
                total += next(int(l.split()[1]) for l in f
                              if l.startswith("voluntary_ctxt_switches:"))
        except FileNotFoundError:
            pass
    return total


def memory_kib(pid):
    """Rss, Pss and Private_Dirty of the whole process, from smaps_rollup."""
    wanted = {"Rss:", "Pss:", "Private_Dirty:"}
    values = {}
    with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] in wanted:
                values[parts[0].rstrip(":")] = int(parts[1])
    return values


def mapped_libraries(pid):
    """The shared objects mapped into the process, by file name, sorted."""
    names = set()
    with open(f"/proc/{pid}/maps", encoding="ascii") as f:
        for line in f:
            parts = line.split(None, 5)
            if len(parts) == 6 and ".so" in os.path.basename(parts[5].strip()):
                names.add(os.path.basename(parts[5].strip()))
    return sorted(names)


def note(text):
    """A line printed under the table, not a figure."""
    print(f"#\t{text}", flush=True)


BENCH_USER, BENCH_PASSWORD = "bench@example.com", "bench"


def many_host_names(count):
    return [f"host{i:04d}.dyn.example" for i in range(count)]


def many_hosts_accounts(sandbox, count):
    """An accounts file for the reference server: one account with count hosts and no daily
    limit that a benchmark could reach."""
    path = sandbox.path("accounts.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"accounts": [{"email": BENCH_USER, "password": BENCH_PASSWORD,
                                 "hosts": [{"name": n} for n in many_host_names(count)]}],
                   "max_updates_per_day": 1000000}, f)
    return path
