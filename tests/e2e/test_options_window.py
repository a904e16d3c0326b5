"""The Options dialog of the real program under Xvfb, driven with the keyboard and the mouse as a
user drives it: OK writes what the controls show and nothing else, Cancel leaves the store as it
was however the task list was changed, and the service box installs, starts, stops and removes
the service through the systemctl stand-in for root only. The rules of the single controls are
tested in tests/gui."""
import os
import pwd
import shutil
import tempfile

import pytest

from conftest import REDIRECTED, Sandbox, log_messages, read_text, wait_for, wait_for_line
from test_desktop_window import CHECKING, M1, MAIN, DesktopWindow, with_account

DIALOG = "選項"
TASKS = [("Backup", "/usr/bin/backup %IP", "開啟", 1, 0),
         ("Chime", "/usr/share/sounds/chime.wav", "播放", 0, 1),
         ("Report", "report.txt", "列印", 1, 0)]
SCHEDULE_GREEN = (0, 128, 0)


def store_tasks(zulreg, tasks):
    for n, (name, command, verb, checked, service) in enumerate(tasks):
        for value, kind, data in [("Name", "sz", name), ("Command", "sz", command),
                                  ("RunHow", "sz", verb), ("Checked", "dword", checked),
                                  ("RunAsService", "dword", service)]:
            zulreg("set", f"Tasks\\{n}\\{value}", kind, str(data), check=True)


def listing(zulreg, key=None):
    """zul-reg list as {name: (type, value)} and the subkeys."""
    out = zulreg("list", *([key] if key else []), check=True).stdout
    values, subkeys = {}, []
    for line in out.splitlines():
        if line.endswith("\\"):
            subkeys.append(line[:-1])
        else:
            name, kind, value = line.split("\t")
            values[name] = (kind, value)
    return values, subkeys


def store_snapshot(zulreg):
    """Every value of the settings key and of each task, with the protected ones in the clear."""
    values, subkeys = listing(zulreg)
    for name, (kind, _) in values.items():
        if kind == "protected":
            values[name] = (kind, zulreg("get", name, check=True).stdout.removesuffix("\n"))
    tasks = []
    if "Tasks" in subkeys:
        for n in listing(zulreg, "Tasks")[1]:
            tasks.append((n, listing(zulreg, f"Tasks\\{n}")[0]))
    return values, tasks


def task_values(name, command, verb, checked, service):
    return {"Name": ("sz", name), "Command": ("sz", command), "RunHow": ("sz", verb),
            "Checked": ("dword", str(checked)), "RunAsService": ("dword", str(service))}


class OptionsDialog:
    """The open Options dialog; the keyboard starts on the page control's tabs."""

    def __init__(self, display, main):
        self.display = display
        # The buttons are off while a request is under way.
        assert wait_for(DesktopWindow(display, main).edit_buttons_enabled, step=0.1)
        display.key(main, "alt+o")
        self.id = display.find_window(DIALOG, timeout=10)
        display.wait_settled(self.id)

    def keys(self, *keys):
        self.display.key(self.id, *keys)

    def tab(self, count=1):
        self.keys(*["Tab"] * count)

    def back(self, count=1):
        self.keys(*["shift+Tab"] * count)

    def type(self, text):
        self.display.type(self.id, text)

    def first_green_cell(self):
        """The centre of the grid's top left cell, found by its colour."""
        width, height, pixels = self.display.pixels(self.id)
        for y in range(height):
            if SCHEDULE_GREEN in pixels[y]:
                x = pixels[y].index(SCHEDULE_GREEN)
                return x + 6, y + 5
        pytest.fail("the schedule grid shows no green cell")

    def click(self, x, y):
        self.display.click(self.id, x, y)

    def close_with(self, key, log):
        """Closes the dialog; with OK, returns once the program has written the settings and
        started its address check, the last step of OK."""
        checks = log_messages(log).count(CHECKING)
        self.keys(key)
        assert self.display.wait_gone(self.id)
        if key == "alt+o":
            assert wait_for(lambda: log_messages(log).count(CHECKING) > checks), read_text(log)


def task_editor(display, options):
    """The task editor once it has the keyboard (it has no caption to find it by)."""
    def focused():
        window = int(display.xdotool("getwindowfocus").strip())
        return window if window != options and display.is_viewable(window) else None
    editor = wait_for(focused)
    assert editor, "no task editor"
    display.wait_settled(editor)
    return editor


def edit_task(display, options, command):
    """Replaces the command in the task editor that has just opened, then OK."""
    editor = task_editor(display, options)
    display.key(editor, "Tab", "Tab", "ctrl+a")
    display.type(editor, command)
    display.key(editor, "alt+o")
    assert display.wait_gone(editor)


def change_tasks(display, dialog, edited, added):
    """With the task list focused: removes the first task, gives the last one the command
    `edited`, adds one with the command `added` and flips the tick of the first."""
    # Focused, the list has a current item but no selection; moving selects.
    dialog.keys("End", "Home", "Delete")
    dialog.keys("End", "alt+e")
    edit_task(display, dialog.id, command=edited)
    dialog.keys("alt+a")
    edit_task(display, dialog.id, command=added)
    # Space on the selected first task flips its tick.
    dialog.keys("End", "Home", "space")


@pytest.fixture
def main_window(sandbox, refserver, zulreg, xdisplay, start_zul):
    """Starts the program; returns it and its main window once its first round is done."""
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    with_account(zulreg)

    def start():
        proc = start_zul()
        window = xdisplay.find_window(MAIN)
        wait_for_line(sandbox.desktop_log, M1)
        return proc, window

    return start


def test_ok_writes_what_the_dialog_shows(sandbox, zulreg, xdisplay, main_window):
    store_tasks(zulreg, TASKS)
    proc, main = main_window()
    dialog = OptionsDialog(xdisplay, main)
    before, _ = store_snapshot(zulreg)
    root = os.geteuid() == 0
    # "標準": start at login, the alternate port, a tray password; back on the page's tab.
    dialog.tab()
    dialog.keys("space")
    dialog.tab()
    dialog.keys("space")
    dialog.tab(2 if root else 1)  # the service box takes the keyboard for root only
    dialog.keys("space")
    dialog.tab()
    dialog.type("pw")
    dialog.tab()
    dialog.type("pw")
    dialog.back(6 if root else 5)
    # "連線": the slider two steps on, then the proxy page: address and port.
    dialog.keys("Right")
    dialog.tab(4)
    dialog.keys("Right", "Right")
    dialog.back(3)
    dialog.keys("Right")
    dialog.tab()
    dialog.keys("space")
    dialog.tab()
    dialog.type("127.0.0.1")
    dialog.tab()
    dialog.keys("ctrl+a")
    dialog.type("3128")
    dialog.back(4)
    # "排程 / 自動撥號": the schedule on, Monday 00:00-01:00 refused.
    dialog.keys("Right")
    dialog.tab()
    dialog.keys("space")
    dialog.click(*dialog.first_green_cell())
    dialog.back()
    # "其他": smooth scrolling off, the first task removed, the last one edited, one added.
    dialog.keys("Right")
    dialog.tab()
    dialog.keys("space")
    dialog.tab()
    change_tasks(xdisplay, dialog, edited="lp-friendly.txt", added="/bin/true %IP")
    dialog.close_with("alt+o", sandbox.desktop_log)

    # Nothing but what the dialog shows has changed.
    after, tasks = store_snapshot(zulreg)
    expected = dict(before)
    schedule = bytearray([1] * 200)
    schedule[26] = 0
    expected.update({
        "ExternalUpdate": ("sz", "2400000"), "TrayPassword": ("protected", "pw"),
        "AltPort": ("dword", "1"), "UseProxy": ("dword", "1"),
        "ProxyAddress": ("sz", "127.0.0.1"), "ProxyPort": ("sz", "3128"),
        "ProxyAuth": ("dword", "0"), "ProxyUsername": ("sz", ""),
        "ProxyPassword": ("protected", ""), "LogSizeLimit": ("dword", "100"),
        "StayOnline": ("dword", "0"), "ScheduleList": ("binary", schedule.hex()),
        "UseScheduleList": ("dword", "1"), "AllowSmoothScrolling": ("dword", "0"),
        "AllowAutodial": ("dword", "0"), "Adapter": ("dword", "-1"),
        "ConAdapter": ("dword", "-1")})
    assert after == expected
    assert len(bytes.fromhex(after["ScheduleList"][1])) == 200
    assert tasks == [
        ("0", task_values("Chime", "/usr/share/sounds/chime.wav", "播放", 1, 1)),
        ("1", task_values("Report", "lp-friendly.txt", "列印", 1, 0)),
        ("2", task_values("Task_3", "/bin/true %IP", "開啟", 1, 0))]
    assert os.path.exists(os.path.join(sandbox.env["XDG_CONFIG_HOME"], "autostart",
                                       "Tovira Zul.desktop"))
    assert proc.poll() is None


def test_cancel_after_changing_the_tasks_leaves_the_store_as_it_was(sandbox, zulreg, xdisplay,
                                                                     main_window):
    store_tasks(zulreg, TASKS)
    proc, main = main_window()
    dialog = OptionsDialog(xdisplay, main)
    before = store_snapshot(zulreg)
    # "其他": the first task removed, the last one edited, one added, a tick flipped.
    dialog.keys("Right", "Right", "Right")
    dialog.tab()
    dialog.keys("space")
    dialog.tab()
    change_tasks(xdisplay, dialog, edited="changed", added="added")
    dialog.close_with("alt+c", sandbox.desktop_log)
    assert store_snapshot(zulreg) == before
    assert proc.poll() is None


UNIT = "ToviraZulService.service"


@pytest.mark.skipif(os.geteuid() != 0, reason="the service box is for root")
@pytest.mark.parametrize("state, installed, calls", [
    # Not installed: installed, enabled and started.
    ("inactive", False, ["daemon-reload", f"enable {UNIT}", f"start --no-block {UNIT}"]),
    # Installed and running: restarted, so that it reads the new settings.
    ("active", True, [f"stop --no-block {UNIT}", f"start --no-block {UNIT}"]),
])
def test_ticked_service_box_installs_or_restarts_the_service(
        sandbox, zulreg, xdisplay, main_window, state, installed, calls):
    sandbox.env["ZUL_FAKE_SYSTEMCTL_STATE"] = state
    unit = os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], UNIT)
    if installed:
        with open(unit, "w", encoding="utf-8") as f:
            f.write("[Unit]\n")
    _, main = main_window()
    dialog = OptionsDialog(xdisplay, main)
    assert sandbox.systemctl_log() == [f"is-active {UNIT}"]
    if state != "active":
        dialog.tab(3)
        dialog.keys("space")
    dialog.close_with("alt+o", sandbox.desktop_log)
    assert sandbox.systemctl_log() == [f"is-active {UNIT}", *calls]
    with open(unit, encoding="utf-8") as f:
        assert installed or '"-service"' in f.read()


@pytest.mark.skipif(os.geteuid() != 0, reason="the service box is for root")
def test_cleared_service_box_stops_and_removes_a_running_service(sandbox, zulreg, xdisplay,
                                                                  main_window):
    sandbox.env["ZUL_FAKE_SYSTEMCTL_STATE"] = "active"
    unit = os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], UNIT)
    with open(unit, "w", encoding="utf-8") as f:
        f.write("[Unit]\n")
    _, main = main_window()
    dialog = OptionsDialog(xdisplay, main)
    dialog.tab(3)
    dialog.keys("space")
    dialog.close_with("alt+o", sandbox.desktop_log)
    assert sandbox.systemctl_log() == [
        f"is-active {UNIT}", f"is-active {UNIT}", f"stop --no-block {UNIT}",
        f"disable {UNIT}", "daemon-reload"]
    assert not os.path.exists(unit)


@pytest.mark.skipif(os.geteuid() != 0, reason="the service box is for root")
@pytest.mark.parametrize("state, calls", [
    # Ticked: the packaged unit is enabled and started.
    ("inactive", [f"is-enabled {UNIT}", f"enable {UNIT}", f"start --no-block {UNIT}"]),
    # Cleared while it runs: stopped and disabled.
    ("active", [f"is-active {UNIT}", f"stop --no-block {UNIT}", f"is-enabled {UNIT}",
                f"disable {UNIT}"]),
])
def test_the_service_box_enables_or_disables_a_packaged_unit_and_never_writes_one(
        sandbox, zulreg, xdisplay, main_window, state, calls):
    sandbox.env["ZUL_FAKE_SYSTEMCTL_STATE"] = state
    packaged = os.path.join(sandbox.env["ZUL_SYSTEMD_PACKAGED_DIR"], UNIT)
    os.makedirs(os.path.dirname(packaged), exist_ok=True)
    with open(packaged, "w", encoding="utf-8") as f:
        f.write("[Service]\nExecStart=/usr/bin/zul -service\n")
    wanted = os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], "multi-user.target.wants", UNIT)
    if state == "active":
        os.makedirs(os.path.dirname(wanted))
        os.symlink(packaged, wanted)
    _, main = main_window()
    dialog = OptionsDialog(xdisplay, main)
    dialog.tab(3)
    dialog.keys("space")
    dialog.close_with("alt+o", sandbox.desktop_log)
    assert sandbox.systemctl_log() == [f"is-active {UNIT}", *calls]
    assert os.path.lexists(wanted) == (state == "inactive")
    assert not os.path.exists(os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], UNIT))
    assert os.path.exists(packaged)


class AnotherUser:
    """Runs a command as the user nobody: not root, so the service is not offered."""
    NAME = "nobody"

    def __init__(self):
        self.uid = pwd.getpwnam(self.NAME).pw_uid

    def prefix(self):
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.uid}", "--clear-groups", "--"]


@pytest.fixture
def sandbox(request, tmp_path):
    """The sandbox of conftest; with the parameter "another user" (indirect) in a folder that
    user can reach, each redirected folder its own, and with a systemctl record it can write."""
    if getattr(request, "param", None) != "another user":
        box = Sandbox(tmp_path)
        yield box
        box.close()
        return
    user = AnotherUser()
    root = tempfile.mkdtemp(prefix="zul-options-")
    os.chmod(root, 0o711)
    box = Sandbox(root)
    for variable, _ in REDIRECTED:
        os.chown(box.env[variable], user.uid, user.uid)
    box.env["ZUL_RUNTIME_DIR"] = os.path.join(root, "run")
    os.mkdir(box.env["ZUL_RUNTIME_DIR"], 0o700)
    os.chown(box.env["ZUL_RUNTIME_DIR"], user.uid, user.uid)
    with open(box.systemctl_calls, "w", encoding="utf-8"):
        pass
    os.chmod(box.systemctl_calls, 0o666)
    yield box
    box.close()
    shutil.rmtree(root, ignore_errors=True)


@pytest.mark.parametrize("sandbox", ["another user"], indirect=True)
@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to run the program as another user")
def test_another_user_has_no_service_box_and_no_call_of_systemctl(sandbox, refserver, zulreg,
                                                                  xdisplay, start_zul):
    user = AnotherUser()
    # The user's own store, and the machine store that the start guard reads.
    for inside in (user, None):
        zulreg("set", "UpdateServer", "sz", refserver.url, check=True, inside=inside)
    with_account(lambda *args, **kw: zulreg(*args, inside=user, **kw))
    proc = start_zul(inside=user)
    main = xdisplay.find_window(MAIN)
    log = os.path.join(sandbox.home, f"Zul - {user.NAME}.log")
    wait_for_line(log, M1)
    dialog = OptionsDialog(xdisplay, main)
    # Without the service box the third stop is the tray password's box.
    dialog.tab(3)
    dialog.keys("space")
    dialog.tab()
    dialog.type("pw")
    dialog.tab()
    dialog.type("pw")
    dialog.close_with("alt+o", log)
    assert zulreg("get", "TrayPassword", inside=user).stdout == "pw\n"
    assert sandbox.systemctl_log() == []
    assert proc.poll() is None
