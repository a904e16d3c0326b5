"""The desktop program in the notification area of a real X display: trayer is the XEmbed tray
host on a private Xvfb display, and the program's icon, its menu, the hidden state, the tray
password, the flashing icon and the ways the program ends are driven with xdotool as a user
drives them. The captions of the menu and the password flow's corner cases are checked byte
for byte in tests/gui/tray_test.cpp; here they run in the real program and window system."""
import os
import signal
import time

import pytest

from conftest import log_messages, read_text, stays_false, wait_for, wait_for_line
from test_desktop import ACCOUNT
from test_desktop_window import DesktopWindow, with_account
from test_service_life import blocked_signals
from test_spine import send_message, window_socket
from xdisplay import Tray, parse_ppm

MAIN = "Tovira Zul v2.1.4"
PASSWORD_DIALOG = "Tovira Zul"  # the tray-password dialog and the account dialog
ABOUT = "About Tovira Zul v2.1.4"
WRONG_PASSWORD_BOX = "Zul v2.1.4"
ENDING = "***Logging ending.***"
ROUND_DONE = "主機取回完成."  # the host list is in: the first round's requests are done
NO_HOSTS = "沒有發現主機在伺服器上,"
WM_ZUL_CLOSE = 12189
STOP_SIGNALS = {signal.SIGTERM, signal.SIGINT, signal.SIGHUP}
GEOMETRY = ("ZulTop", "ZulLeft", "ZulWidth", "ZulHeight")
# The centre of the 22 x 22 icon that trayer gives every program.
ICON_CENTRE = (11, 11)


@pytest.fixture
def tray(sandbox, xdisplay):
    host = Tray(xdisplay, sandbox.path("trayer.log"))
    yield host
    host.close()


@pytest.fixture
def desktop(sandbox, refserver, zulreg, xdisplay, tray, start_zul):
    """Starts the program with the tray on the display; returns its process and its tray icon."""
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)

    def start():
        proc = start_zul()
        return proc, tray.find_icon("zul")

    return start


def stored(zulreg, name):
    result = zulreg("get", name)
    return result.stdout.removesuffix("\n") if result.returncode == 0 else None


def listed(zulreg):
    """The values of the settings key as zul-reg lists them: {name: (type, value)}; a protected
    value is listed without its text."""
    lines = zulreg("list", check=True).stdout.splitlines()
    return {name: (kind, value) for name, kind, value in (l.split("\t", 2) for l in lines)}


def menu_layout(display, menu):
    """The menu's rows from top to bottom as read from its picture: "entry" for a row of text
    (or the coloured band of the entry under the pointer), "separator" for a thin line across."""
    assert display.wait_settled(menu)
    width, height, pixels = display.pixels(menu)
    background = pixels[1][width // 2]
    runs = []  # [kind, rows]
    for row in pixels[1:height - 1]:
        colour = max(set(row), key=row.count)
        if any(sum(p) < 300 for p in row):
            kind = "text"
        elif colour != background and row.count(colour) > width * 0.8:
            kind = "line"
        else:
            kind = "blank"
        if runs and runs[-1][0] == kind:
            runs[-1][1] += 1
        else:
            runs.append([kind, 1])
    kinds, previous = [], "blank"
    for kind, rows in runs:
        kind = {"text": "entry", "line": "separator" if rows <= 2 else "entry"}.get(kind, "blank")
        # The band of the entry under the pointer and its text are one entry.
        if kind != "blank" and not (kind == previous == "entry"):
            kinds.append(kind)
        previous = kind
    return kinds


def pick(tray, icon, known, key):
    """Opens the menu and picks the entry by its key; the menu closes."""
    display = tray.display
    menu = tray.open_menu(icon, "zul", known)
    display.xdotool("key", key)
    assert display.wait_gone(menu)


def test_the_icon_is_embedded_and_its_menu_shows_hides_and_ends_the_program(
        sandbox, zulreg, xdisplay, tray, desktop):
    with_account(zulreg, Hidden=1)
    proc, icon = desktop()
    assert xdisplay.windows(MAIN) == [], "a hidden start shows no window"
    known = set()  # the main window, once shown

    menu = tray.open_menu(icon, "zul", known)
    assert menu_layout(xdisplay, menu) == ["entry", "entry", "separator", "entry", "separator",
                                           "entry"]
    xdisplay.xdotool("key", "a")
    about = xdisplay.find_window(ABOUT)
    xdisplay.key(about, "Escape")
    assert xdisplay.wait_gone(about)
    assert proc.poll() is None, "closing the about box while hidden leaves the program running"

    # The double click runs the default entry.
    xdisplay.click(icon, *ICON_CENTRE, count=2)
    window = xdisplay.find_window(MAIN)
    assert stored(zulreg, "Hidden") == "0"
    known.add(window)

    pick(tray, icon, known, "h")
    assert xdisplay.wait_gone(window)
    assert stored(zulreg, "Hidden") == "1"
    pick(tray, icon, known, "s")
    window = xdisplay.find_window(MAIN)
    known.add(window)
    assert stored(zulreg, "Hidden") == "0"

    pick(tray, icon, known, "x")
    assert proc.wait(timeout=30) == 0, proc.stderr_text()
    assert all(stored(zulreg, name) is not None for name in GEOMETRY)
    assert log_messages(sandbox.desktop_log)[-1] == ENDING


def test_a_tray_password_keeps_a_shown_start_in_the_tray_until_it_is_typed(
        sandbox, zulreg, xdisplay, desktop):
    with_account(zulreg, Hidden=0)
    zulreg("set", "TrayPassword", "protected", "Secret", check=True)
    proc, icon = desktop()
    wait_for_line(sandbox.desktop_log, ROUND_DONE)
    assert xdisplay.windows(MAIN) == []

    # A wrong password: the message, and the program stays in the tray, running.
    xdisplay.click(icon, *ICON_CENTRE, count=2)
    dialog = xdisplay.find_window(PASSWORD_DIALOG)
    xdisplay.type(dialog, "secret")
    xdisplay.key(dialog, "Return")
    box = xdisplay.find_window(WRONG_PASSWORD_BOX)
    xdisplay.key(box, "Return")
    assert xdisplay.wait_gone(box)
    assert stays_false(lambda: xdisplay.windows(MAIN) or proc.poll() is not None, 1.0)

    xdisplay.click(icon, *ICON_CENTRE, count=2)
    dialog = xdisplay.find_window(PASSWORD_DIALOG)
    xdisplay.type(dialog, "Secret")
    xdisplay.key(dialog, "Return")
    xdisplay.find_window(MAIN)
    assert stored(zulreg, "Hidden") == "0"


def test_a_deleted_tray_password_takes_the_stored_account_with_it(
        sandbox, refserver, zulreg, start_zul):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    with_account(zulreg, Hidden=0, Hosts="office,pc1|nas|", Checked="office|")
    zulreg("delete", "TrayPassword", check=True)
    proc = start_zul()
    assert wait_for(lambda: "TrayPassword" in listed(zulreg)), proc.stderr_text()
    assert proc.stop() == 0

    values = listed(zulreg)
    for name in ("Username", "Checked", "Hosts"):
        assert values[name] == ("sz", ""), name
    assert values["Password"][0] == "protected" and stored(zulreg, "Password") == ""
    assert values["TrayPassword"][0] == "protected" and stored(zulreg, "TrayPassword") == ""


def icon_frames(display, icon, seconds):
    """The distinct pictures of the tray icon taken over that many seconds."""
    frames = set()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        frames.add(display.picture(icon))
        time.sleep(0.1)
    return frames


def colours(ppm):
    """(blue, green) pixel counts of a picture: the program's icon is a blue globe with a green
    arrow, image 8 (no hosts) a blue face without any green."""
    _, _, body = parse_ppm(ppm)
    pixels = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
    blue = sum(1 for r, g, b in pixels if b > 150 and b > r + 60)
    green = sum(1 for r, g, b in pixels if g > 120 and g > r + 40 and g > b + 40)
    return blue, green


def is_program_icon(ppm):
    blue, green = colours(ppm)
    return blue > 60 and green > 10


def is_image_8(ppm):
    blue, green = colours(ppm)
    return blue > 60 and green == 0


def test_an_error_while_hidden_flashes_the_icon_until_the_window_shows(
        sandbox, refserver, zulreg, xdisplay, desktop):
    refserver.control("/accounts", {"accounts": [
        {"email": ACCOUNT, "password": "demo", "hosts": []}]})
    with_account(zulreg, Hidden=1)
    proc, icon = desktop()
    wait_for_line(sandbox.desktop_log, NO_HOSTS)

    # Code 13: the icon alternates between the program's icon and image 8, nothing else.
    def alternating():
        frames = icon_frames(xdisplay, icon, 1.5)
        return (len(frames) == 2 and any(map(is_program_icon, frames))
                and any(map(is_image_8, frames)))

    assert wait_for(alternating, timeout=30), "the icon does not flash image 8"

    xdisplay.click(icon, *ICON_CENTRE, count=2)
    xdisplay.find_window(MAIN)

    def steady():
        frames = icon_frames(xdisplay, icon, 1.5)
        return len(frames) == 1 and is_program_icon(frames.pop())

    assert wait_for(steady, timeout=30), "the flashing stops once the window shows"
    assert proc.poll() is None


def open_account_dialog(display, window):
    """Alt+E once the account button is on again after the first round; returns the dialog."""
    assert wait_for(DesktopWindow(display, window).edit_buttons_enabled, step=0.1), \
        "the edit buttons stay off"
    display.key(window, "alt+e")
    return display.find_window(PASSWORD_DIALOG)


def test_the_close_message_ends_the_program_from_the_account_dialog_without_its_place(
        sandbox, zulreg, xdisplay, desktop):
    with_account(zulreg, Hidden=0)
    proc, _ = desktop()
    wait_for_line(sandbox.desktop_log, ROUND_DONE)
    dialog = open_account_dialog(xdisplay, xdisplay.find_window(MAIN))
    assert send_message(window_socket(sandbox), WM_ZUL_CLOSE) == 1
    assert xdisplay.wait_gone(dialog)
    assert proc.wait(timeout=30) == 0, proc.stderr_text()
    assert all(stored(zulreg, name) is None for name in GEOMETRY)
    assert log_messages(sandbox.desktop_log)[-1] == ENDING


@pytest.mark.parametrize("sig, state", [(signal.SIGTERM, "shown"), (signal.SIGHUP, "hidden"),
                                        (signal.SIGINT, "account dialog")],
                         ids=lambda v: v.name if isinstance(v, signal.Signals) else v)
def test_a_stop_signal_saves_the_place_and_writes_the_last_line(
        sandbox, zulreg, xdisplay, desktop, sig, state):
    with_account(zulreg, Hidden=1 if state == "hidden" else 0)
    proc, _ = desktop()
    wait_for_line(sandbox.desktop_log, ROUND_DONE)
    if state != "hidden":
        window = xdisplay.find_window(MAIN)
        left, top, width, height = xdisplay.geometry(window)
    if state == "account dialog":
        open_account_dialog(xdisplay, window)
    # Nothing is blocked: programs that the desktop starts would inherit the mask.
    assert not blocked_signals(proc.pid) & STOP_SIGNALS
    os.kill(proc.pid, sig)
    assert proc.wait(timeout=30) == 0, proc.stderr_text()
    assert all(stored(zulreg, name) is not None for name in GEOMETRY)
    if state != "hidden":
        assert (int(stored(zulreg, "ZulLeft")), int(stored(zulreg, "ZulTop"))) == (left, top)
        assert (int(stored(zulreg, "ZulWidth")), int(stored(zulreg, "ZulHeight"))) == \
            (width, height)
    assert log_messages(sandbox.desktop_log)[-1] == ENDING, read_text(sandbox.desktop_log)
