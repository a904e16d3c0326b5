"""The service's update rounds against the reference server: the request for the ticked hosts
and groups, the log line of every reply, batches, tasks, retries and the retirement of the
version. Retry delays run under faketime, which speeds up the program's clock; the intervals of
the program are never shortened."""
import datetime
import os
import re
import stat

import pytest

from conftest import log_messages, log_lines, read_text, stays_false, wait_for, wait_for_line

ACCOUNT = "demo@example.com"
UPDATED = "<img index=3> {}: 網域名稱(DNS)更新成功."
GROUP_UPDATED = "<img index=3> {}: 群組 DNS 更新成功.          "
CURRENT = "<img index=4> {}: 是現在的網域名稱(DNS),不需要更新."
NO_CODE = "<img index=2> {}: 得不到伺服器, 將會重試於          {} 秒.     "
CYCLE_FAILED = "<img index=2> Updating checked: Server unavailable, will retry in {} seconds."
LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d)(?: (\d\d:\d\d:\d\d))?\] (.*)$", re.S)
UNIT = "ToviraZulService.service"


def host(name, **fields):
    return {"name": name, "group": "", "address": "", **fields}


def use_account(refserver, hosts, **world):
    refserver.control("/accounts", {
        "accounts": [{"email": ACCOUNT, "password": "demo", "hosts": hosts}], **world})


def updates(server):
    return [r for r in server.requests() if r.get("path") == "/zulupdate.php"]


def names_sent(request):
    return [(key, value) for key, value in request["fields"] if key in ("h[]", "g[]")]


def times_of(path, message):
    """The (fake) times at which the log got message."""
    result = []
    for line in log_lines(path):
        match = LINE.match(line)
        if match and match[3] == message:
            result.append(datetime.datetime.fromisoformat(match[1] + " " + (match[2] or "00:00:00")))
    return result


@pytest.fixture
def service(sandbox, refserver, zulreg, start_zul):
    """An account with its stored host list and ticks; returns a starter for zul -service."""
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    zulreg("set", "Username", "sz", ACCOUNT, check=True)
    zulreg("set", "Password", "protected", "demo", check=True)

    def start(hosts, checked, faketime=None, **popen):
        zulreg("set", "Hosts", "sz", hosts, check=True)
        zulreg("set", "Checked", "sz", checked, check=True)
        return start_zul("-service", faketime=faketime, **popen)

    return start


@pytest.fixture
def recorder(sandbox):
    """A program that appends its arguments and the number of update requests the server has
    logged so far to <name>.out in the sandbox."""
    path = sandbox.path("recorder")
    with open(path, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nout="$1.out"; shift\n'
                'n=$(grep -c zulupdate "{log}" 2>/dev/null)\n'
                'printf "%s|" "$@" >> "$out"; printf "after %s\\n" "$n" >> "$out"\n'
                .format(log=sandbox.path("refserver.log")))
    os.chmod(path, stat.S_IRWXU)
    return path


def add_task(zulreg, n, command, checked=True, run_as_service=True):
    key = f"Tasks\\{n}\\"
    zulreg("set", key + "Name", "sz", f"task {n}", check=True)
    zulreg("set", key + "Command", "sz", command, check=True)
    zulreg("set", key + "RunHow", "sz", "開啟", check=True)
    zulreg("set", key + "Checked", "dword", "1" if checked else "0", check=True)
    zulreg("set", key + "RunAsService", "dword", "1" if run_as_service else "0", check=True)


@pytest.mark.parametrize("adapter", [None, "0"])
def test_one_request_for_the_ticked_hosts_and_groups(sandbox, refserver, zulreg, service,
                                                     adapter):
    if adapter is not None:
        zulreg("set", "Adapter", "dword", adapter, check=True)
    service("office,pc1|office,pc2|#,nas|laptop|", "office|laptop|")
    wait_for_line(sandbox.service_log, GROUP_UPDATED.format("office"))
    sent = updates(refserver)
    assert len(sent) == 1
    fields = sent[0]["fields"]
    assert fields[:4] == [["username", ACCOUNT], ["pass", "***"], ["h[]", "laptop"],
                          ["g[]", "office"]]
    assert sent[0]["pass_ok"] is True
    assert sent[0]["user_agent"] == "Zul v2.1.4"
    if adapter is None:
        assert len(fields) == 4
    else:
        assert len(fields) == 5 and fields[4][0] == "ip"
        assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", fields[4][1])
    messages = log_messages(sandbox.service_log)
    assert messages.index(UPDATED.format("laptop")) < messages.index(
        GROUP_UPDATED.format("office"))


def test_every_reply_line_gives_its_log_line(sandbox, refserver, service):
    use_account(refserver, [
        host("same", address="127.0.0.1"), host("redirect", redirect=True),
        host("unusable", unusable=True), host("busy", force_reply="busy: 5 "),
        host("login", force_reply="login:3"), host("banned", force_reply="banned:6"),
        host("badip", force_reply="badip:7"), host("nogroup", force_reply="nogroup:10"),
        host("current", force_reply="current:12"), host("future", force_reply="future:42"),
        host("member", group="team")])
    names = ["same", "redirect", "unusable", "busy", "login", "banned", "badip", "nogroup",
             "current", "future", "missing"]
    service("".join(n + "|" for n in names) + "team,member|", "".join(n + "|" for n in names)
            + "team|")
    expected = [
        "<img index=3> team: 群組 DNS 更新成功.          ",
        "<img index=7> missing: 沒有如此的主機, 按  <a name=\"refreshhosts\" hint=\"按這裡可以重新"
        "整理主機清單         \">這裡</a> 重新整理主機清單.    ",
        "future: 不支援答覆, 程式需要升級!                ",
        "<img index=4> current: 是現在的群組網域名稱(DNS), 不需要更新. ",
        "<img index=7> nogroup: 無效的群組, 按       <a name=\"refreshhosts\" hint=\"按這裡可以重新"
        "整理主機清單         \">這裡</a> 重新整理主機清單.    ",
        "<img index=7> badip: 指定的 IP 位址不正確, 請檢查       <a name=\"options\" hint=\"按這裡"
        "可以編輯 Zul 選項       \">Options</a> 確定您正在發佈有效的 IP 位址.           ",
        "<img index=10> banned: 帳號已被禁止, 看    <a name=\"tos\" hint=\"按這裡可以檢視 Tovira "
        "服務期限                \">TOS</a>.",
        "<img index=14> login: 使用者名稱 / 密碼不正確, 請       <a name=\"editpassword\" hint=\""
        "按這裡可以編輯您的使用者名稱和密碼選項               \">按這裡    </a> 編輯它. ",
        "<img index=12> busy: 今天更新太多次.            ",
        "<img index=10> unusable: 主機不可使用. ",
        "<img index=6> redirect: 主機是直接的網址, 不是 DNS 項目, 按        <a name=\"refreshhosts\" "
        "hint=\"按這裡可以重新整理主機清單         \">這裡</a> 重新整理主機清單.    ",
        "<img index=4> same: 是現在的網域名稱(DNS),不需要更新.",
    ]
    wait_for_line(sandbox.service_log, expected[-1])
    messages = log_messages(sandbox.service_log)
    start = messages.index(expected[0])
    assert messages[start:start + len(expected)] == expected


def test_long_names_go_in_several_requests_and_the_tasks_run_once_after_the_last(
        sandbox, refserver, zulreg, service, recorder):
    names = [f"h{i:02d}-" + "x" * 200 for i in range(12)]
    use_account(refserver, [host(n) for n in names])
    marker = sandbox.path("created-by-a-shell")
    add_task(zulreg, 0, f'"{recorder}" {sandbox.path("first")} %IP; touch {marker}')
    add_task(zulreg, 1, f'"{recorder}" {sandbox.path("not-in-service")} %IP',
             run_as_service=False)
    add_task(zulreg, 2, f'"{recorder}" {sandbox.path("unticked")}', checked=False)
    add_task(zulreg, 3, f'"{recorder}" {sandbox.path("last")} "two words"')
    service("".join(n + "|" for n in names), "".join(n + "|" for n in names))

    def written(name):
        """The recorder's whole line in <name>.out; empty while it is not all there."""
        text = read_text(sandbox.path(name + ".out"))
        return text if text.endswith("\n") else ""

    assert wait_for(lambda: written("last"), timeout=20)
    sent = updates(refserver)
    assert len(sent) > 1
    assert [value for _, value in sum((names_sent(r) for r in sent), [])] == names[::-1]
    assert all(len(r["fields"]) == 2 + len(names_sent(r)) for r in sent)
    assert all(r["request_chars"] < 2000 for r in sent)
    # One client carries the batches one after the other: every reply was read and shown.
    messages = log_messages(sandbox.service_log)
    assert all(UPDATED.format(n) in messages for n in names)

    # %IP is the adopted address; shell syntax stays plain words for the program.
    assert wait_for(lambda: written("first"), timeout=20) == \
        f"127.0.0.1;|touch|{marker}|after {len(sent)}\n"
    assert written("last") == f"two words|after {len(sent)}\n"
    # The skipped tasks, had they started before the last one, would have written by then.
    skipped = [marker, sandbox.path("not-in-service.out"), sandbox.path("unticked.out")]
    assert stays_false(lambda: any(os.path.exists(p) for p in skipped), timeout=1)


@pytest.mark.parametrize("reply, address", [("203.0.113.9", "203.0.113.9"),
                                             ("203.0.113.9 -x", "")])
def test_task_parameters_are_split_into_words_as_a_shell_splits_them(
        sandbox, refserver, zulreg, service, recorder, reply, address):
    refserver.control("/ip-reply", {"text": reply})
    echoed = sandbox.path("echoed")
    add_task(zulreg, 0, f"sh -c 'echo \"[%IP]${{QT_NO_GLIB+ loop}}\" > {echoed}'")
    add_task(zulreg, 1, f'"{recorder}" {sandbox.path("words")} %IP \'two words\' "" it\\\'s')
    service("laptop|", "laptop|")
    assert wait_for(lambda: read_text(sandbox.path("words.out")), timeout=20)
    # An address that is not plain digits and full stops leaves its word empty, not missing.
    assert read_text(sandbox.path("words.out")) == f"{address}|two words||it's|after 1\n"
    # The service's own choice of event loop is not passed on to the programs it starts.
    inherited = " loop" if "QT_NO_GLIB" in sandbox.env else ""
    assert wait_for(lambda: read_text(echoed)) == f"[{address}]{inherited}\n"


def test_the_services_tasks_write_files_with_the_umask_022_whatever_its_own(
        sandbox, zulreg, service):
    made = sandbox.path("made-by-a-task")
    add_task(zulreg, 0, f"sh -c ': > {made}'")
    # The umask that the unit gives the service.
    service("laptop|", "laptop|", umask=0o027)
    assert wait_for(lambda: os.path.exists(made), timeout=20)
    assert stat.S_IMODE(os.stat(made).st_mode) == 0o644


def test_a_line_without_code_stops_the_reading_and_retries_after_60_seconds(
        sandbox, refserver, service):
    use_account(refserver, [host("a"), host("b", force_reply="b:x"), host("c")])
    service("a|b|c|", "a|b|c|", faketime="+0 x20")
    log = sandbox.service_log
    assert wait_for(lambda: len(times_of(log, NO_CODE.format("b", 60))) >= 1, timeout=20)
    # The retry sends every ticked item again; the delay was reset by the reply, then doubled.
    assert wait_for(lambda: times_of(log, CURRENT.format("c")), timeout=20)
    messages = log_messages(log)
    first = messages.index(UPDATED.format("c"))
    assert messages[first:first + 3] == [UPDATED.format("c"), NO_CODE.format("b", 60),
                                         CYCLE_FAILED.format(60)]
    assert UPDATED.format("a") not in messages, "the lines after the failed one are not read"
    sent = updates(refserver)
    assert [names_sent(r) for r in sent[:2]] == [[("h[]", "c"), ("h[]", "b"), ("h[]", "a")]] * 2
    failed, retried = times_of(log, CYCLE_FAILED.format(60))[0], times_of(log, CURRENT.format("c"))[0]
    assert 59 <= (retried - failed).total_seconds() <= 90


def test_a_transport_failure_retries_the_whole_round_after_the_shared_delay(
        sandbox, refserver, service):
    refserver.control("/fault", {"mode": "garbage", "paths": ["/zulupdate.php"]})
    service("office,pc1|laptop|", "office|laptop|", faketime="+0 x20")
    log = sandbox.service_log
    wait_for_line(log, CYCLE_FAILED.format(60), timeout=20)
    refserver.control("/fault", {"mode": "none"})
    wait_for_line(log, GROUP_UPDATED.format("office"), timeout=20)
    sent = updates(refserver)
    assert len(sent) == 2
    assert names_sent(sent[0]) == names_sent(sent[1]) == [("h[]", "laptop"), ("g[]", "office")]
    failed = times_of(log, CYCLE_FAILED.format(60))[0]
    retried = times_of(log, UPDATED.format("laptop"))[0]  # the failed round changed nothing
    assert 59 <= (retried - failed).total_seconds() <= 90


def test_code_99_retires_the_version_removes_the_service_and_ends(
        sandbox, refserver, zulreg, service):
    if os.geteuid() != 0:
        pytest.skip("only root manages the service")
    use_account(refserver, [host("a"), host("b")], retired_versions=["v2.1.4"])
    with open(os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], UNIT), "w") as f:
        f.write("[Service]\n")
    sandbox.env["ZUL_FAKE_SYSTEMCTL_STATE"] = "active"
    proc = service("a|b|", "a|b|")
    assert proc.wait(timeout=20) == 0
    assert zulreg("get", "Expiredv2.1.4").stdout == "1\n"
    assert sandbox.systemctl_log() == [f"is-active {UNIT}", f"stop --no-block {UNIT}",
                                       f"disable {UNIT}", "daemon-reload"]
    assert not os.path.exists(os.path.join(sandbox.env["ZUL_SYSTEMD_DIR"], UNIT))
    messages = log_messages(sandbox.service_log)
    assert messages[-1] == "***Logging ending.***"
    assert not any(m.startswith(("<img index=", "a:", "b:")) for m in messages)


def test_a_read_only_store_still_drives_a_whole_round(
        sandbox, refserver, zulreg, service, start_zul, mount_namespace):
    zulreg("set", "Hosts", "sz", "office,pc1|laptop|", check=True)
    zulreg("set", "Checked", "sz", "office|laptop|", check=True)
    folder = os.path.dirname(sandbox.store_path)
    mount_namespace.run("mount", "--bind", folder, folder)
    mount_namespace.run("mount", "-o", "remount,bind,ro", folder)
    proc = start_zul("-service", inside=mount_namespace)
    wait_for_line(sandbox.service_log, GROUP_UPDATED.format("office"))
    assert names_sent(updates(refserver)[0]) == [("h[]", "laptop"), ("g[]", "office")]
    assert proc.stop() == 0
