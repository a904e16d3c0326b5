"""What the service's log lines look like beyond their messages: time stamps in the forms of the
user's time locale, and the journal priorities on stderr that set the failures apart."""
import os
import re
import shutil
import subprocess

import pytest

from conftest import log_lines, wait_for_line
from test_updates import CYCLE_FAILED, NO_CODE, host, service, use_account  # noqa: F401

STARTED = "***Logging started.***"


def compile_locale(sandbox, source):
    """Compiles a UTF-8 locale into the sandbox (LOCPATH), so no locale need be installed."""
    if not shutil.which("localedef"):
        pytest.skip("localedef is missing")
    folder = sandbox.path("locales")
    name = f"{source}.UTF-8"
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["localedef", "-i", source, "-f", "UTF-8", os.path.join(folder, name)],
                   capture_output=True, timeout=120)
    if not os.path.isdir(os.path.join(folder, name)):
        pytest.skip(f"localedef cannot compile {source} here (the locales package is missing)")
    sandbox.env["LOCPATH"] = folder
    return name


def test_time_stamps_take_the_date_and_time_forms_of_the_users_time_locale(sandbox, service):
    sandbox.env["LC_TIME"] = compile_locale(sandbox, "en_US")
    proc = service("laptop|", "laptop|", faketime="@2026-12-21 21:05:07")
    wait_for_line(sandbox.service_log, STARTED)
    proc.stop()
    assert re.fullmatch(r"\[12/21/2026 09:05:\d\d PM\] " + re.escape(STARTED),
                        log_lines(sandbox.service_log)[0])
    # Outside the journal the lines on stderr carry no priority.
    assert proc.stderr_text().startswith("[12/21/2026 09:05:"), proc.stderr_text()


def test_failures_reach_the_journal_as_warnings_and_nothing_else_does(
        sandbox, refserver, service):
    use_account(refserver, [host("bad", force_reply="bad:x"), host("good"),
                            host("login", force_reply="login:3"),
                            host("future", force_reply="future:42"),
                            host("current", force_reply="current:12")])
    # The journal's stream is the file that stderr goes to, named the way systemd names it.
    err = sandbox.path("zul-0.err")
    open(err, "wb").close()
    status = os.stat(err)
    sandbox.env["JOURNAL_STREAM"] = f"{status.st_dev}:{status.st_ino}"
    # Sent in reverse order, so the line without a code is answered last and every line is read.
    names = "bad|good|login|future|current|"
    proc = service(names, names)
    wait_for_line(sandbox.service_log, CYCLE_FAILED.format(60))
    proc.stop()

    lines = proc.stderr_text().splitlines()
    assert lines and all(re.match(r"<[46]>\[", l) for l in lines), lines
    warnings = [l[l.index("] ") + 2:] for l in lines if l.startswith("<4>")]
    assert warnings == [
        "future: 不支援答覆, 程式需要升級!                ",
        "<img index=14> login: 使用者名稱 / 密碼不正確, 請       <a name=\"editpassword\" hint=\""
        "按這裡可以編輯您的使用者名稱和密碼選項               \">按這裡    </a> 編輯它. ",
        NO_CODE.format("bad", 60),
        CYCLE_FAILED.format(60),
    ]
    assert any(l.startswith("<6>[") and l.endswith(STARTED) for l in lines)
    assert len(lines) == len(log_lines(sandbox.service_log))
