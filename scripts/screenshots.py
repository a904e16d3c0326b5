"""Takes the screenshots of docs/: the main window with a filled host list and a log that shows
every status image a log line carries, the account dialog, the splash screen, the about box, the
tray-password dialog, the tray with the program's menu open, the pages of the Options dialog and
the task editor.

    /usr/bin/python3 scripts/screenshots.py [--build DIR] [OUTDIR]

DIR is a build folder (default: $ZUL_BIN_DIR, else build/ci); OUTDIR defaults to docs/. It runs
on a private Xvfb display, against the reference update server on 127.0.0.1, in a sandbox that
no setting of the user's reaches; it ends with status 0 once every picture is saved.

The main window gets there through the program's own paths, against an account whose hosts the
reference server answers each in its own way: the first round meets a server that answers
garbage, its retry falls into an hour the schedule refuses, and a second start of the program
asks the window for the round that the server answers host by host. The program's clock runs
ten times fast (faketime), so that the retry comes after 6 s instead of 60. The rows show
the answers; one host's reply line carries no name, so its row stays at "update under way".
The tray is trayer's, at the top right of the display, with the program started hidden.
"""
import argparse
import json
import os
import pwd
import signal
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CAPTION = "Tovira Zul v2.1.4"
# zul-dialog-shots NAME, and the picture it gives.
DIALOG_SHOTS = [("account", "account_dialog.png"), ("splash", "splash.png"),
                ("about", "about_box.png"), ("password", "tray_password.png"),
                ("options0", "options_standard.png"), ("options1", "options_connection.png"),
                ("proxy", "options_proxy.png"), ("options2", "options_schedule.png"),
                ("options3", "options_other.png"), ("task", "task_editor.png")]
MAIN_WINDOW = "main_window.png"
TRAY_MENU = "tray_menu.png"

ACCOUNT, PASSWORD = "someone@example.com", "secret"
# One host or group for each answer a row can show; "laptop" stays unticked. The office hosts
# already have the address the server sees, so that group and "mail" are current.
HOSTS = [
    {"name": "nas", "group": "home"},
    {"name": "camera", "group": "home"},
    {"name": "pc1", "group": "office", "address": "127.0.0.1"},
    {"name": "pc2", "group": "office", "address": "127.0.0.1"},
    {"name": "www"},
    {"name": "mail", "address": "127.0.0.1"},
    {"name": "blog", "redirect": True},
    {"name": "old-name", "force_reply": "old-name:2"},
    {"name": "printer", "unusable": True},
    {"name": "garage", "force_reply": "garage:5"},
    {"name": "cabin", "force_reply": "cabin:3"},
    {"name": "backup", "force_reply": "backup"},
    {"name": "laptop"},
]
CHECKED = "home|office|www|mail|blog|old-name|printer|garage|cabin|backup|"
# A Monday; the program's clock starts here and runs ten times fast.
FAKE_START = "@2026-12-21 10:05:00 x10"
REFUSED = (1, 10)  # the schedule's weekday and hour refused once the first round is done
# Tall enough for every row and the lines of the three rounds.
WINDOW_PLACE = [("ZulTop", "dword", "40"), ("ZulLeft", "dword", "40"),
                ("ZulWidth", "dword", "420"), ("ZulHeight", "dword", "740"),
                ("ZulSplitter", "dword", "370")]
UNAVAILABLE = "<img index=2> Updating checked: Server unavailable"
SCHEDULE_NOTE = "<img index=18> Access not allowed at this time due to scheduling"


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.environ.get("ZUL_BIN_DIR")
                        or os.path.join(ROOT, "build", "ci"))
    parser.add_argument("outdir", nargs="?", default=os.path.join(ROOT, "docs"))
    return parser.parse_args(argv)


def schedule_refusing(weekday, hour):
    """ScheduleList as hex: every hour allowed but this one."""
    cells = bytearray([1] * 200)
    cells[weekday * 25 + hour + 1] = 0
    return cells.hex()


def log_messages(path):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
    except FileNotFoundError:
        return []
    return [line.partition("] ")[2] for line in text.split("\r\n") if line]


def shoot_main_window(display, out_path, benchlib):
    """Runs the desktop program through three rounds and saves its window."""
    sandbox = benchlib.Sandbox()
    accounts = sandbox.path("accounts.json")
    with open(accounts, "w", encoding="utf-8") as f:
        json.dump({"accounts": [{"email": ACCOUNT, "password": PASSWORD, "hosts": HOSTS}]}, f)
    server = benchlib.RefServer(sandbox, accounts)
    log = sandbox.path("home", f"Zul - {pwd.getpwuid(os.geteuid()).pw_name}.log")
    started = []
    try:
        for name, kind, value in [
                ("UpdateServer", "sz", server.url), ("Username", "sz", ACCOUNT),
                ("Password", "protected", PASSWORD), ("TrayPassword", "protected", ""),
                ("Checked", "sz", CHECKED),
                ("DisplaySplash", "dword", "0"), *WINDOW_PLACE]:
            sandbox.reg("set", name, kind, value)
        env = display.env(sandbox.env)

        def start():
            started.append(subprocess.Popen(["faketime", "-f", FAKE_START, benchlib.ZUL],
                                            env=env, stderr=subprocess.DEVNULL,
                                            start_new_session=True))

        def wait_logged(text):
            found = benchlib.wait_for(
                lambda: any(m.startswith(text) for m in log_messages(log)), 60)
            if not found:
                raise RuntimeError(f"no {text!r} in the log:\n" + "\n".join(log_messages(log)))

        # First round: the update page answers garbage, so the round is retried...
        server.control("/fault", {"mode": "garbage", "paths": ["/zulupdate.php"]})
        start()
        window = display.find_window(CAPTION)
        wait_logged(UNAVAILABLE)
        # ...in an hour the schedule refuses.
        server.control("/fault", {"mode": "none"})
        sandbox.reg("set", "ScheduleList", "binary", schedule_refusing(*REFUSED))
        sandbox.reg("set", "UseScheduleList", "dword", "1")
        wait_logged(SCHEDULE_NOTE)
        # A second start asks the running window for a round, which the server answers.
        sandbox.reg("set", "UseScheduleList", "dword", "0")
        start()
        wait_logged("<img index=14> cabin")
        wait_logged("<img index=3> home")
        display.move_pointer_away(window)
        # The buttons come back after the last answer; the picture shows the window at rest.
        display.wait_settled(window)
        display.save_picture(window, out_path)
    finally:
        for proc in started:
            stop(proc)
        server.close()
        sandbox.close()


def shoot_tray_menu(display, out_path, benchlib):
    """Starts the desktop program hidden in the tray, opens its menu and saves the tray area with
    the menu below it."""
    from xdisplay import Tray
    sandbox = benchlib.Sandbox()
    server = benchlib.RefServer(sandbox)
    tray = Tray(display)
    proc = None
    try:
        for name, kind, value in [
                ("UpdateServer", "sz", server.url), ("Username", "sz", "demo@example.com"),
                ("Password", "protected", "demo"), ("TrayPassword", "protected", ""),
                ("DisplaySplash", "dword", "0"), ("Hidden", "dword", "1")]:
            sandbox.reg("set", name, kind, value)
        proc = subprocess.Popen([benchlib.ZUL], env=display.env(sandbox.env),
                                stderr=subprocess.DEVNULL, start_new_session=True)
        icon = tray.find_icon("zul")
        # Clicked at its lower edge, the menu leaves the icon in sight.
        _, _, _, icon_height = display.geometry(icon)
        menu = tray.open_menu(icon, "zul", point=(2, icon_height - 1))
        # Off the menu, so that no entry shows the pointer's highlight.
        display.xdotool("mousemove", "--sync", "0", "0")
        display.wait_settled(menu)
        menu_x, menu_y, menu_width, menu_height = display.geometry(menu)
        panel_x, _, panel_width, _ = display.geometry(tray.panel)
        left = min(menu_x, panel_x)
        right = max(menu_x + menu_width, panel_x + panel_width)
        display.run("import", "-window", "root", "-crop",
                    f"{right - left}x{menu_y + menu_height}+{left}+0", "+repage", out_path)
    finally:
        if proc:
            stop(proc)
        tray.close()
        server.close()
        sandbox.close()


def stop(proc):
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


def main(argv):
    args = parse_arguments(argv)
    os.environ["ZUL_BIN_DIR"] = os.path.abspath(args.build)
    os.environ["ZUL_SOURCE_DIR"] = ROOT
    sys.path[:0] = [os.path.join(ROOT, "bench"), os.path.join(ROOT, "tools")]
    import benchlib
    from xdisplay import XDisplay

    os.makedirs(args.outdir, exist_ok=True)
    display = XDisplay()
    try:
        for name, picture in DIALOG_SHOTS:
            subprocess.run([os.path.join(args.build, "tools", "zul-dialog-shots"), name,
                            os.path.join(args.outdir, picture)],
                           env=display.env(os.environ), check=True, timeout=60)
        shoot_main_window(display, os.path.join(args.outdir, MAIN_WINDOW), benchlib)
        shoot_tray_menu(display, os.path.join(args.outdir, TRAY_MENU), benchlib)
    finally:
        display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
