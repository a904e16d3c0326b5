"""Service start to its first address request at the server, and the CPU time the service spends
in ten minutes of internal watch mode (ten minutes of its own clock, sped up by faketime)."""
import os
import signal
import subprocess
import time

from benchlib import ZUL, RefServer, Sandbox, row, wait_for

SPEED = 60  # ten simulated minutes take ten seconds


def address_requests(server):
    return [r for r in server.requests() if r.get("path") == "/ip.php"]


def stop(proc):
    """Ends the program; under faketime the wrapper's child, which it does not pass signals to."""
    pid = program_pid(proc) if proc.args[0] == "faketime" else proc.pid
    os.kill(pid, signal.SIGTERM)
    proc.wait(timeout=10)


def first_request_ms(sandbox, server, rounds=5):
    samples = []
    for _ in range(rounds):
        seen = len(address_requests(server))
        start = time.time()
        proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
        assert wait_for(lambda: len(address_requests(server)) > seen), "no address request"
        samples.append((address_requests(server)[seen]["time"] - start) * 1000)
        stop(proc)
    samples.sort()
    return samples[len(samples) // 2]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields of the whole line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def program_pid(wrapper):
    """faketime starts the program as its child."""
    def child():
        path = f"/proc/{wrapper.pid}/task/{wrapper.pid}/children"
        with open(path, encoding="ascii") as f:
            pids = f.read().split()
        return int(pids[0]) if pids else None
    return wait_for(child)


def watch_cpu_ms(sandbox, server):
    seen = len(address_requests(server))
    proc = subprocess.Popen(["faketime", "-f", f"+0 x{SPEED}", ZUL, "-service"],
                            env=sandbox.env, stderr=subprocess.DEVNULL)
    try:
        pid = program_pid(proc)
        assert wait_for(lambda: len(address_requests(server)) > seen), "no address request"
        time.sleep(0.2)  # the answer is adopted and the internal watch begins
        before = cpu_seconds(pid)
        time.sleep(600 / SPEED)
        used = cpu_seconds(pid) - before
        assert len(address_requests(server)) == seen + 1, "the internal watch asked the server"
    finally:
        stop(proc)
    return used * 1000


def main():
    sandbox = Sandbox()
    server = RefServer(sandbox)
    try:
        sandbox.reg("set", "UpdateServer", "sz", server.url)
        row("zul -service start to first /ip.php at the server (median of 5)",
            f"{first_request_ms(sandbox, server):.1f}", "ms")
        row(f"zul -service CPU per 10 simulated minutes of internal watch (faketime x{SPEED})",
            f"{watch_cpu_ms(sandbox, server):.0f}", "ms")
    finally:
        server.close()
        sandbox.close()


if __name__ == "__main__":
    main()
