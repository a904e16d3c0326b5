"""The desktop program's own round against the reference server: the window starts the address
check, the host list follows, the ticked rows are updated, and "-once" ends the program after
that first answered round. It decides on the program's own first argument, not on what the
toolkit leaves of the command line."""
import os

import pytest

from conftest import log_messages, read_text, wait_for
from test_spine import WM_ZUL_UPDATE_NOW, send_message, window_socket

ACCOUNT = "demo@example.com"
NAS_UPDATED = "<img index=3> nas: 網域名稱(DNS)更新成功."
NAS_CURRENT = "<img index=4> nas: 是現在的網域名稱(DNS),不需要更新."
OFFICE_UPDATED = "<img index=3> office: 群組 DNS 更新成功.          "


@pytest.fixture
def desktop_account(sandbox, refserver, zulreg):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    zulreg("set", "Username", "sz", ACCOUNT, check=True)
    zulreg("set", "Password", "protected", "demo", check=True)
    # Stored with the account at its first start; without it the account would be wiped.
    zulreg("set", "TrayPassword", "protected", "", check=True)
    zulreg("set", "Checked", "sz", "office|nas|", check=True)
    # Its mere presence keeps the five-second splash screen away.
    zulreg("set", "DisplaySplash", "dword", "0", check=True)


@pytest.mark.parametrize("args", [["-once"], [" -ONCE "], ["-once", "-reverse"]])
def test_once_runs_the_first_round_and_ends(sandbox, refserver, zulreg, desktop_account,
                                            start_zul, args):
    proc = start_zul(*args)
    assert proc.wait(timeout=60) == 0, proc.stderr_text() + read_text(sandbox.desktop_log)

    messages = log_messages(sandbox.desktop_log)
    assert NAS_UPDATED in messages and OFFICE_UPDATED in messages
    assert messages[-1] == "***Logging ending.***"
    assert [r["path"] for r in refserver.requests()] == ["/ip.php", "/list-hosts.php",
                                                         "/zulupdate.php"]
    assert zulreg("get", "Hosts").stdout == "office,pc1|office,pc2|#,nas|laptop|\n"


def test_once_behind_an_option_of_the_toolkit_is_no_once(sandbox, refserver, desktop_account,
                                                         start_zul):
    proc = start_zul("-reverse", "-once")
    assert wait_for(lambda: NAS_UPDATED in log_messages(sandbox.desktop_log), 30), \
        proc.stderr_text() + read_text(sandbox.desktop_log)
    # Still there after its first round: it answers and sends a second one.
    assert wait_for(lambda: os.path.exists(window_socket(sandbox)))
    assert send_message(window_socket(sandbox), WM_ZUL_UPDATE_NOW) == 1
    assert wait_for(lambda: NAS_CURRENT in log_messages(sandbox.desktop_log), 30), \
        read_text(sandbox.desktop_log)
    assert proc.poll() is None
