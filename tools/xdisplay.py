"""A private X display (Xvfb) and the steps that drive real windows on it as a user would: find a
window by its caption, give it the keyboard, type, press keys, click, and read its pixels.

Used by the end-to-end tests of the desktop window, the screenshot script and the benchmark.
Xvfb picks a free display number itself (-displayfd) and listens on no TCP port; windows are
driven with xdotool (XTEST input, so the program sees ordinary key and button events), read with
xwininfo and ImageMagick's import. There is no window manager: windows have no frame and the
program places them itself.
"""
import os
import re
import select
import subprocess
import time

SCREEN = "1280x1024x24"


class XDisplayError(RuntimeError):
    pass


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


class XDisplay:
    """Xvfb on a display number of its own, until close()."""

    def __init__(self, log_path=os.devnull, timeout=15.0):
        read_end, write_end = os.pipe()
        with open(log_path, "ab") as log:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                start_new_session=True)
        os.close(write_end)
        try:
            number = self._read_display_number(read_end, timeout)
        finally:
            os.close(read_end)
        if number is None:
            self.close()
            raise XDisplayError(f"Xvfb did not report a display within {timeout} s")
        self.name = f":{number}"

    def _read_display_number(self, fd, timeout):
        text = b""
        end = time.monotonic() + timeout
        while not text.endswith(b"\n"):
            left = end - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                return None
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    return None
                text += chunk
        return int(text.strip())

    def env(self, base):
        """base with this display for an xcb program."""
        result = dict(base)
        result.pop("WAYLAND_DISPLAY", None)
        result["DISPLAY"] = self.name
        result["QT_QPA_PLATFORM"] = "xcb"
        return result

    def run(self, *command, timeout=30):
        """Runs an X client on this display; returns its standard output."""
        result = subprocess.run(list(command), env=self.env(os.environ), capture_output=True,
                                text=True, timeout=timeout)
        if result.returncode != 0:
            raise XDisplayError(f"{' '.join(command)} failed ({result.returncode}): "
                                f"{result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    # --- windows

    def windows(self, caption):
        """The ids of the mapped windows whose caption is exactly caption."""
        return self._search("--name", caption)

    def windows_of(self, instance):
        """The ids of the mapped windows whose WM_CLASS instance is exactly instance."""
        return self._search("--classname", instance)

    def _search(self, field, text):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", field,
                                 "^" + re.escape(text) + "$"],
                                env=self.env(os.environ), capture_output=True, text=True,
                                timeout=30)
        # xdotool answers 1 when nothing matches.
        return [int(w) for w in result.stdout.split()]

    def find_window(self, caption, timeout=30.0, step=0.02):
        """The id of the mapped window with that caption, waiting for it; XDisplayError when none
        shows in time. With several, the newest (highest id)."""
        found = wait_for(lambda: self.windows(caption), timeout, step)
        if not found:
            raise XDisplayError(f"no window {caption!r} within {timeout} s")
        return max(found)

    def wait_gone(self, window, timeout=30.0):
        """True once the window is no longer mapped."""
        return bool(wait_for(lambda: not self.is_viewable(window), timeout, 0.05))

    def is_viewable(self, window):
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(os.environ),
                                capture_output=True, text=True, timeout=30)
        return result.returncode == 0 and "Map State: IsViewable" in result.stdout

    def tree(self):
        """Every window below the root as {id: (parent id, name, instance, class)}: the parent is
        None for a top-level window; name, instance and class (WM_CLASS) are None where the
        window has none."""
        windows, parents = {}, []
        for line in self.run("xwininfo", "-root", "-tree").splitlines():
            found = re.match(r"( *)(0x[0-9a-f]+) (.*)$", line)
            if not found:
                continue
            depth = len(found.group(1))
            while parents and parents[-1][0] >= depth:
                parents.pop()
            window = int(found.group(2), 16)
            name = re.match(r'"((?:[^"\\]|\\.)*)"', found.group(3))
            kind = re.search(r'\("([^"]*)" "([^"]*)"\)', found.group(3))
            windows[window] = (parents[-1][1] if parents else None,
                               name.group(1) if name else None,
                               *(kind.groups() if kind else (None, None)))
            parents.append((depth, window))
        return windows

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", str(window)).splitlines():
            name, _, value = line.partition("=")
            values[name] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    # --- input

    def focus(self, window):
        """Gives the window the keyboard and waits until the server says it has it."""
        self.xdotool("windowfocus", "--sync", str(window))

    def type(self, window, text):
        self.focus(window)
        self.xdotool("type", "--delay", "20", text)

    def key(self, window, *keys):
        """Presses keys (xdotool names: Tab, Return, space, alt+e, ctrl+a) one after another."""
        self.focus(window)
        self.xdotool("key", "--delay", "40", *keys)

    def click(self, window, x, y, button=1, count=1):
        """A click (count clicks: 2 is a double click) at (x, y) in the window's coordinates."""
        left, top, _, _ = self.geometry(window)
        target = (left + x, top + y)
        # xdotool's --sync waits for the pointer to move, and gives up only after 15 s when it
        # already is where it should go.
        sync = ["--sync"] if self.pointer() != target else []
        self.xdotool("mousemove", *sync, str(target[0]), str(target[1]),
                     "click", "--repeat", str(count), "--delay", "80", str(button))

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        values = dict(field.split(":") for field in self.xdotool("getmouselocation").split())
        return int(values["x"]), int(values["y"])

    def move_pointer_away(self, window):
        """Puts the pointer just outside the window's bottom right corner, so that nothing in it
        shows a hover state."""
        x, y, width, height = self.geometry(window)
        self.xdotool("mousemove", "--sync", str(x + width + 5), str(y + height + 5))

    # --- pixels

    def save_picture(self, window, path):
        """Saves what the window shows as a picture; the name's extension gives the format."""
        self.run("import", "-window", str(window), path)

    def wait_settled(self, window, pause=0.3, timeout=15.0):
        """Waits until two pictures of the window taken pause seconds apart are the same, so
        that nothing is still being drawn or about to change; True when that happened."""
        last = [None]

        def settled():
            now = self.picture(window)
            same, last[0] = now == last[0], now
            return same

        return bool(wait_for(settled, timeout, pause))

    def picture(self, window):
        """What the window shows, as the bytes of a binary PPM picture (see parse_ppm)."""
        return subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                              env=self.env(os.environ), capture_output=True, timeout=30,
                              check=True).stdout

    def pixels(self, window):
        """What the window shows, as (width, height, rows of (r, g, b) tuples)."""
        width, height, body = parse_ppm(self.picture(window))
        rows = []
        for y in range(height):
            line = body[y * width * 3:(y + 1) * width * 3]
            rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
        return width, height, rows

    def close(self):
        stop_process(self.proc)


class Tray:
    """trayer, an XEmbed tray host, as the notification area at the top right of the display,
    until close(). Programs that show a tray icon get it embedded in trayer's panel."""

    def __init__(self, display, log_path=os.devnull, timeout=15.0):
        self.display = display
        with open(log_path, "ab") as log:
            self.proc = subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                 "--width", "100", "--heighttype", "pixel", "--height", "24",
                 "--transparent", "false"],
                env=display.env(os.environ), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                start_new_session=True)
        self.panel = wait_for(self._find_panel, timeout)
        if not self.panel:
            self.close()
            raise XDisplayError(f"trayer showed no panel within {timeout} s")

    def _find_panel(self):
        return next((w for w, (parent, name, _, kind) in self.display.tree().items()
                     if parent is None and name == "panel" and kind == "trayer"), None)

    def icons(self, instance):
        """The ids of the tray icons embedded in the panel whose WM_CLASS instance is instance."""
        tree = self.display.tree()

        def in_panel(window):
            while window is not None:
                if window == self.panel:
                    return True
                window = tree.get(window, (None,))[0]
            return False

        return [w for w, (parent, _, inst, _) in tree.items()
                if inst == instance and in_panel(parent)]

    def find_icon(self, instance, timeout=30.0):
        """The id of the program's icon once it is embedded; XDisplayError when it never is."""
        found = wait_for(lambda: self.icons(instance), timeout)
        if not found:
            raise XDisplayError(f"no tray icon of {instance!r} within {timeout} s")
        return found[0]

    def open_menu(self, icon, instance, known=(), point=None, timeout=30.0):
        """Opens the icon's menu with a right click at point (icon coordinates, default its
        centre; the menu opens there), and with another one when no menu shows within 3 s:
        right after its menu has hidden a window, the program sometimes misses the first click
        under trayer. Returns the menu: a new top-level window of the program (WM_CLASS
        instance), not one of known."""
        def menu():
            tree = self.display.tree()
            return next((w for w in self.display.windows_of(instance)
                         if w != icon and w not in known and tree.get(w, (0,))[0] is None
                         and self.display.is_viewable(w)), None)

        def right_click():
            _, _, width, height = self.display.geometry(icon)
            self.display.click(icon, *(point or (width // 2, height // 2)), button=3)
            return wait_for(menu, timeout=3)

        found = wait_for(right_click, timeout, step=0)
        if not found:
            raise XDisplayError(f"the menu of tray icon {icon} never opened")
        return found

    def close(self):
        stop_process(self.proc)


def stop_process(proc):
    """Ends proc with SIGTERM, and with SIGKILL when it has not gone after 10 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def parse_ppm(data):
    """Width, height and the RGB bytes of a binary PPM (P6, maximum 255)."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise XDisplayError("import gave no 8-bit PPM picture")
    width, height = int(fields[1]), int(fields[2])
    at += 1
    return width, height, data[at:at + width * height * 3]


def png_size(path):
    """(width, height) of a PNG file, or None when the file is no PNG."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
