"""The service's address detection against the reference server: the address request, the two
watch modes, the retry delays, the schedule, the alternative port, the proxy, the adapter
binding and the keep-alive. Long delays run under faketime, which speeds up the program's clock
(its timers and time-outs with it); the intervals of the program are never shortened. Speed-ups
stay moderate, since a moment of load on the test machine is multiplied by the factor."""
import datetime
import re
import shutil
import socket
import subprocess

import pytest

from conftest import log_lines, stays_false, wait_for, wait_for_line

ACCEPT = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"
CHECKING = "Checking Remote IP Address."
FOUND = "發現目前的 IP 位址, 使用        {} 更新.       "
FAILED = "連線至伺服器並檢查 IP 位址時發生錯誤.  將會重試於              {} 秒.     "
SCHEDULE_NOTE = ("<img index=18> Access not allowed at this time due to scheduling, will retry at "
                 "the top of the hour.  To change scheduling options, click <a name="
                 "schedulingoptions hint=\"Click here to edit your scheduling options.\">here</a>.")
LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d)(?: (\d\d:\d\d:\d\d))?\] (.*)$", re.S)


def timed_messages(path):
    """The log as (time, message) pairs; a line stamped exactly at midnight has the date only."""
    result = []
    for line in log_lines(path):
        match = LINE.match(line)
        if match:
            stamp = match[1] + " " + (match[2] or "00:00:00")
            result.append((datetime.datetime.fromisoformat(stamp), match[3]))
    return result


def times_of(path, message):
    return [when for when, text in timed_messages(path) if text == message]


def address_requests(server):
    return [r for r in server.requests() if r.get("path") == "/ip.php"]


def header(request, name):
    return [value for key, value in request["headers"] if key.lower() == name.lower()]


def seconds(later, earlier):
    return (later - earlier).total_seconds()


@pytest.fixture
def service(sandbox, refserver, zulreg, start_zul):
    """Points the settings at the reference server; returns a starter for zul -service."""
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)

    def start(faketime=None):
        return start_zul("-service", faketime=faketime)

    return start


def test_first_check_adopts_the_own_address_and_then_only_watches_it(sandbox, refserver,
                                                                       service):
    # Twenty times faster: 80 s of watching, past the first retry delay of 60 s.
    service(faketime="+0 x20")
    wait_for_line(sandbox.service_log, FOUND.format("127.0.0.1"))
    requests = address_requests(refserver)
    assert len(requests) == 1
    first = requests[0]
    assert first["request_line"] == "GET /ip.php HTTP/1.0"
    assert first["user_agent"] == "Zul Service v2.1.4"
    assert header(first, "Accept") == [ACCEPT]
    assert header(first, "Pragma") == [], "the service's address request allows caching"

    messages = [text for _, text in timed_messages(sandbox.service_log)]
    assert messages.index(CHECKING) < messages.index(FOUND.format("127.0.0.1"))
    assert stays_false(lambda: len(address_requests(refserver)) > 1
                       or len(times_of(sandbox.service_log, CHECKING)) > 1, timeout=4), \
        "an own address is watched locally"


def test_public_answer_is_asked_again_after_external_update(sandbox, refserver, zulreg, service):
    refserver.control("/ip-reply", {"text": "203.0.113.7"})
    zulreg("set", "ExternalUpdate", "sz", "300000", check=True)
    service(faketime="+0 x50")
    assert wait_for(lambda: len(address_requests(refserver)) >= 2, timeout=30)
    found = wait_for(lambda: len(times_of(sandbox.service_log, FOUND.format("203.0.113.7"))) >= 2,
                     timeout=10)
    assert found, "the same answer is adopted again"
    checks = times_of(sandbox.service_log, CHECKING)
    assert 290 <= seconds(checks[1], checks[0]) <= 310


@pytest.mark.parametrize("fault", ["short", "refuse", "hang"])
def test_failed_checks_retry_after_60_then_120_seconds(sandbox, refserver, service, fault):
    refserver.control("/fault", {"mode": fault})
    service(faketime="+0 x25")
    log = sandbox.service_log
    wait_for_line(log, FAILED.format(120), timeout=40)
    assert wait_for(lambda: len(times_of(log, CHECKING)) >= 3, timeout=30)

    relevant = [(when, text) for when, text in timed_messages(log)
                if text == CHECKING or "將會重試於" in text]
    assert [text for _, text in relevant[:5]] == [
        CHECKING, FAILED.format(60), CHECKING, FAILED.format(120), CHECKING]
    (check1, _), (failed1, _), (check2, _), (failed2, _), (check3, _) = relevant[:5]
    if fault == "hang":
        # The HTTP client gives up on a silent server after 60 s.
        assert 54 <= seconds(failed1, check1) <= 66
        assert 54 <= seconds(failed2, check2) <= 66
    # Each retry waits the delay that its line names, counted from the failure.
    assert 54 <= seconds(check2, failed1) <= 66
    assert 114 <= seconds(check3, failed2) <= 126
    if fault != "refuse":
        # The third check is logged before its request reaches the server.
        assert wait_for(lambda: len(address_requests(refserver)) >= 3, timeout=10)
    assert not any(text.startswith(FOUND.split("{}")[0]) for _, text in timed_messages(log))


def schedule_refusing(weekday, hour):
    cells = bytearray([1] * 200)
    cells[weekday * 25 + hour + 1] = 0
    return cells.hex()


def test_refused_hour_sends_nothing_and_retries_after_the_next_full_hour(sandbox, refserver,
                                                                          zulreg, service):
    # 2026-12-21 is a Monday; hour 10 is refused, hour 11 allowed.
    zulreg("set", "ScheduleList", "binary", schedule_refusing(1, 10), check=True)
    zulreg("set", "UseScheduleList", "dword", "1", check=True)
    service(faketime="@2026-12-21 10:59:00 x20")
    wait_for_line(sandbox.service_log, FOUND.format("127.0.0.1"), timeout=30)

    assert len(address_requests(refserver)) == 1
    notes = times_of(sandbox.service_log, SCHEDULE_NOTE)
    assert len(notes) == 1
    assert notes[0].hour == 10
    checks = times_of(sandbox.service_log, CHECKING)
    assert len(checks) == 2
    # The delay drops the fraction of a second, so the retry may come up to a second early.
    retry = datetime.datetime(2026, 12, 21, 11, 0, 30)
    assert -1 <= seconds(checks[1], retry) <= 6
    assert times_of(sandbox.service_log, FOUND.format("127.0.0.1"))[0].hour == 11
    assert not any("將會重試於" in text for _, text in timed_messages(sandbox.service_log))


def test_alternative_port_through_a_proxy_with_authentication(sandbox, refserver, zulreg,
                                                              start_zul):
    # The update server's port 8245 becomes 80; the proxy (the reference server) answers the
    # absolute URL itself, so nothing is sent to either port.
    for args in [("UpdateServer", "sz", "http://127.0.0.1:8245"), ("AltPort", "dword", "1"),
                 ("ProxyAddress", "sz", "127.0.0.1"), ("ProxyPort", "sz", str(refserver.port)),
                 ("ProxyUsername", "sz", "proxy user"),
                 ("ProxyPassword", "protected", "pr0xy:secret")]:
        zulreg("set", *args, check=True)
    start_zul("-service")
    wait_for_line(sandbox.service_log, FOUND.format("127.0.0.1"))
    [request] = address_requests(refserver)
    # Port 80 is the default of the scheme, which the request line leaves out.
    assert request["request_line"] == "GET http://127.0.0.1/ip.php HTTP/1.0"
    assert header(request, "Host") == ["127.0.0.1"]
    assert request["absolute_form"] is True
    assert request["proxy_authorization"] == "proxy user:pr0xy:secret"
    assert "pr0xy:secret" not in open(sandbox.store_path, "rb").read().decode("latin-1")


def own_addresses():
    """The computer's IPv4 addresses in the program's order: interfaces by index, "0.0.0.0" for
    an interface without one."""
    ip = shutil.which("ip")
    if not ip:
        pytest.skip("the ip tool is not installed")
    out = subprocess.run([ip, "-o", "-4", "addr", "show"], capture_output=True, text=True,
                         check=True).stdout
    by_index = {}
    for line in out.splitlines():
        fields = line.split()
        by_index.setdefault(int(fields[0].rstrip(":")), []).append(fields[3].split("/")[0])
    result = []
    for index, _ in sorted(socket.if_nameindex()):
        result.extend(by_index.get(index, ["0.0.0.0"]))
    return result


def test_requests_leave_from_the_chosen_adapter(sandbox, refserver, zulreg, service):
    addresses = own_addresses()
    usable = [a for a in addresses if a not in ("0.0.0.0", "127.0.0.1")]
    if not usable:
        pytest.skip("no adapter besides the loopback one")
    zulreg("set", "ConAdapter", "dword", str(addresses.index(usable[0])), check=True)
    service()
    assert wait_for(lambda: address_requests(refserver))
    assert address_requests(refserver)[0]["client"] == usable[0]


def test_keep_alive_fetches_a_home_page_through_the_proxy(sandbox, refserver, zulreg, service):
    for args in [("StayOnline", "dword", "1"), ("ProxyAddress", "sz", "127.0.0.1"),
                 ("ProxyPort", "sz", str(refserver.port))]:
        zulreg("set", *args, check=True)
    # Six hundred times faster: the ten-minute tick comes after about a second.
    service(faketime="+0 x600")

    def page_requests():
        return [r for r in refserver.requests() if r.get("path") == "/"]

    assert wait_for(page_requests, timeout=20)
    page = page_requests()[0]
    assert page["absolute_form"] is True
    assert re.fullmatch(r"GET http://[a-z0-9.-]+\.[a-z]+/ HTTP/1\.0", page["request_line"])
    assert page["user_agent"] == "Mozilla/3.0 (compatible)"
    assert header(page, "Pragma") == ["no-cache"]
    assert header(page, "Accept") == [ACCEPT]
