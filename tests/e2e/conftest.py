"""Fixtures shared by the end-to-end tests.

Every test gets a sandbox: a temporary folder into which every path of the program is redirected
(settings roots, program folder, runtime folder, systemd folder, HOME and XDG folders), with a
stand-in for systemctl that only records its arguments. The program is started from
$ZUL_BIN_DIR against the reference update server on 127.0.0.1; start_zul refuses to run it
unless the sandbox's UpdateServer points at 127.0.0.1, so nothing ever leaves this machine.
"""
import json
import os
import pwd
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import urllib.request

import pytest

LOCAL_PREFIXES = ("http://127.0.0.1:", "http://127.0.0.1/", "https://127.0.0.1:",
                  "https://127.0.0.1/")
REDIRECTED = [
    ("ZUL_MACHINE_DIR", "machine"),
    ("ZUL_USER_DIR", "user"),
    ("ZUL_HOME", "home"),
    ("ZUL_SYSTEMD_DIR", "systemd"),
    ("HOME", "homedir"),
    ("XDG_CONFIG_HOME", "config"),
    ("XDG_DATA_HOME", "data"),
    ("XDG_RUNTIME_DIR", "xdgrun"),
]
# curl honours these; a test run must never be sent through a proxy of the machine.
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy",
                   "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY")

SYSTEMCTL_STUB = """#!/bin/sh
printf '%s\\n' "$*" >> "{calls}"
if [ "$1" = "is-active" ]; then
  echo inactive
  exit 3
fi
exit 0
"""


def _required_env(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set; run the end-to-end tests through CTest")
    return value


def bin_dir():
    return _required_env("ZUL_BIN_DIR")


def source_dir():
    return _required_env("ZUL_SOURCE_DIR")


def read_text(path):
    """The whole file as text (UTF-8, undecodable bytes replaced); empty when missing."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")
    except FileNotFoundError:
        return ""


def log_lines(path):
    """The log file split at its CR LF line ends, without the ends."""
    text = read_text(path)
    lines = text.split("\r\n")
    return lines[:-1] if lines and lines[-1] == "" else lines


def log_messages(path):
    """The message texts of the log file, with the "[date time] " prefix removed."""
    result = []
    for line in log_lines(path):
        close = line.find("] ")
        result.append(line[close + 2:] if line.startswith("[") and close > 0 else line)
    return result


def wait_for(predicate, timeout=15.0, step=0.05):
    """Polls predicate until it gives a true value; returns that value, or None on time-out."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


def wait_for_line(path, text, timeout=15.0):
    """Waits for a log line whose message contains text; returns the line or fails the test."""
    def found():
        return next((l for l in log_lines(path) if text in l), None)
    line = wait_for(found, timeout)
    if line is None:
        pytest.fail(f"no line with {text!r} in {path} after {timeout} s; the log holds:\n"
                    + read_text(path))
    return line


class Sandbox:
    def __init__(self, root):
        self.dir = str(root)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in PROXY_VARIABLES and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for var, sub in REDIRECTED:
            path = os.path.join(self.dir, sub)
            os.makedirs(path, exist_ok=True)
            os.chmod(path, 0o700)
            self.env[var] = path
        # Socket paths are limited to 107 bytes, which pytest's folders can exceed.
        self.runtime_dir = tempfile.mkdtemp(prefix="zul-run-")
        os.chmod(self.runtime_dir, 0o700)
        self.env["ZUL_RUNTIME_DIR"] = self.runtime_dir
        self.systemctl_calls = os.path.join(self.dir, "systemctl.calls")
        stub = os.path.join(self.dir, "systemctl")
        with open(stub, "w", encoding="utf-8") as f:
            f.write(SYSTEMCTL_STUB.format(calls=self.systemctl_calls))
        os.chmod(stub, stat.S_IRWXU)
        self.env["ZUL_SYSTEMCTL"] = stub
        self.env["QT_QPA_PLATFORM"] = "offscreen"

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    @property
    def home(self):
        """The program folder (ZUL_HOME): log files live here."""
        return self.env["ZUL_HOME"]

    @property
    def service_log(self):
        return os.path.join(self.home, "Service.log")

    @property
    def desktop_log(self):
        user = pwd.getpwuid(os.geteuid()).pw_name
        return os.path.join(self.home, f"Zul - {user}.log")

    @property
    def store_path(self):
        """The settings database the program uses: the machine store for root."""
        var = "ZUL_MACHINE_DIR" if os.geteuid() == 0 else "ZUL_USER_DIR"
        return os.path.join(self.env[var], "settings.db")

    def systemctl_log(self):
        """The argument lines the systemctl stand-in was called with, in order."""
        return read_text(self.systemctl_calls).splitlines()

    def close(self):
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class ZulProcess(subprocess.Popen):
    """A started program whose output goes to files, so a chatty run never blocks on a pipe."""

    def __init__(self, command, env, out_path, err_path, wrapped=False):
        self.out_path, self.err_path = out_path, err_path
        # Under faketime the program is the wrapper's child; a session of its own lets stop()
        # end the program, the wrapper and any task they started together.
        self.wrapped = wrapped
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            super().__init__(command, env=env, stdout=out, stderr=err, start_new_session=True)

    def program_pid(self):
        """The pid of zul itself: the wrapper's child under faketime."""
        if not self.wrapped:
            return self.pid
        try:
            with open(f"/proc/{self.pid}/task/{self.pid}/children", encoding="ascii") as f:
                children = f.read().split()
        except OSError:
            children = []
        return int(children[0]) if children else self.pid

    def stdout_text(self):
        return read_text(self.out_path)

    def stderr_text(self):
        return read_text(self.err_path)

    def stop(self, timeout=10):
        """SIGTERM, then SIGKILL when it does not end in time; returns the exit status."""
        if self.poll() is None:
            try:
                os.kill(self.program_pid(), signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.kill()
                self.wait()
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        return self.returncode


class RefServer:
    """The reference update server on 127.0.0.1, started for one test; with tls (a PEM file of
    certificate and key) its update port speaks TLS and url starts with https://."""

    def __init__(self, sandbox, accounts=None, tls=None):
        self.accounts = accounts or os.path.join(source_dir(), "tools", "refserver",
                                                 "demo_accounts.json")
        self.log = sandbox.path("refserver.log")
        err_path = sandbox.path("refserver.err")
        script = os.path.join(source_dir(), "tools", "refserver", "zul_refserver.py")
        with open(err_path, "wb") as err:
            self.proc = subprocess.Popen(
                ["/usr/bin/python3", script, "--port", "0", "--accounts", self.accounts,
                 "--log", self.log, "--control-port", "0", *(["--tls", tls] if tls else [])],
                stdout=subprocess.PIPE, stderr=err, text=True, env=sandbox.env)
        first = self.proc.stdout.readline().split()
        if len(first) != 5 or first[0] != "listening":
            self.close()
            pytest.fail(f"the reference server did not start: {first!r}\n" + read_text(err_path))
        self.port = int(first[2].rsplit(":", 1)[1])
        self.control_port = int(first[4].rsplit(":", 1)[1])
        self.url = f"{'https' if tls else 'http'}://127.0.0.1:{self.port}"
        self.err_path = err_path

    def control(self, path, body=None):
        """Calls the control API: POST with a JSON body, GET without one. Returns the reply text."""
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(f"http://127.0.0.1:{self.control_port}{path}", data=data,
                                         method="GET" if data is None else "POST")
        # An empty ProxyHandler: never through a proxy of the environment.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=10) as reply:
            return reply.read().decode("utf-8")

    def requests(self):
        """The decoded requests the server has logged so far."""
        return [json.loads(l) for l in read_text(self.log).splitlines() if l.strip()]

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


@pytest.fixture
def sandbox(tmp_path):
    box = Sandbox(tmp_path)
    yield box
    box.close()


@pytest.fixture
def refserver(sandbox):
    server = RefServer(sandbox)
    yield server
    server.close()


@pytest.fixture
def zulreg(sandbox):
    """Runs the settings tool in the sandbox; returns the CompletedProcess (text output)."""
    tool = os.path.join(bin_dir(), "tools", "zul-reg")

    def run(*args, check=False):
        result = subprocess.run([tool, *args], env=sandbox.env, capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            pytest.fail(f"zul-reg {' '.join(args)} failed ({result.returncode}): {result.stderr}")
        return result

    return run


def _check_stays_local(zulreg):
    server = zulreg("get", "UpdateServer").stdout.strip()
    if not server.startswith(LOCAL_PREFIXES):
        pytest.fail(f"refusing to start zul: UpdateServer is {server!r}, not on 127.0.0.1")
    # The keep-alive fetches public pages; it may run only through a proxy on this machine.
    stay_online = zulreg("get", "StayOnline")
    if stay_online.returncode == 0 and stay_online.stdout.strip() not in ("", "0"):
        proxy = zulreg("get", "ProxyAddress").stdout.strip()
        if proxy != "127.0.0.1":
            pytest.fail("refusing to start zul: StayOnline is on without a proxy on 127.0.0.1")


@pytest.fixture
def start_zul(sandbox, zulreg):
    """Starts app/zul in the sandbox and returns its ZulProcess.

    faketime: a faketime time setting such as "@2026-12-21 10:00:00 x60" runs it under faketime -f.
    Every process still running at the end of the test gets SIGTERM, then SIGKILL.
    """
    started = []
    program = os.path.join(bin_dir(), "app", "zul")

    def start(*args, faketime=None):
        _check_stays_local(zulreg)
        command = [program, *args]
        if faketime:
            command = ["faketime", "-f", faketime, *command]
        n = len(started)
        proc = ZulProcess(command, sandbox.env, sandbox.path(f"zul-{n}.out"),
                          sandbox.path(f"zul-{n}.err"), wrapped=bool(faketime))
        started.append(proc)
        return proc

    yield start
    for proc in started:
        proc.stop()
