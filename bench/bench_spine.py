"""Service start-up to its first log line, and its resident memory after 30 s idle."""
import os
import signal
import subprocess
import time

from benchlib import ZUL, RefServer, Sandbox, row, wait_for


def first_log_line_ms(sandbox, rounds=5):
    log = sandbox.path("home", "Service.log")
    samples = []
    for _ in range(rounds):
        if os.path.exists(log):
            os.remove(log)
        start = time.monotonic()
        proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(log) and os.path.getsize(log) > 0, step=0.001)
        samples.append((time.monotonic() - start) * 1000)
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=10)
    samples.sort()
    return samples[len(samples) // 2]


def resident_kib_after_idle(sandbox, seconds=30):
    proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    with open(f"/proc/{proc.pid}/status", encoding="ascii") as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)
    return rss


def main():
    sandbox = Sandbox()
    server = RefServer(sandbox)
    try:
        sandbox.reg("set", "UpdateServer", "sz", server.url)
        row("zul -service start to first log line (median of 5)",
            f"{first_log_line_ms(sandbox):.1f}", "ms")
        row("zul -service resident memory after 30 s idle",
            f"{resident_kib_after_idle(sandbox) / 1024:.1f}", "MiB")
    finally:
        server.close()
        sandbox.close()


if __name__ == "__main__":
    main()
