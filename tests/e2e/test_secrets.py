"""Passwords in the running service: no copy left in its memory once a round is done, and no core
dump that could carry one."""
import os
import resource
import signal

import pytest

from conftest import read_text, wait_for, wait_for_line

ACCOUNT = "demo@example.com"
UPDATED = "<img index=3> pc1: 網域名稱(DNS)更新成功."


def readable_memory(pid):
    """The bytes of every readable mapping of the process, mappings apart by a NUL."""
    chunks = []
    with open(f"/proc/{pid}/maps", encoding="ascii") as maps, \
            open(f"/proc/{pid}/mem", "rb", 0) as mem:
        for line in maps:
            span, perms = line.split()[:2]
            if not perms.startswith("r"):
                continue
            low, high = (int(x, 16) for x in span.split("-"))
            try:
                mem.seek(low)
                chunks.append(mem.read(high - low))
            except OSError:
                pass  # [vvar] and the like cannot be read
    return b"\0".join(chunks)


def copies(memory, secret):
    """Where a password shows in memory: whole, its second half (the start of a freed block is
    overwritten by the allocator), or reversed (the scrambling reverses the query)."""
    forms = {secret, secret[len(secret) // 2:], secret[::-1]}
    return sum(memory.count(form.encode()) for form in forms)


# Named cases: the test's name reaches the program's environment (PYTEST_CURRENT_TEST).
@pytest.mark.parametrize("account_password, proxy_password", [
    ("Kx7-acc0unt-S3cret-9Qv2-long", "Pw3-pr0xy-S3cret-5Rt8-long"),
    ("Kx7-acc0", "Pw3-pr0x"),
], ids=["on the heap", "inside the string object"])
def test_no_copy_of_a_password_stays_in_the_memory_of_the_idle_service(
        sandbox, refserver, zulreg, start_zul, account_password, proxy_password):
    if os.geteuid() != 0:
        pytest.skip("reading the memory of a process that is not dumpable needs root")
    refserver.control("/accounts", {"accounts": [{
        "email": ACCOUNT, "password": account_password,
        "hosts": [{"name": "pc1", "group": "", "address": ""}]}]})
    for name, kind, value in (("UpdateServer", "sz", refserver.url), ("Username", "sz", ACCOUNT),
                              ("Password", "protected", account_password),
                              ("ProxyAddress", "sz", "127.0.0.1"),
                              ("ProxyPort", "sz", str(refserver.port)),
                              ("ProxyUsername", "sz", "proxy-user"),
                              ("ProxyPassword", "protected", proxy_password),
                              ("Hosts", "sz", "pc1|"), ("Checked", "sz", "pc1|")):
        zulreg("set", name, kind, value, check=True)
    proc = start_zul("-service")
    wait_for_line(sandbox.service_log, UPDATED)
    sent = [r for r in refserver.requests() if r["path"] == "/zulupdate.php"]
    assert sent[0]["pass_ok"] and sent[0]["proxy_authorization"] == f"proxy-user:{proxy_password}"

    def left():
        memory = readable_memory(proc.pid)
        return {"account": copies(memory, account_password),
                "proxy": copies(memory, proxy_password)}

    found = wait_for(lambda: (lambda n: n if not any(n.values()) else None)(left()), timeout=5)
    assert found, f"copies left in the idle service: {left()}"


def test_the_service_leaves_no_core_dump(sandbox, refserver, zulreg, start_zul):
    with open("/proc/sys/kernel/core_pattern", encoding="ascii") as f:
        pattern = f.read().strip()
    if pattern.startswith("|") or "/" in pattern:
        pytest.skip(f"core dumps go to {pattern!r}, not into the folder of the crashed process")
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)

    def allow_core_dumps():
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))

    proc = start_zul("-service", cwd=sandbox.dir, preexec_fn=allow_core_dumps)
    assert wait_for(lambda: "***Logging started.***" in read_text(sandbox.service_log))
    os.kill(proc.pid, signal.SIGSEGV)
    assert proc.wait(timeout=15) == -signal.SIGSEGV
    assert [n for n in os.listdir(sandbox.dir) if n.startswith("core")] == []
