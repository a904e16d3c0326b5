"""Service start-up to its first log line; its memory after 30 s idle (resident, proportional and
private dirty, from smaps_rollup) and the shared objects it maps."""
import os
import subprocess
import time

from benchlib import (ZUL, RefServer, Sandbox, mapped_libraries, median, memory_kib, note, row,
                      stop_process, wait_for)

STARTS = 11


def first_log_line_ms(sandbox):
    log = sandbox.path("home", "Service.log")
    samples = []
    for _ in range(STARTS):
        if os.path.exists(log):
            os.remove(log)
        start = time.monotonic()
        proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(log) and os.path.getsize(log) > 0, step=0.001)
        samples.append((time.monotonic() - start) * 1000)
        stop_process(proc)
    return median(samples)


def idle_footprint(sandbox, seconds=30):
    proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    memory = memory_kib(proc.pid)
    libraries = mapped_libraries(proc.pid)
    stop_process(proc)
    return memory, libraries


def main():
    sandbox = Sandbox()
    server = RefServer(sandbox)
    try:
        sandbox.reg("set", "UpdateServer", "sz", server.url)
        row(f"zul -service start to first log line (median of {STARTS})",
            f"{first_log_line_ms(sandbox):.1f}", "ms")
        memory, libraries = idle_footprint(sandbox)
        row("zul -service resident memory after 30 s idle", f"{memory['Rss'] / 1024:.1f}", "MiB")
        row("zul -service proportional memory (Pss) after 30 s idle",
            f"{memory['Pss'] / 1024:.1f}", "MiB")
        row("zul -service private dirty memory after 30 s idle",
            f"{memory['Private_Dirty'] / 1024:.2f}", "MiB")
        row("zul -service shared objects mapped", str(len(libraries)), "files")
        note("zul -service maps: " + " ".join(libraries))
    finally:
        server.close()
        sandbox.close()


if __name__ == "__main__":
    main()
