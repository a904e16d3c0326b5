"""Saves a picture of the installed desktop program's main window, for the package check.

    /usr/bin/python3 scripts/package_window_shot.py ROOT USER CAPTION OUT.png [NAME=VALUE...]

Starts a private Xvfb display here, runs /usr/bin/zul in the chroot ROOT as USER (whose settings
must point the program at an update server on 127.0.0.1) with NAME=VALUE added to its otherwise
empty environment, waits for the window titled CAPTION to come to rest and saves it. The chroot
shares this machine's network namespace, so the program reaches the display through Xvfb's
abstract socket and the root needs no X server of its own.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tools"))
from xdisplay import XDisplay, stop_process  # noqa: E402

# Long enough for the round against the local server to be shown in the window.
FIRST_ROUND = 3.0


def shoot(root, user, caption, out_path, extra_env):
    display = XDisplay()
    proc = None
    try:
        command = ["chroot", f"--userspec={user}:{user}", root, "/usr/bin/env", "-i",
                   "PATH=/usr/bin:/bin", "LANG=C.UTF-8", f"HOME=/home/{user}",
                   f"DISPLAY={display.name}", "QT_QPA_PLATFORM=xcb", *extra_env, "/usr/bin/zul"]
        # chroot and env replace themselves with zul, so the process is the program itself.
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = display.find_window(caption)
        time.sleep(FIRST_ROUND)
        display.move_pointer_away(window)
        display.wait_settled(window, pause=1.0)
        display.save_picture(window, out_path)
    finally:
        if proc:
            stop_process(proc)
        display.close()


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    root, user, caption, out_path, *extra_env = argv
    shoot(root, user, caption, out_path, extra_env)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
