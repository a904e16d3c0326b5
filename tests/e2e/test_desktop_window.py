"""The desktop program's real window on a private X display (Xvfb, xcb), against the reference
server, driven with xdotool as a user drives it: the first start's account prompt, the first
round, a tick and the list menu in an hour the schedule refuses, a second start, the account
failures and a refused host-list request. The host list's rows are read from the window's
pixels: the two header rows are lines in their own colour, every other row has a tick box.
What the controller does without a window is tested in tests/unit/desktop."""
import json
import os

import pytest

from conftest import log_messages, read_text, stays_false, wait_for, wait_for_line
from test_desktop import ACCOUNT, NAS_CURRENT, NAS_UPDATED
from test_detection import schedule_refusing, times_of

MAIN = "Tovira Zul v2.1.4"
DIALOG = "Tovira Zul"  # the splash screen, the account dialog and the first start's question
STARTED = "***Logging started.***"
CHECKING = "正在檢查遠端 IP 位址.      "
FOUND = "發現目前的 IP 位址, 使用        {} 更新.       "
ALREADY_RUNNING = "Zul already running, switching to running copy."
SCHEDULE_NOTE = ("<img index=18> Access not allowed at this time due to scheduling, will retry at "
                 "the top of the hour.  To change scheduling options, click <a name="
                 "schedulingoptions hint=\"Click here to edit your scheduling options.\">here</a>.")
DEMO_HOSTS = "office,pc1|office,pc2|#,nas|laptop|"
LAPTOP_UPDATED = "<img index=3> laptop: 網域名稱(DNS)更新成功."
OFFICE_UPDATED = "<img index=3> office: 群組 DNS 更新成功.          "

M0 = "取回主機, 請等候." + " " * 13
M1 = ("主機取回完成.  如要加入/移除主機, 按" + " " * 17 + "<a name=\"edithosts\" hint=\"按這裡可以"
      "連線至 Tovira 免費網站, 而且編輯您的主機." + " " * 12 + "\">這裡</a>.")
M2 = ("使用者名稱 / 密碼不正確, 請" + " " * 7 + "<a name=\"editpassword\" hint=\"按這裡可以編輯"
      "您的使用者名稱和密碼選項" + " " * 15 + "\">按這裡" + " " * 4 + "</a> 編輯." + " " * 3)
M3 = ("帳號已被禁止, 看" + " " * 4 + "<a name=\"toc\" hint=\"按這裡可以檢視 Tovira TOS." + " " * 4
      + "\">http://www.tovira.com/tos.php</a> for TOS.  按" + " " * 4 + "<a name=\"email support\" "
      "hint=\"按這裡可技術支援 support@tovira.com" + " " * 4 + "\">這裡</a> to e-mail support if "
      "you believe this ban is unwarrented")
M4 = ("沒有發現主機在伺服器上," + " " * 3 + "<a name=\"editpassword\" hint=\"按這裡可更改成一個不同的"
      "帳號" + " " * 15 + "\">更改" + " " * 2 + "</a> 成一個不同的帳號 , 或按" + " " * 10 + "<a name"
      "=\"edithosts\" hint=\"按這裡可連線至 Tovira 網站並可編輯你的主機." + " " * 18 + "\">這裡</a> "
      "可連線至 Tovira 網站並建立主機." + " " * 7)


def m5(seconds):
    return ("主機取回失敗, 將會重試於" + " " * 13 + str(seconds) + " 秒. 使用先前的主機時間.  如果這個"
            "問題還是一直存在, 按" + " " * 27 + "<a name=\"altport\" hint=\"按這裡可以設定 Zul 來使用"
            "交互埠.  如果您是在防火牆或代理伺服器之後﹐這可能幫助." + " " * 27 + "\">這裡</a> 嘗試另外"
            "的一個埠." + " " * 6)


# --- the host list as the window shows it

SEPARATOR = (127, 157, 185)  # the line of a header row


class ListRows:
    """The rows of the host list read from a picture of the window: the two header lines and the
    tick boxes, each as the point to click and whether it is ticked."""

    def __init__(self, width, height, pixels):
        lines = [y for y in range(height) if pixels[y].count(SEPARATOR) > width // 2]
        # Not two: the window is not painted yet (or no longer shows its list).
        self.groups, self.hosts = None, None
        if len(lines) != 2:
            return
        self.group_header, self.host_header = lines
        # The tick boxes' left borders stand in the column where the header lines begin.
        self.left = pixels[self.group_header].index(SEPARATOR)
        self.groups, self.hosts = [], []
        for top, bottom in self._box_borders(pixels, height):
            centre = (self.left + 6, (top + bottom) // 2)
            inside = [pixels[y][x] for y in range(top + 2, bottom - 1)
                      for x in range(self.left + 2, self.left + 11)]
            ticked = any(sum(p) < 300 for p in inside)
            rows = self.groups if top < self.host_header else self.hosts
            rows.append((centre, ticked))

    def _box_borders(self, pixels, height):
        """(top, bottom) of each straight grey run of 10 to 16 pixels in the boxes' column."""
        runs, start, colour = [], None, None
        for y in range(self.group_header, height + 1):
            p = pixels[y][self.left] if y < height else None
            grey = p is not None and p[0] == p[1] == p[2] and 150 <= p[0] <= 215
            if grey and start is not None and p == colour:
                continue
            if start is not None and 10 <= y - start <= 16:
                runs.append((start, y - 1))
            start, colour = (y, p) if grey else (None, None)
        return runs

    def counts(self):
        return None if self.groups is None else (len(self.groups), len(self.hosts))

    def ticks(self):
        return [t for _, t in self.groups], [t for _, t in self.hosts]


class DesktopWindow:
    """The running program's main window on the test's display."""

    def __init__(self, display, window):
        self.display, self.id = display, window

    def rows(self):
        return ListRows(*self.display.pixels(self.id))

    def wait_rows(self, counts, timeout=15):
        """The rows once the list shows (group rows, host rows); fails when it never does."""
        shown = wait_for(lambda: (lambda r: r if r.counts() == counts else None)(self.rows()),
                         timeout, step=0.1)
        if shown is None:
            pytest.fail(f"the list never showed {counts} rows; it shows {self.rows().counts()}")
        return shown

    def click_tick(self, point):
        self.display.click(self.id, *point)

    def edit_buttons_enabled(self):
        """Whether the account button at the top right shows its caption in black: the buttons
        and the list menu's request entries are off while a request is under way."""
        width, _, pixels = self.display.pixels(self.id)
        return any(sum(p) < 150 for row in pixels[4:31] for p in row[width - 90:width - 8])

    def list_menu(self, key, rows):
        """Opens the list's menu over its first host row, once its entries are on again, and
        picks the entry by its key."""
        assert wait_for(self.edit_buttons_enabled, step=0.1), "the edit buttons stay off"
        (x, y), _ = rows.hosts[0]
        self.display.click(self.id, x + 60, y, button=3)
        self.display.xdotool("key", "--delay", "40", key)

    def edit_account(self, username, password):
        """The account button (Alt+E), then both boxes replaced and OK."""
        self.display.key(self.id, "alt+e")
        dialog = self.display.find_window(DIALOG)
        self.display.key(dialog, "ctrl+a")
        self.display.type(dialog, username)
        self.display.key(dialog, "Tab", "ctrl+a")
        self.display.type(dialog, password)
        self.display.key(dialog, "Return")
        assert self.display.wait_gone(dialog)


@pytest.fixture
def desktop(sandbox, refserver, zulreg, xdisplay, start_zul):
    """Starts the program on the test's display; returns its process and its main window."""
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)

    def start(*args, faketime=None):
        proc = start_zul(*args, faketime=faketime)
        return proc, DesktopWindow(xdisplay, xdisplay.find_window(MAIN))

    return start


def with_account(zulreg, password="demo", splash=False, **values):
    zulreg("set", "Username", "sz", ACCOUNT, check=True)
    zulreg("set", "Password", "protected", password, check=True)
    # A stored account always has its tray password; a missing one wipes the account.
    zulreg("set", "TrayPassword", "protected", "", check=True)
    if not splash:
        zulreg("set", "DisplaySplash", "dword", "0", check=True)
    for name, value in values.items():
        kind = "dword" if isinstance(value, int) else "sz"
        zulreg("set", name, kind, str(value), check=True)


def paths(server):
    return [r["path"] for r in server.requests()]


def names_sent(request):
    return [(key, value) for key, value in request["fields"] if key in ("h[]", "g[]")]


def stored(zulreg, name):
    return zulreg("get", name).stdout.removesuffix("\n")


def test_first_start_asks_for_the_account_then_fetches_ticks_and_updates(
        sandbox, refserver, zulreg, xdisplay, start_zul):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    zulreg("set", "Checked", "sz", "office|nas|", check=True)  # of no account: dropped
    proc = start_zul()
    # The splash screen comes first; a click closes it.
    splash = xdisplay.find_window(DIALOG)
    xdisplay.click(splash, 40, 40)
    assert xdisplay.wait_gone(splash)
    dialog = xdisplay.find_window(DIALOG)
    assert xdisplay.windows(MAIN) == []
    xdisplay.type(dialog, ACCOUNT)
    xdisplay.key(dialog, "Tab")
    xdisplay.type(dialog, "demo")
    assert refserver.requests() == [], "nothing is sent while the account is asked for"
    xdisplay.key(dialog, "Return")

    window = DesktopWindow(xdisplay, xdisplay.find_window(MAIN))
    log = sandbox.desktop_log
    wait_for_line(log, M1)
    assert log_messages(log) == [STARTED, CHECKING, FOUND.format("127.0.0.1"), M0, M1]
    assert paths(refserver) == ["/ip.php", "/list-hosts.php"], "nothing ticked, nothing updated"
    assert stored(zulreg, "Username") == ACCOUNT
    assert stored(zulreg, "Checked") == ""
    assert zulreg("get", "Hosts").stdout == DEMO_HOSTS + "\n"
    rows = window.wait_rows((1, 2))
    assert rows.ticks() == ([False], [False, False])

    # A tick sends that row alone at once.
    window.click_tick(rows.hosts[0][0])
    wait_for_line(log, NAS_UPDATED)
    assert paths(refserver) == ["/ip.php", "/list-hosts.php", "/zulupdate.php"]
    assert names_sent(refserver.requests()[2]) == [("h[]", "nas")]
    assert stored(zulreg, "Checked") == "nas|"
    assert window.rows().ticks() == ([False], [True, False])

    # A second start hands the running window one round of the ticked rows and ends.
    second = start_zul()
    assert second.wait(timeout=30) == 0, second.stderr_text()
    wait_for_line(log, NAS_CURRENT)
    assert paths(refserver)[3:] == ["/zulupdate.php"]
    assert names_sent(refserver.requests()[3]) == [("h[]", "nas")]
    assert ALREADY_RUNNING in log_messages(log)
    assert proc.poll() is None


def test_a_tick_and_the_update_entry_go_out_in_an_hour_the_schedule_refuses(
        sandbox, refserver, zulreg, desktop):
    # 2026-12-21 is a Monday; its hour 10 is refused and the clock stays in it.
    with_account(zulreg, Hosts=DEMO_HOSTS, Checked="office|", UseScheduleList=1)
    zulreg("set", "ScheduleList", "binary", schedule_refusing(1, 10), check=True)
    _, window = desktop(faketime="@2026-12-21 10:10:00")
    log = sandbox.desktop_log
    wait_for_line(log, SCHEDULE_NOTE)
    # The refused list request shows the stored rows with their stored tick.
    rows = window.wait_rows((1, 2))
    assert rows.ticks() == ([True], [False, False])
    assert refserver.requests() == []

    window.click_tick(rows.hosts[1][0])
    wait_for_line(log, LAPTOP_UPDATED)
    assert paths(refserver) == ["/zulupdate.php"]
    assert names_sent(refserver.requests()[0]) == [("h[]", "laptop")]

    window.list_menu("u", window.rows())
    assert wait_for(lambda: log_messages(log).count(OFFICE_UPDATED) == 1), read_text(log)
    wait_for(lambda: len(refserver.requests()) > 1)
    assert paths(refserver) == ["/zulupdate.php"] * 2
    assert names_sent(refserver.requests()[1]) == [("h[]", "laptop"), ("g[]", "office")]
    assert log_messages(log).count(SCHEDULE_NOTE) == 1


ACCOUNTS = [
    {"email": ACCOUNT, "password": "demo",
     "hosts": [{"name": "pc1", "group": "office"}, {"name": "nas"}]},
    {"email": "banned@example.com", "password": "pw", "banned": True,
     "hosts": [{"name": "pc9"}]},
    {"email": "empty@example.com", "password": "pw", "hosts": []},
    # The list "status:04|" reads as code 4, the server's other word for a wrong login.
    {"email": "four@example.com", "password": "pw", "hosts": [{"name": "status:04"}]},
]


def test_account_failures_empty_the_list_and_stop_the_watcher_until_the_account_changes(
        sandbox, refserver, zulreg, desktop):
    refserver.control("/accounts", {"accounts": ACCOUNTS})
    # A public address: the watcher would ask the server again every second.
    refserver.control("/ip-reply", {"text": "203.0.113.7"})
    with_account(zulreg, password="wrong", Hosts="old,a|b|", ExternalUpdate="1000")
    _, window = desktop()
    log = sandbox.desktop_log

    def address_checks():
        return paths(refserver).count("/ip.php")

    for account, message in [(None, M2), ("banned@example.com", M3),
                             ("empty@example.com", M4), ("four@example.com", M2)]:
        if account:
            before = log_messages(log).count(message)
            window.edit_account(account, "pw")
            assert wait_for(lambda: log_messages(log).count(message) > before), read_text(log)
        else:
            wait_for_line(log, message)
        assert log_messages(log)[-1] == message
        assert stored(zulreg, "Hosts") == ""
        window.wait_rows((0, 0))
        checks = address_checks()
        assert stays_false(lambda: address_checks() > checks, 2.5), "the address watcher stops"

    window.edit_account(ACCOUNT, "demo")
    wait_for_line(log, M1)
    assert stored(zulreg, "Hosts") == "office,pc1|nas|"
    window.wait_rows((1, 1))
    checks = address_checks()
    assert wait_for(lambda: address_checks() > checks, timeout=10), "the watcher runs again"
    assert stored(zulreg, "Username") == ACCOUNT


def test_a_refused_list_shows_the_stored_rows_and_is_retried_after_60_seconds(
        sandbox, refserver, zulreg, desktop):
    with_account(zulreg, Hosts="old,a|b|", Checked="b|")
    # The address request is answered slowly, and the server refuses connections meanwhile, so
    # that the host-list request after it finds nobody listening. The delay leaves time to
    # switch, and stays well within the client's time-out on the fast clock.
    refserver.control("/fault", {"mode": "slow", "paths": ["/ip.php"], "delay": 3.0})
    # Five times faster: the retry comes 12 s after the refusal.
    _, window = desktop(faketime="+0 x5")
    assert wait_for(lambda: paths(refserver) == ["/ip.php"])
    refserver.control("/fault", {"mode": "refuse"})
    log = sandbox.desktop_log
    wait_for_line(log, m5(60), timeout=30)
    rows = window.wait_rows((1, 1))
    assert rows.ticks() == ([False], [True])
    assert stored(zulreg, "Hosts") == "old,a|b|"

    refserver.control("/fault", {"mode": "none"})
    assert wait_for(lambda: log_messages(log).count(M0) == 2, timeout=30), read_text(log)
    wait_for_line(log, M1, timeout=30)
    (refused,), (retried,) = times_of(log, m5(60)), times_of(log, M0)[1:]
    # A late tick on a loaded machine counts five times over; 30 s or 120 s would be wrong.
    assert 54 <= (retried - refused).total_seconds() <= 90
    assert zulreg("get", "Hosts").stdout == DEMO_HOSTS + "\n"
    window.wait_rows((1, 2))
    assert paths(refserver) == ["/ip.php", "/list-hosts.php"]
