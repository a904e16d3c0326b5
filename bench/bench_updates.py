"""An update round of 1000 ticked hosts in the service: the requests it takes against the least
possible under the 2000-character limit, and the time from the adoption of the address to the
last reply line handled."""
import math
import os
import signal
import subprocess
import time

from benchlib import (BENCH_PASSWORD, BENCH_USER, ZUL, RefServer, Sandbox, many_host_names,
                      many_hosts_accounts, row, wait_for)

HOSTS = 1000
ADOPTED = "] 發現目前的 IP 位址, 使用".encode("utf-8")
REPLY_LINE = b"] <img index="
# A batch grows while the Base64 form of its URL stays below 2000 characters: 4 * ceil(n / 3)
# < 2000 holds up to n = 1497 characters of URL.
LONGEST_URL = 1497


def names():
    return many_host_names(HOSTS)


def least_requests(base_url):
    """Bin packing of the "&h[]=" fields into URLs of at most LONGEST_URL characters; the names
    are all of one length, so filling each request to the brim is optimal."""
    room = LONGEST_URL - len(base_url)
    field = len("&h[]=") + len(names()[0])
    return math.ceil(HOSTS / (room // field))


def log_bytes(log):
    try:
        with open(log, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def round_once(sandbox, server):
    log = sandbox.path("home", "Service.log")
    if os.path.exists(log):
        os.remove(log)
    seen = len([r for r in server.requests() if r.get("path") == "/zulupdate.php"])
    proc = subprocess.Popen([ZUL, "-service"], env=sandbox.env, stderr=subprocess.DEVNULL)
    try:
        assert wait_for(lambda: ADOPTED in log_bytes(log), step=0.001)
        adopted = time.monotonic()
        done = wait_for(lambda: log_bytes(log).count(REPLY_LINE) >= HOSTS, timeout=120,
                        step=0.002)
        finished = time.monotonic()
        assert done, "not every host got its reply line"
    finally:
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=10)
    requests = [r for r in server.requests() if r.get("path") == "/zulupdate.php"][seen:]
    return (finished - adopted) * 1000, len(requests)


def main():
    sandbox = Sandbox()
    for var in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
        sandbox.env.pop(var, None)
    server = RefServer(sandbox, many_hosts_accounts(sandbox, HOSTS))
    try:
        text = "".join(n + "|" for n in names())
        for args in (("UpdateServer", "sz", server.url), ("Username", "sz", BENCH_USER),
                     ("Password", "protected", BENCH_PASSWORD), ("Hosts", "sz", text),
                     ("Checked", "sz", text)):
            sandbox.reg("set", *args)
        rounds = [round_once(sandbox, server) for _ in range(3)]
        times = sorted(ms for ms, _ in rounds)
        base = f"{server.url}/zulupdate.php?username={BENCH_USER}&pass={BENCH_PASSWORD}"
        row(f"update round of {HOSTS} ticked hosts: requests sent", str(rounds[0][1]), "requests")
        row(f"update round of {HOSTS} ticked hosts: least possible under the 2000-character limit",
            str(least_requests(base)), "requests")
        row(f"update round of {HOSTS} ticked hosts: address adoption to last reply handled "
            "(median of 3)", f"{times[1]:.0f}", "ms")
    finally:
        server.close()
        sandbox.close()


if __name__ == "__main__":
    main()
