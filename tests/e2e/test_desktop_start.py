"""The desktop start before the window system: a second copy needs no display to nudge the
running one, a first copy without a display says so and ends, and the desktop module that a
window needs loads from a folder nobody else may write to, or the start names it and ends."""
import contextlib
import os
import shutil
import subprocess

import pytest

from conftest import (_check_stays_local, bin_dir, log_messages, read_text, stop_process,
                      wait_for)
from test_desktop import NAS_CURRENT, NAS_UPDATED, desktop_account  # noqa: F401 (a fixture)
from test_spine import ALREADY_RUNNING, ENDING, STARTED, window_socket
from test_uninstall import installed, terminals  # noqa: F401 (fixtures)

NO_DISPLAY = 'zul: no display to open the window on; run it on a desktop, or use "zul -service"\n'


@contextlib.contextmanager
def without_display(sandbox, **variables):
    """The programs started inside see no usable display: no Qt platform of their own, and only
    the display variables given (the sandbox never passes the machine's on)."""
    saved = sandbox.env
    sandbox.env = {k: v for k, v in saved.items() if k != "QT_QPA_PLATFORM"}
    sandbox.env.update(variables)
    try:
        yield
    finally:
        sandbox.env = saved


def is_subsequence(wanted, lines):
    it = iter(lines)
    return all(any(line == w for line in it) for w in wanted)


def test_a_second_start_without_a_display_nudges_the_running_copy(
        sandbox, refserver, desktop_account, start_zul):  # noqa: F811
    first = start_zul()
    assert wait_for(lambda: NAS_UPDATED in log_messages(sandbox.desktop_log), 30), \
        first.stderr_text() + read_text(sandbox.desktop_log)
    assert wait_for(lambda: os.path.exists(window_socket(sandbox)))

    with without_display(sandbox):
        second = start_zul()
        assert second.wait(timeout=20) == 0, second.stderr_text()
    assert second.stderr_text() == ""
    # The nudge starts a round in the running copy, which finds the address current.
    assert wait_for(lambda: NAS_CURRENT in log_messages(sandbox.desktop_log), 30), \
        read_text(sandbox.desktop_log)
    messages = log_messages(sandbox.desktop_log)
    assert messages.count(STARTED) == 2
    assert is_subsequence([STARTED, STARTED, ALREADY_RUNNING, ENDING], messages), messages
    assert first.poll() is None


@pytest.mark.parametrize("variables", [
    {},
    {"DISPLAY": ":9731"},  # a display whose server has gone
    {"WAYLAND_DISPLAY": "wayland-9731"},
    {"QT_QPA_PLATFORM": "xcb"},
], ids=["none", "gone-x", "gone-wayland", "xcb"])
def test_a_first_start_without_a_display_says_so_and_ends(sandbox, refserver, zulreg, start_zul,
                                                           variables):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    with without_display(sandbox, **variables):
        proc = start_zul()
        assert proc.wait(timeout=20) == 1
    assert proc.stderr_text() == NO_DISPLAY
    assert not os.path.exists(sandbox.desktop_log)
    assert refserver.requests() == []


def start_copy(folder, sandbox, zulreg):
    """Runs a copy of zul from folder in the sandbox, as a desktop start; returns the result."""
    _check_stays_local(zulreg)
    return subprocess.run([os.path.join(folder, "zul")], env=sandbox.env, capture_output=True,
                          text=True, timeout=30)


@pytest.fixture
def copied_program(sandbox, refserver, zulreg, program_copy):
    """A folder of its own (0755) holding a copy of zul without its module."""
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    os.remove(program_copy.module)
    return program_copy.folder


def test_a_module_that_is_no_module_is_named_with_the_loaders_reason(
        sandbox, refserver, zulreg, copied_program):
    module = os.path.join(copied_program, "zul-desktop.so")
    with open(module, "w") as f:
        f.write("not a module\n")
    result = start_copy(copied_program, sandbox, zulreg)
    assert result.returncode == 1
    assert result.stderr.startswith(f"zul: cannot load {module}: {module}: "), result.stderr
    assert result.stderr.count("\n") == 1, result.stderr
    assert not os.path.exists(sandbox.desktop_log)
    assert refserver.requests() == []


def test_a_module_in_a_folder_others_may_write_to_is_not_loaded(
        sandbox, refserver, zulreg, desktop_account, copied_program):  # noqa: F811
    module = os.path.join(copied_program, "zul-desktop.so")
    shutil.copy2(os.path.join(bin_dir(), "app", "zul-desktop.so"), module)
    os.chmod(copied_program, 0o777)
    result = start_copy(copied_program, sandbox, zulreg)
    assert result.returncode == 1
    assert result.stderr == (f"zul: refusing to load {module}: {copied_program}: "
                             "others may write to it\n")
    assert not os.path.exists(sandbox.desktop_log)

    # The same module from a folder that is the user's alone opens the window.
    os.chmod(copied_program, 0o755)
    _check_stays_local(zulreg)
    proc = subprocess.Popen([os.path.join(copied_program, "zul")], env=sandbox.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        assert wait_for(lambda: os.path.exists(window_socket(sandbox)), 30)
    finally:
        stop_process(proc)


DESKTOP_LIBRARIES = ("libQt6Gui", "libQt6Widgets", "libX11", "libxcb", "libEGL", "libGLX",
                     "zul-desktop.so")


def mapped_desktop_libraries(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8") as f:
        paths = {line.split()[-1] for line in f if "/" in line}
    return sorted({os.path.basename(p) for p in paths
                   if os.path.basename(p).startswith(DESKTOP_LIBRARIES)})


def test_the_service_maps_no_desktop_library_and_the_window_maps_its_module(
        sandbox, refserver, zulreg, start_zul):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    service = start_zul("-service")
    assert wait_for(lambda: refserver.requests(), 30), service.stderr_text()
    assert mapped_desktop_libraries(service.pid) == []

    desktop = start_zul()
    assert wait_for(lambda: os.path.exists(window_socket(sandbox)), 30), desktop.stderr_text()
    mapped = mapped_desktop_libraries(desktop.pid)
    assert "zul-desktop.so" in mapped and any(n.startswith("libQt6Widgets") for n in mapped)


@pytest.mark.skipif(os.geteuid() != 0, reason="the uninstaller's world needs root")
def test_an_uninstaller_on_a_display_without_its_module_asks_on_the_terminal(
        sandbox, installed, xdisplay, terminals):  # noqa: F811
    # The copy loses the module beside it, and none is installed in the library folder that the
    # presets' builds name.
    installed_module = "/usr/local/lib/tovira-zul/zul-desktop.so"
    if os.path.exists(installed_module):
        pytest.skip(f"{installed_module} is installed here")
    os.remove(installed.module)
    env = dict(sandbox.env, ZUL_FAKE_SYSTEMCTL_STATE="inactive")
    term = terminals([installed.program, "-uninstall"], env)
    term.expect("zul: cannot load /")
    term.expect("/tovira-zul/zul-desktop.so: ")
    term.expect("[y/N] ")
    term.send("n\n")
    assert term.wait() == 1
    assert installed.untouched()
