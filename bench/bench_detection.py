"""Service start to its first address request and to its first update request at the server;
the CPU time and the wake-ups (voluntary context switches) of an idle minute in the internal and
in the NAT/Router/Proxy watch mode, the median of three; and the CPU time of ten minutes of
internal watch on the service's own clock, sped up by faketime."""
import os
import signal
import subprocess
import time

from benchlib import (ZUL, RefServer, Sandbox, cpu_ns, median, row, voluntary_switches,
                      wait_for)

SPEED = 60  # ten simulated minutes take ten seconds
STARTS = 11
IDLE_SECONDS = 60
IDLE_MINUTES = 3
SETTLE_SECONDS = 3  # the first check, its update and the start-up work are over by then
PUBLIC_ADDRESS = "203.0.113.7"  # not an own address: the NAT/Router/Proxy mode


def requests_to(server, path):
    return [r for r in server.requests() if r.get("path") == path]


def stop(proc):
    """Ends the program; under faketime the wrapper's child, which it does not pass signals to."""
    pid = program_pid(proc) if proc.args[0] == "faketime" else proc.pid
    os.kill(pid, signal.SIGTERM)
    proc.wait(timeout=10)


def first_requests_ms(sandbox, server):
    """Medians of start to the first /ip.php and start to the first /zulupdate.php."""
    address, update = [], []
    for _ in range(STARTS):
        seen_ip = len(requests_to(server, "/ip.php"))
        seen_update = len(requests_to(server, "/zulupdate.php"))
        start = time.time()
        proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
        assert wait_for(lambda: len(requests_to(server, "/zulupdate.php")) > seen_update), \
            "no update request"
        address.append((requests_to(server, "/ip.php")[seen_ip]["time"] - start) * 1000)
        update.append((requests_to(server, "/zulupdate.php")[seen_update]["time"] - start) * 1000)
        stop(proc)
    return median(address), median(update)


def program_pid(wrapper):
    """faketime starts the program as its child."""
    def child():
        path = f"/proc/{wrapper.pid}/task/{wrapper.pid}/children"
        with open(path, encoding="ascii") as f:
            pids = f.read().split()
        return int(pids[0]) if pids else None
    return wait_for(child)


def watch_cpu_ms(sandbox, server):
    seen = len(requests_to(server, "/ip.php"))
    proc = subprocess.Popen(["faketime", "-f", f"+0 x{SPEED}", ZUL, "-service"],
                            env=sandbox.env, stderr=subprocess.DEVNULL)
    try:
        pid = program_pid(proc)
        assert wait_for(lambda: len(requests_to(server, "/ip.php")) > seen), "no address request"
        time.sleep(0.2)  # the answer is adopted and the internal watch begins
        before = cpu_ns(pid)
        time.sleep(600 / SPEED)
        used = cpu_ns(pid) - before
        assert len(requests_to(server, "/ip.php")) == seen + 1, "the internal watch asked the server"
    finally:
        stop(proc)
    return used / 1e6


def idle_minutes():
    """Both watch modes side by side, each with its own server: (CPU ms, wake-ups) of each of
    IDLE_MINUTES consecutive minutes. One minute on this machine varies by a few tenths of a
    millisecond with whatever else the host does, so the table takes the median."""
    runs = {}
    for mode, reply in (("internal", None), ("NAT/Router/Proxy", PUBLIC_ADDRESS)):
        sandbox = Sandbox()
        server = RefServer(sandbox)
        if reply:
            server.control("/ip-reply", {"text": reply})
        sandbox.reg("set", "UpdateServer", "sz", server.url)
        proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
        runs[mode] = (sandbox, server, proc)
    time.sleep(SETTLE_SECONDS)
    minutes = {mode: [] for mode in runs}
    for _ in range(IDLE_MINUTES):
        before = {m: (cpu_ns(p.pid), voluntary_switches(p.pid)) for m, (_, _, p) in runs.items()}
        time.sleep(IDLE_SECONDS)
        for mode, (_, _, proc) in runs.items():
            cpu, switches = cpu_ns(proc.pid), voluntary_switches(proc.pid)
            minutes[mode].append(((cpu - before[mode][0]) / 1e6, switches - before[mode][1]))
    for sandbox, server, proc in runs.values():
        stop(proc)
        server.close()
        sandbox.close()
    return minutes


def main():
    sandbox = Sandbox()
    server = RefServer(sandbox)
    try:
        for args in (("UpdateServer", "sz", server.url), ("Username", "sz", "demo@example.com"),
                     ("Password", "protected", "demo"), ("Hosts", "sz", "nas|laptop|"),
                     ("Checked", "sz", "nas|")):
            sandbox.reg("set", *args)
        address, update = first_requests_ms(sandbox, server)
        row(f"zul -service start to first /ip.php at the server (median of {STARTS})",
            f"{address:.1f}", "ms")
        row(f"zul -service start to first /zulupdate.php at the server (median of {STARTS})",
            f"{update:.1f}", "ms")
        sandbox.reg("delete", "Checked")
        row(f"zul -service CPU per 10 simulated minutes of internal watch (faketime x{SPEED})",
            f"{watch_cpu_ms(sandbox, server):.1f}", "ms")
    finally:
        server.close()
        sandbox.close()
    for mode, minutes in idle_minutes().items():
        cpu = [c for c, _ in minutes]
        switches = [w for _, w in minutes]
        row(f"zul -service CPU in an idle minute, {mode} mode", f"{median(cpu):.2f}", "ms")
        row(f"zul -service wake-ups in an idle minute, {mode} mode", str(median(switches)),
            "switches")
        row("#", f"idle minutes in {mode} mode, median shown: CPU "
            + " / ".join(f"{c:.2f}" for c in cpu) + " ms, wake-ups "
            + " / ".join(str(w) for w in switches), "")


if __name__ == "__main__":
    main()
