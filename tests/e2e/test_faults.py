"""The service against the reference server's fault modes: for each fault of the address check
and of the update round, the retry comes at the delay that the failure line names and succeeds
once the fault has cleared; no fault reaches the log as more than one short line; and a long
run of faults leaves the resident memory flat. Delays run under faketime, as elsewhere."""
import pytest

from conftest import log_lines, read_text, wait_for, wait_for_line
from test_detection import seconds, timed_messages

ACCOUNT = "demo@example.com"
FOUND = "發現目前的 IP 位址, 使用        {} 更新.       "
CHECK_FAILED = "連線至伺服器並檢查 IP 位址時發生錯誤.  將會重試於              {} 秒.     "
CYCLE_FAILED = "<img index=2> Updating checked: Server unavailable, will retry in {} seconds."
# A slow server has stored the address before the client gave up on it: then it is current.
NAS_DONE = ("<img index=3> nas: 網域名稱(DNS)更新成功.",
            "<img index=4> nas: 是現在的網域名稱(DNS),不需要更新.")
MIB = 1024 * 1024

# Each fault as the reference server sets it. The total time-out ends a silent or trickling
# server. A body of 16 MiB is far above the address check's 4 KiB, and as an update reply it
# names no host; a chunked stream of 64 MiB is cut off at either cap (16 MiB for any reply).
FAULTS = {
    "hang": {"mode": "hang"},
    "slow": {"mode": "slow", "delay": 0, "gap": 0.5},
    "reset": {"mode": "reset"},
    "garbage": {"mode": "garbage"},
    "huge": {"mode": "huge", "size": 16 * MIB},
    "redirect": {"mode": "redirect"},
    "chunked": {"mode": "chunked", "size": 64 * MIB},
}
# The faults that end the address check at once: a silent or trickling server costs the 60 s
# time-out, which the detection tests already wait for. A redirect page is a reply like a
# proxy's page, which the check adopts; only the update round fails on it.
ADDRESS_FAULTS = ("reset", "garbage", "huge", "chunked")


def fault(server, name, path, **change):
    server.control("/fault", {**FAULTS[name], "paths": [path], **change})


def first_time(log, wanted, after=None):
    """The time of the first line whose message is one of wanted, at or after `after`."""
    wanted = (wanted,) if isinstance(wanted, str) else wanted
    return next((when for when, text in timed_messages(log)
                 if text in wanted and (after is None or when >= after)), None)


@pytest.fixture
def service(sandbox, refserver, zulreg, start_zul):
    """The demo account with nas ticked, on the reference server; returns a starter."""
    for args in [("UpdateServer", "sz", refserver.url), ("Username", "sz", ACCOUNT),
                 ("Password", "protected", "demo"), ("Hosts", "sz", "#,nas|"),
                 ("Checked", "sz", "nas|")]:
        zulreg("set", *args, check=True)

    def start(faketime):
        return start_zul("-service", faketime=faketime)

    return start


@pytest.mark.parametrize("name", list(FAULTS))
def test_each_fault_is_retried_after_the_delay_its_line_names(sandbox, refserver, service, name):
    log = sandbox.service_log
    check_first = name in ADDRESS_FAULTS
    fault(refserver, name, "/ip.php" if check_first else "/zulupdate.php")
    service("+0 x25")

    if check_first:
        wait_for_line(log, CHECK_FAILED.format(60), timeout=30)
        fault(refserver, name, "/zulupdate.php")
        wait_for_line(log, FOUND.format("127.0.0.1"), timeout=30)
        failed = first_time(log, CHECK_FAILED.format(60))
        assert 54 <= seconds(first_time(log, FOUND.format("127.0.0.1")), failed) <= 66

    wait_for_line(log, CYCLE_FAILED.format(60), timeout=30)
    refserver.control("/fault", {"mode": "none"})
    assert wait_for(lambda: first_time(log, NAS_DONE), timeout=30), read_text(log)
    failed = first_time(log, CYCLE_FAILED.format(60))
    assert 54 <= seconds(first_time(log, NAS_DONE, after=failed), failed) <= 70

    # Whatever the server sent, the log holds short lines only, each one a line of its own.
    assert max(len(line) for line in log_lines(log)) < 300
    assert all(line.startswith("[") for line in log_lines(log))


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        line = next(l for l in status if l.startswith("VmRSS:"))
    return int(line.split()[1])


def test_a_hundred_faults_in_a_row_leave_the_memory_flat(sandbox, refserver, zulreg, service):
    # A public address asked for every 30 s keeps answering, which resets the shared delay:
    # every failed round is retried after 60 s. The update page fails in every mode in turn.
    refserver.control("/ip-reply", {"text": "203.0.113.7"})
    zulreg("set", "ExternalUpdate", "sz", "30000", check=True)
    # How much of a 64 MiB stream arrives before the sped-up time-out varies from run to run,
    # so the chunked page is 1 MiB here, taken whole every time; the huge one is refused at its
    # length, which keeps the run short.
    modes = list(FAULTS)
    changes = {"chunked": {"size": MIB}, "huge": {"size": 64 * MIB}}
    fault(refserver, modes[0], "/zulupdate.php")
    proc = service("+0 x500")
    log = sandbox.service_log
    failed_line = CYCLE_FAILED.split("{}")[0]

    def faults():
        return sum(1 for line in log_lines(log) if failed_line in line)

    # The memory after each fault; a page taken whole is held until the allocator reuses it,
    # so the highest figure of a stretch of faults is compared with that of a later stretch.
    resident = []
    total, stretch = 100, 20
    for count in range(1, total + 1):
        assert wait_for(lambda: faults() >= count, timeout=30), read_text(log)[-2000:]
        mode = modes[count % len(modes)]
        fault(refserver, mode, "/zulupdate.php", **changes.get(mode, {}))
        resident.append(resident_kib(proc.program_pid()))
    assert proc.poll() is None
    early, late = max(resident[stretch:2 * stretch]), max(resident[-stretch:])
    assert late - early < 2 * 1024, f"VmRSS at most {early} KiB after faults 21-40, {late} KiB " \
                                    f"after faults 81-100"

    refserver.control("/fault", {"mode": "none"})
    assert wait_for(lambda: first_time(log, NAS_DONE), timeout=30)


def test_the_desktop_retries_an_unanswered_round_at_its_delay(sandbox, refserver, zulreg,
                                                              start_zul):
    for args in [("UpdateServer", "sz", refserver.url), ("Username", "sz", ACCOUNT),
                 ("Password", "protected", "demo"), ("TrayPassword", "protected", ""),
                 ("Checked", "sz", "nas|")]:
        zulreg("set", *args, check=True)
    fault(refserver, "redirect", "/zulupdate.php")
    start_zul(faketime="+0 x25")
    log = sandbox.desktop_log
    wait_for_line(log, CYCLE_FAILED.format(60), timeout=30)
    refserver.control("/fault", {"mode": "none"})
    assert wait_for(lambda: first_time(log, NAS_DONE), timeout=30), read_text(log)
    failed = first_time(log, CYCLE_FAILED.format(60))
    assert 54 <= seconds(first_time(log, NAS_DONE), failed) <= 70
