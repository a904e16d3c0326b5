"""scripts/run.sh as the README gives it, on a machine without a display: a few lines of its own,
then the service's log; everything it makes in the demo folder (ZUL_DEMO_DIR, here in the
sandbox). It builds the preset of the build under test, which is up to date while CTest runs, so
its build stage changes nothing that other tests use."""
import os
import re
import signal
import socket
import subprocess

import pytest

from conftest import bin_dir, read_text, source_dir, wait_for

LOG_LINE = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] ")
QT_WARNING = re.compile(r"^(Q[A-Za-z]+: |qt\.[a-z.]+: )|XDG_RUNTIME_DIR")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def zul_child(script_pid):
    """The pid of the program that the script runs, or None while it runs none."""
    try:
        with open(f"/proc/{script_pid}/task/{script_pid}/children", encoding="ascii") as f:
            children = f.read().split()
    except OSError:
        return None
    for child in children:
        try:
            if os.readlink(f"/proc/{child}/exe").endswith("/app/zul"):
                return int(child)
        except OSError:
            pass
    return None


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        entries = f.read().decode("utf-8", "replace").split("\0")
    return dict(entry.split("=", 1) for entry in entries if "=" in entry)


def test_without_a_display_it_shows_its_stages_then_the_service_log_and_keeps_to_the_demo_folder(
        sandbox):
    preset = os.path.basename(os.path.normpath(bin_dir()))
    if os.path.normpath(bin_dir()) != os.path.join(source_dir(), "build", preset):
        pytest.skip("run.sh builds the presets' own folders only")
    demo, port = sandbox.path("demo"), free_port()
    env = dict(sandbox.env, ZUL_DEMO_DIR=demo, ZUL_DEMO_PORT=str(port))
    # As on a console without a desktop session: no runtime folder, no platform chosen.
    for name in ("XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    output = sandbox.path("run.out")

    def lines():
        return read_text(output).splitlines()

    with open(output, "wb") as out:
        script = subprocess.Popen(["sh", "scripts/run.sh", preset], cwd=source_dir(), env=env,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                  start_new_session=True)
    try:
        # The first answer of the reference server's demo account ends the first round.
        assert wait_for(lambda: any("laptop" in l for l in lines() if LOG_LINE.match(l)),
                        600), read_text(output)
        program = zul_child(script.pid)
        assert program, read_text(output)
        program_env = environment_of(program)
        os.killpg(script.pid, signal.SIGINT)  # Ctrl+C
        script.wait(timeout=30)
    finally:
        try:
            os.killpg(script.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        script.wait()

    shown = lines()
    first_log_line = next(i for i, l in enumerate(shown) if LOG_LINE.match(l))
    assert shown[:first_log_line] == [
        "Installing the packages it needs (if any are missing)...",
        f"Building the program (preset {preset})...",
        f"Starting the reference update server on 127.0.0.1:{port} (requests logged to "
        f"{demo}/refserver.log)...",
        f"Settings, logs and runtime files are in {demo} (the build's output in {demo}/run.log)",
        "No display: running the service in the foreground (Ctrl+C ends it).",
    ]
    assert [l for l in shown if QT_WARNING.search(l)] == [], shown
    assert "ninja" in read_text(os.path.join(demo, "run.log"))

    assert program_env["XDG_RUNTIME_DIR"] == os.path.join(demo, "xdgrun")
    assert program_env["ZUL_RUNTIME_DIR"] == os.path.join(demo, "run")
    for folder in ("xdgrun", "run"):
        assert os.stat(os.path.join(demo, folder)).st_mode & 0o777 == 0o700
    assert os.path.exists(os.path.join(demo, "home", "Service.log"))
    assert any(LOG_LINE.match(l) and "***Logging ending.***" in l for l in shown), shown
