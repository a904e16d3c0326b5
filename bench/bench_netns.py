"""In a network namespace of its own (a veth pair; nothing outside the namespace is touched),
the time from a change of an interface's address to the service's update request that carries
the new address. The service reports that interface's address (Adapter), so its internal watch
follows it; the reference server runs inside the namespace on 127.0.0.1."""
import os
import subprocess
import time

from benchlib import ZUL, RefServer, Sandbox, median, note, row, stop_process, wait_for

CHANGES = 7
NAMESPACE = f"zulbench{os.getpid()}"
WATCHED, PEER = f"zb{os.getpid()}w", f"zb{os.getpid()}p"
ADDRESSES = ("10.213.0.2", "10.213.0.3")


def ip(*args, batch=None):
    subprocess.run(["ip", "-n", NAMESPACE, *args] if batch is None else
                   ["ip", "-n", NAMESPACE, "-batch", "-"],
                   input=batch, text=True, check=True, capture_output=True)


def make_namespace():
    subprocess.run(["ip", "netns", "add", NAMESPACE], check=True, capture_output=True)
    ip("link", "set", "lo", "up")
    ip("link", "add", WATCHED, "type", "veth", "peer", "name", PEER)
    ip("addr", "add", "10.213.1.1/24", "dev", PEER)
    ip("addr", "add", ADDRESSES[0] + "/24", "dev", WATCHED)
    ip("link", "set", PEER, "up")
    ip("link", "set", WATCHED, "up")


def adapter_index():
    """The entry of the watched interface in the adapter table: interfaces in index order, one
    entry per IPv4 address, one for an interface without any."""
    links = subprocess.run(["ip", "-n", NAMESPACE, "-o", "link", "show"], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    index = 0
    for line in sorted(links, key=lambda l: int(l.split(":", 1)[0])):
        name = line.split(":")[1].strip().split("@")[0]
        if name == WATCHED:
            return index
        index += 1  # lo and the peer hold one address each
    raise RuntimeError("the watched interface is missing")


def updates_for(server, address):
    return [r for r in server.requests() if r.get("path") == "/zulupdate.php"
            and ["ip", address] in r.get("fields", [])]


def change_ms(sandbox, server):
    prefix = ["ip", "netns", "exec", NAMESPACE]
    proc = subprocess.Popen([*prefix, ZUL, "-service"], env=sandbox.env,
                            stderr=subprocess.DEVNULL)
    samples = []
    try:
        assert wait_for(lambda: updates_for(server, ADDRESSES[0])), "no first update"
        time.sleep(0.5)
        for i in range(CHANGES):
            old, new = ADDRESSES[i % 2], ADDRESSES[(i + 1) % 2]
            seen = len(updates_for(server, new))
            changed = time.time()
            ip(batch=f"addr del {old}/24 dev {WATCHED}\naddr add {new}/24 dev {WATCHED}\n")
            assert wait_for(lambda: len(updates_for(server, new)) > seen, timeout=15), \
                "no update with the new address"
            samples.append((updates_for(server, new)[seen]["time"] - changed) * 1000)
            time.sleep(0.5)
    finally:
        stop_process(proc)
    return samples


def main():
    if os.geteuid() != 0:
        note("address change benchmark skipped: it needs root for a network namespace")
        return
    make_namespace()
    sandbox = Sandbox()
    server = RefServer(sandbox, prefix=["ip", "netns", "exec", NAMESPACE])
    try:
        for args in (("UpdateServer", "sz", server.url), ("Username", "sz", "demo@example.com"),
                     ("Password", "protected", "demo"), ("Hosts", "sz", "nas|laptop|"),
                     ("Checked", "sz", "nas|"), ("Adapter", "dword", str(adapter_index()))):
            sandbox.reg("set", *args)
        samples = change_ms(sandbox, server)
        row(f"internal mode: address change to update carrying it (median of {CHANGES})",
            f"{median(samples):.0f}", "ms")
        row(f"internal mode: address change to update carrying it (slowest of {CHANGES})",
            f"{max(samples):.0f}", "ms")
    finally:
        server.close()
        sandbox.close()
        subprocess.run(["ip", "netns", "delete", NAMESPACE], capture_output=True)


if __name__ == "__main__":
    main()
