"""zul -uninstall in the sandbox: the program runs from a copy of the executable in the sandbox's
program folder (ZUL_HOME), with an autostart entry, a menu folder, the service's unit file and
settings in the machine store, and is answered on a terminal (a pty). Only root manages the
service and the machine store, so these tests run as root; the user without the rights is the
user nobody. The real message box is driven on Xvfb in the last test."""
import os
import pty
import select
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

from conftest import bin_dir, log_messages, read_text, stays_false, wait_for
from test_desktop_window import MAIN, with_account

CAPTION = "Tovira Zul v2.1.4"
QUESTION = ("Are you sure you wish to uninstall Tovira Zul v2.1.4?  This will remove all files and "
            "settings used by this application and dynamic updates will no longer be performed.")
NEEDS_ROOT = ("Because the Tovira Zul Service is installed, to continue uninstalling you will need "
              "to log in as a system administror.  Please do so if you wish to continue "
              "uninstaltion.")
COMPLETE = "Uninstall complete."
STARTED, ENDING = "***Logging started.***", "***Logging ending.***"
UNIT = "ToviraZulService.service"
NOBODY = 65534

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="the uninstaller's world needs root")


class Terminal:
    """A program on a terminal of its own (pty.fork, so the terminal is its controlling one), as
    a user runs it: expect() reads its output, send() types. The program stays unreaped until
    wait(): a removal script that waits for it to end keeps waiting until then."""

    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.output = ""
        self.closed = False

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # EIO: nobody holds the terminal any more
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.output += chunk.decode("utf-8", "replace")
        return True

    def expect(self, text, timeout=30):
        end = time.monotonic() + timeout
        while text not in self.output:
            left = end - time.monotonic()
            if self.closed or left <= 0:
                pytest.fail(f"the terminal never showed {text!r}; it shows:\n{self.output}")
            self._read(left)

    def send(self, text):
        os.write(self.fd, text.encode("utf-8"))

    def read_to_end(self, timeout=60):
        end = time.monotonic() + timeout
        while not self.closed:
            if time.monotonic() >= end:
                pytest.fail(f"the program kept its terminal open:\n{self.output}")
            self._read(end - time.monotonic())
        return self.output

    def wait(self):
        """Reads to the end, reaps the program and returns its exit status."""
        self.read_to_end()
        os.close(self.fd)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


class Installation:
    """What an installed program leaves on the computer, in the sandbox's folders."""

    def __init__(self, home, config, data, systemd):
        self.program = os.path.join(home, "zul")
        self.script = os.path.join(home, "Rem.sh")
        self.autostart = os.path.join(config, "autostart", "Tovira Zul.desktop")
        self.menu = os.path.join(data, "applications", "Tovira")
        self.unit = os.path.join(systemd, UNIT)
        shutil.copy2(os.path.join(bin_dir(), "app", "zul"), self.program)
        for path in (self.autostart, os.path.join(self.menu, "Tovira Zul.desktop")):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Tovira Zul\nExec=zul\n")
        with open(self.unit, "w", encoding="utf-8") as f:
            f.write("[Service]\nExecStart=zul -service\n")

    def add_desktop_module(self):
        """The module that draws the message boxes, beside the program as in the build tree."""
        shutil.copy2(os.path.join(bin_dir(), "app", "zul-desktop.so"),
                     os.path.dirname(self.program))

    def files_kept(self):
        """The program, the autostart entry and the menu folder are there, no removal script."""
        return all(os.path.exists(p) for p in (self.program, self.autostart, self.menu)) \
            and not os.path.exists(self.script)

    def untouched(self):
        return self.files_kept() and os.path.exists(self.unit)


@pytest.fixture
def installed(sandbox, refserver, zulreg):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    zulreg("set", r"Tasks\0\Command", "sz", "echo %IP", check=True)
    env = sandbox.env
    return Installation(sandbox.home, env["XDG_CONFIG_HOME"], env["XDG_DATA_HOME"],
                        env["ZUL_SYSTEMD_DIR"])


def uninstaller_env(sandbox, service_state):
    """The sandbox without a display, so that the uninstaller asks on its terminal."""
    env = dict(sandbox.env)
    env.pop("DISPLAY", None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["ZUL_FAKE_SYSTEMCTL_STATE"] = service_state
    return env


def settings_left(zulreg):
    return zulreg("--machine", "list").stdout + zulreg("--machine", "list", "Tasks").stdout


@pytest.fixture
def terminals():
    started = []
    yield lambda argv, env: started.append(Terminal(argv, env)) or started[-1]
    for term in started:
        term.kill()


def test_yes_closes_both_copies_before_it_removes_anything_and_the_script_removes_the_program(
        sandbox, installed, zulreg, xdisplay, start_zul, terminals):
    # Two copies on the one display: the first in the sandbox's runtime folder, the second in
    # root's folder below the stand-in for /run/user, where it does not see the first (each copy
    # looks only in its own folder) and where the root uninstaller looks for every user's copy.
    with_account(zulreg)
    users = tempfile.mkdtemp(prefix="zul-users-")
    try:
        os.mkdir(os.path.join(users, "0"), 0o700)
        first = start_zul()
        xdisplay.find_window(MAIN)
        sandbox.env["ZUL_RUNTIME_DIR"] = os.path.join(users, "0", "tovira-zul")
        second = start_zul()
        sandbox.env["ZUL_RUNTIME_DIR"] = sandbox.runtime_dir
        assert wait_for(lambda: len(xdisplay.windows(MAIN)) == 2), "two windows"
        # The second copy cannot answer yet: the uninstaller must wait for it.
        os.kill(second.program_pid(), signal.SIGSTOP)

        env = uninstaller_env(sandbox, "active")
        env["ZUL_USER_RUNTIME_ROOT"] = users
        term = terminals([installed.program, "-uninstall"], env)
        # The terminal shows line ends as CR LF.
        term.expect(f"{CAPTION}\r\n{QUESTION} [y/N] ")
        term.send("y\n")

        assert wait_for(lambda: "daemon-reload" in sandbox.systemctl_log()), sandbox.systemctl_log()
        assert sandbox.systemctl_log() == [f"is-active {UNIT}", f"is-active {UNIT}",
                                           f"stop --no-block {UNIT}", f"disable {UNIT}",
                                           "daemon-reload"]
        assert not os.path.exists(installed.unit)
        assert first.wait(timeout=30) == 0
        assert stays_false(lambda: not installed.files_kept() or "UpdateServer" not in
                           settings_left(zulreg), 2.0), "nothing goes while a copy is open"
        assert second.poll() is None

        os.kill(second.program_pid(), signal.SIGCONT)
        assert second.wait(timeout=30) == 0
        term.expect(COMPLETE)
        term.read_to_end()
        assert xdisplay.windows(MAIN) == []
        assert not os.path.exists(installed.autostart)
        assert not os.path.exists(installed.menu)
        assert settings_left(zulreg) == ""
        assert zulreg("--machine", "get", "UpdateServer").returncode == 1

        # The uninstaller has ended but is not reaped yet: the script waits for it.
        home = sandbox.home + "/"
        quoted = "'" + home + "'"
        assert read_text(installed.script).splitlines() == [
            "#!/bin/sh", f"cd -- {quoted} || exit 1",
            f"while kill -0 {term.pid} 2>/dev/null; do sleep 1; done",
            "rm -f -- 'zul'", "if [ -e 'zul' ]; then exit 1; fi", "rm -f Events.log",
            "rm -f ReadMe.txt", "rm -f Rem.sh", "cd ..", f"rmdir -- {quoted}"]
        assert stays_false(lambda: not os.path.exists(installed.program), 1.5)
        assert term.wait() == 0
        assert wait_for(lambda: not os.path.exists(installed.script)), "the script removes itself"
        assert not os.path.exists(installed.program)
        # The logs of the copies and the uninstaller are not the script's to delete: the folder
        # stays with them.
        left = os.listdir(sandbox.home)
        assert os.path.basename(sandbox.desktop_log) in left
        assert all(name.endswith(".log") for name in left), left
    finally:
        shutil.rmtree(users, ignore_errors=True)


@pytest.mark.parametrize("answer", ["n", "", "yess"])
def test_any_answer_but_yes_changes_nothing(sandbox, installed, zulreg, terminals, answer):
    before = settings_left(zulreg)
    term = terminals([installed.program, "-uninstall"], uninstaller_env(sandbox, "active"))
    term.expect("[y/N] ")
    term.send(answer + "\n")
    assert term.wait() == 1
    assert COMPLETE not in term.output
    assert installed.untouched()
    assert settings_left(zulreg) == before
    assert sandbox.systemctl_log() == [f"is-active {UNIT}"]
    assert log_messages(sandbox.desktop_log) == [STARTED, ENDING]


def test_a_stopped_service_does_not_stop_the_uninstall(sandbox, installed, zulreg, terminals):
    term = terminals([installed.program, "-uninstall"], uninstaller_env(sandbox, "inactive"))
    term.expect("[y/N] ")
    term.send("yes\n")
    assert term.wait() == 0
    assert COMPLETE in term.output
    assert sandbox.systemctl_log() == [f"is-active {UNIT}", f"is-active {UNIT}",
                                       f"disable {UNIT}", "daemon-reload"]
    assert not os.path.exists(installed.unit)
    assert not os.path.exists(installed.autostart)
    assert wait_for(lambda: not os.path.exists(installed.program))


def test_a_packaged_unit_is_disabled_and_stays(sandbox, installed, zulreg, terminals):
    os.remove(installed.unit)
    packaged = os.path.join(sandbox.env["ZUL_SYSTEMD_PACKAGED_DIR"], UNIT)
    os.makedirs(os.path.dirname(packaged), exist_ok=True)
    with open(packaged, "w", encoding="utf-8") as f:
        f.write("[Service]\nExecStart=/usr/bin/zul -service\n")
    wanted = os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], "multi-user.target.wants", UNIT)
    os.makedirs(os.path.dirname(wanted))
    os.symlink(packaged, wanted)
    term = terminals([installed.program, "-uninstall"], uninstaller_env(sandbox, "active"))
    term.expect("[y/N] ")
    term.send("y\n")
    assert term.wait() == 0
    assert sandbox.systemctl_log() == [f"is-active {UNIT}", f"is-active {UNIT}",
                                       f"stop --no-block {UNIT}", f"is-enabled {UNIT}",
                                       f"is-enabled {UNIT}", f"disable {UNIT}"]
    assert not os.path.lexists(wanted)
    assert os.path.exists(packaged)


def test_without_a_display_or_a_terminal_it_refuses_and_changes_nothing(sandbox, installed,
                                                                        zulreg):
    before = settings_left(zulreg)
    result = subprocess.run([installed.program, "-uninstall"],
                            env=uninstaller_env(sandbox, "active"), stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 1
    assert result.stderr == ("zul: -uninstall asks for confirmation on the display or on a "
                             "terminal, and here is neither; nothing was changed.\n")
    assert installed.untouched()
    assert settings_left(zulreg) == before
    assert sandbox.systemctl_log() == []


@pytest.fixture
def nobody_sandbox(sandbox):
    """Folders of the user nobody, outside the sandbox (which only root may enter)."""
    base = tempfile.mkdtemp(prefix="zul-nobody-")
    os.chmod(base, 0o755)
    env = dict(sandbox.env)
    for var, sub in [("ZUL_HOME", "home"), ("ZUL_USER_DIR", "user"), ("HOME", "homedir"),
                     ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("ZUL_RUNTIME_DIR", "run"), ("XDG_RUNTIME_DIR", "xdgrun")]:
        path = os.path.join(base, sub)
        os.mkdir(path, 0o700)
        os.chown(path, NOBODY, NOBODY)
        env[var] = path
    env["ZUL_MACHINE_DIR"] = os.path.join(base, "machine")
    env["ZUL_SYSTEMD_DIR"] = os.path.join(base, "systemd")
    env["ZUL_SYSTEMD_PACKAGED_DIR"] = os.path.join(base, "units")
    env["ZUL_FAKE_SYSTEMCTL_CALLS"] = os.path.join(base, "systemctl.calls")
    for path in (env["ZUL_MACHINE_DIR"], env["ZUL_SYSTEMD_DIR"]):
        os.mkdir(path, 0o755)
    with open(env["ZUL_FAKE_SYSTEMCTL_CALLS"], "w", encoding="utf-8"):
        pass
    os.chown(env["ZUL_FAKE_SYSTEMCTL_CALLS"], NOBODY, NOBODY)
    yield base, env
    shutil.rmtree(base, ignore_errors=True)


def test_a_user_without_the_rights_is_warned_while_the_service_runs(sandbox, nobody_sandbox,
                                                                     terminals):
    base, env = nobody_sandbox
    as_nobody = ["/usr/bin/setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    subprocess.run([*as_nobody, os.path.join(bin_dir(), "tools", "zul-reg"), "set",
                    "UpdateServer", "sz", "http://127.0.0.1:9/"], env=env, check=True, timeout=30)
    installed = Installation(env["ZUL_HOME"], env["XDG_CONFIG_HOME"], env["XDG_DATA_HOME"],
                             env["ZUL_SYSTEMD_DIR"])
    env = dict(env)
    env.pop("DISPLAY", None)
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["ZUL_FAKE_SYSTEMCTL_STATE"] = "active"

    term = terminals([*as_nobody, installed.program, "-uninstall"], env)
    assert term.wait() == 1
    assert f"zul: {CAPTION}: {NEEDS_ROOT}" in term.output
    assert "[y/N]" not in term.output
    assert installed.untouched()
    assert read_text(env["ZUL_FAKE_SYSTEMCTL_CALLS"]).splitlines() == [f"is-active {UNIT}"]
    assert log_messages(os.path.join(env["ZUL_HOME"], "Zul - nobody.log")) == [STARTED, ENDING]


def test_the_message_box_says_no_unless_yes_is_chosen(sandbox, installed, zulreg, xdisplay):
    installed.add_desktop_module()
    env = dict(sandbox.env)
    env["ZUL_FAKE_SYSTEMCTL_STATE"] = "inactive"

    def start():
        # No terminal: the display alone asks.
        return subprocess.Popen([installed.program, "-uninstall"], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    proc = start()
    box = xdisplay.find_window(CAPTION)
    xdisplay.wait_settled(box)
    xdisplay.save_picture(box, sandbox.path("question.png"))
    # Return presses the default button, No.
    xdisplay.key(box, "Return")
    assert proc.wait(timeout=30) == 1
    assert installed.untouched()

    proc = start()
    box = xdisplay.find_window(CAPTION)
    xdisplay.key(box, "alt+y")
    assert xdisplay.wait_gone(box)
    done = xdisplay.find_window(CAPTION)
    assert wait_for(lambda: not os.path.exists(installed.autostart))
    xdisplay.key(done, "Return")
    assert proc.wait(timeout=30) == 0
    assert wait_for(lambda: not os.path.exists(installed.program))
