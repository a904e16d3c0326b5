"""The desktop program under Xvfb: start to its main window shown, its resident memory 30 s after
the start (its first round done against the reference server), and the medians of the desktop
pieces measured by zul-bench-desktop (1000 host rows, log lines at the 500-message cap)."""
import os
import subprocess
import sys
import time

from benchlib import (BENCH_PASSWORD, BENCH_USER, BIN, ZUL, RefServer, Sandbox,
                      many_host_names, many_hosts_accounts, row, stop_process, wait_for)

from xdisplay import XDisplay  # noqa: E402  (benchlib put tools/ on the path)

CAPTION = "Tovira Zul v2.1.4"
HOSTS = 1000


def window_shown_ms(display, env, rounds=5):
    samples = []
    for _ in range(rounds):
        start = time.monotonic()
        proc = subprocess.Popen([ZUL], env=env, stderr=subprocess.DEVNULL)
        window = display.find_window(CAPTION, step=0.002)
        samples.append((time.monotonic() - start) * 1000)
        stop_process(proc)
        display.wait_gone(window)
    samples.sort()
    return samples[len(samples) // 2]


def resident_kib_after(env, server, seconds=30):
    start = time.monotonic()
    proc = subprocess.Popen([ZUL], env=env, stderr=subprocess.DEVNULL)
    wait_for(lambda: any(r.get("path") == "/zulupdate.php" for r in server.requests()))
    time.sleep(max(0.0, seconds - (time.monotonic() - start)))
    with open(f"/proc/{proc.pid}/status", encoding="ascii") as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    stop_process(proc)
    return rss


def main():
    sandbox = Sandbox()
    server = RefServer(sandbox)
    display = XDisplay()
    try:
        sandbox.reg("set", "UpdateServer", "sz", server.url)
        sandbox.reg("set", "Username", "sz", "demo@example.com")
        sandbox.reg("set", "Password", "protected", "demo")
        # Without a stored tray password the account is wiped at the start.
        sandbox.reg("set", "TrayPassword", "protected", "")
        sandbox.reg("set", "Checked", "sz", "office|nas|")
        sandbox.reg("set", "DisplaySplash", "dword", "0")
        env = display.env(sandbox.env)
        row("zul desktop start to main window shown, Xvfb (median of 5)",
            f"{window_shown_ms(display, env):.1f}", "ms")
        row("zul desktop resident memory 30 s after start",
            f"{resident_kib_after(env, server) / 1024:.1f}", "MiB")
    finally:
        display.close()
        server.close()
        sandbox.close()
    # It makes a sandbox of its own and draws offscreen; its round goes to a server of its own.
    sandbox = Sandbox()
    server = RefServer(sandbox, many_hosts_accounts(sandbox, HOSTS))
    try:
        env = dict(sandbox.env, ZUL_BENCH_SERVER=server.url, ZUL_BENCH_USER=BENCH_USER,
                   ZUL_BENCH_PASSWORD=BENCH_PASSWORD,
                   ZUL_BENCH_HOSTS="|".join(many_host_names(HOSTS)))
        pieces = subprocess.run([os.path.join(BIN, "bench", "zul-bench-desktop")], env=env,
                                check=True, capture_output=True, text=True).stdout
        sys.stdout.write(pieces)
    finally:
        server.close()
        sandbox.close()


if __name__ == "__main__":
    main()
