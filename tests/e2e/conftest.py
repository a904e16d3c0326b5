"""Fixtures shared by the end-to-end tests.

Every test gets a sandbox: a temporary folder into which every path of the program is redirected
(settings roots, program folder, runtime folder, systemd folder, HOME and XDG folders), with
tests/support/fake_systemctl.sh standing in for systemctl: it records its arguments and changes
nothing. Programs draw offscreen, or on a private Xvfb display for the tests that take the
xdisplay fixture. The program is started from $ZUL_BIN_DIR against the reference update server
on 127.0.0.1; start_zul refuses to run it unless the sandbox's UpdateServer points at 127.0.0.1,
so nothing ever leaves this machine.
"""
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.request

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xdisplay import XDisplay, stop_process, wait_for  # noqa: E402  (wait_for: the tests' polling helper too)

LOCAL_PREFIXES = ("http://127.0.0.1:", "http://127.0.0.1/", "https://127.0.0.1:",
                  "https://127.0.0.1/")
REDIRECTED = [
    ("ZUL_MACHINE_DIR", "machine"),
    ("ZUL_USER_DIR", "user"),
    ("ZUL_HOME", "home"),
    ("ZUL_SYSTEMD_DIR", "systemd"),
    ("ZUL_SYSTEMD_PACKAGED_DIR", "units"),
    ("HOME", "homedir"),
    ("XDG_CONFIG_HOME", "config"),
    ("XDG_DATA_HOME", "data"),
    ("XDG_RUNTIME_DIR", "xdgrun"),
    ("XDG_STATE_HOME", "state"),
]
# curl honours these; a test run must never be sent through a proxy of the machine.
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy",
                   "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY")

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


def stays_false(predicate, timeout):
    """Whether predicate stays false for timeout seconds; gives up at its first true value."""
    return wait_for(predicate, timeout) is None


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
        # The tests' one systemctl stand-in; ZUL_FAKE_SYSTEMCTL_STATE sets what is-active says.
        self.systemctl_calls = os.path.join(self.dir, "systemctl.calls")
        self.env["ZUL_SYSTEMCTL"] = os.path.join(source_dir(), "tests", "support",
                                                 "fake_systemctl.sh")
        self.env["ZUL_FAKE_SYSTEMCTL_CALLS"] = self.systemctl_calls
        for unset in ("ZUL_FAKE_SYSTEMCTL_STATE", "ZUL_FAKE_SYSTEMCTL_FAIL",
                      "ZUL_USER_RUNTIME_ROOT"):
            self.env.pop(unset, None)
        self.env["QT_QPA_PLATFORM"] = "offscreen"
        # Log lines carry the plain time stamps the tests read, whatever locale the machine has;
        # a test of another locale sets its own.
        self.env.pop("LC_ALL", None)
        self.env["LC_TIME"] = "C"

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

    def __init__(self, command, env, out_path, err_path, wrapped=False, **popen):
        self.out_path, self.err_path = out_path, err_path
        # Under faketime the program is the wrapper's child; a session of its own lets stop()
        # end the program, the wrapper and any task they started together.
        self.wrapped = wrapped
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            super().__init__(command, env=env, stdout=out, stderr=err, start_new_session=True,
                             **popen)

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
        stop_process(self.proc)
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
def xdisplay(sandbox):
    """A private X display (Xvfb) for the real window: from here on the sandbox's programs draw
    on it through xcb. Ask for it before start_zul, so that the programs end before it does."""
    display = XDisplay(sandbox.path("xvfb.log"))
    sandbox.env = display.env(sandbox.env)
    yield display
    display.close()


@pytest.fixture
def zulreg(sandbox):
    """Runs the settings tool in the sandbox; returns the CompletedProcess (text output).
    inside: a MountNamespace to run it in."""
    tool = os.path.join(bin_dir(), "tools", "zul-reg")

    def run(*args, check=False, inside=None):
        prefix = inside.prefix() if inside else []
        result = subprocess.run([*prefix, tool, *args], env=sandbox.env, capture_output=True,
                                text=True, timeout=30)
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


class MountNamespace:
    """A private mount namespace, held open by a sleeping process: mounts made in it (a
    read-only bind, a tiny tmpfs) are seen only by the commands run in it, never by the machine."""

    def __init__(self, sandbox):
        self.env = sandbox.env
        self.holder = subprocess.Popen(["unshare", "--mount", "--propagation", "private",
                                        "sleep", "600"], stderr=subprocess.PIPE)
        own = os.readlink("/proc/self/ns/mnt")

        def entered():
            try:
                return os.readlink(f"/proc/{self.holder.pid}/ns/mnt") != own
            except OSError:
                return self.holder.poll() is not None

        wait_for(entered, timeout=10)
        if self.holder.poll() is not None:
            reason = self.holder.stderr.read().decode("utf-8", "replace").strip()
            pytest.skip(f"no private mount namespace here: {reason}")

    def prefix(self):
        """The command prefix that runs a program inside the namespace."""
        return ["nsenter", f"--target={self.holder.pid}", "--mount", "--"]

    def run(self, *command):
        """Runs a command inside the namespace; fails the test when it fails."""
        result = subprocess.run([*self.prefix(), *command], env=self.env, capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            pytest.fail(f"{' '.join(command)} failed in the mount namespace: {result.stderr}")
        return result

    def close(self):
        self.holder.kill()
        self.holder.wait()
        self.holder.stderr.close()


@pytest.fixture
def mount_namespace(sandbox):
    if os.geteuid() != 0:
        pytest.skip("mounting in a private namespace needs root")
    namespace = MountNamespace(sandbox)
    yield namespace
    namespace.close()


@pytest.fixture
def start_zul(sandbox, zulreg):
    """Starts app/zul in the sandbox and returns its ZulProcess.

    faketime: a faketime time setting such as "@2026-12-21 10:00:00 x60" runs it under faketime -f.
    inside: a MountNamespace to run it in. Further keywords go to subprocess.Popen (cwd=...).
    Every process still running at the end of the test gets SIGTERM, then SIGKILL.
    """
    started = []
    program = os.path.join(bin_dir(), "app", "zul")

    def start(*args, faketime=None, inside=None, **popen):
        _check_stays_local(zulreg)
        command = [*(inside.prefix() if inside else []), program, *args]
        if faketime:
            command = ["faketime", "-f", faketime, *command]
        n = len(started)
        env = sandbox.env
        if faketime:
            # libfaketime 0.9.10 scales a ppoll time-out only when it is a second or longer, so
            # under Qt's own loop, which waits with ppoll, every shorter wait lasts 25 or 60 times
            # too long in the faked time. GLib's loop waits with poll, whose time-outs it always
            # scales; an empty QT_NO_GLIB keeps that loop, and the program leaves it as it is.
            env = {"QT_NO_GLIB": "", **env}
        proc = ZulProcess(command, env, sandbox.path(f"zul-{n}.out"),
                          sandbox.path(f"zul-{n}.err"), wrapped=bool(faketime), **popen)
        started.append(proc)
        return proc

    yield start
    for proc in started:
        proc.stop()
