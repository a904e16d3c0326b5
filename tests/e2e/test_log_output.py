"""What the service's log lines look like beyond their messages: time stamps in the forms of the
user's time locale."""
import os
import re
import shutil
import subprocess

import pytest

from conftest import log_lines, wait_for_line
from test_updates import service  # noqa: F401  (the fixture)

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
    assert proc.stderr_text().startswith("[12/21/2026 09:05:"), proc.stderr_text()
