"""The program's spine: log files of the modes, the settings store, and the single desktop copy."""
import os
import re
import signal
import socket
import struct
import subprocess
import threading

import pytest

from conftest import _check_stays_local, bin_dir, log_lines, log_messages, read_text, wait_for

WM_ZUL_SERVICE_NOTICE = 12187
WM_ZUL_UPDATE_NOW = 12190
STARTED = "***Logging started.***"
ENDING = "***Logging ending.***"
ALREADY_RUNNING = "Zul already running, switching to running copy."
STAMP = r"\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] "
SOCKET_NAME = "TZul+Tovira%20Zul%20v2.1.4"


def window_socket(sandbox):
    return os.path.join(sandbox.runtime_dir, SOCKET_NAME)


def send_message(path, message, wparam=0, lparam=0):
    """Sends a window message the way the program does and returns the window's answer."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(10)
        s.connect(path)
        s.sendall(struct.pack("=Iqq", message, wparam, lparam))
        reply = b""
        while len(reply) < 8:
            chunk = s.recv(8 - len(reply))
            assert chunk, "the window closed without answering"
            reply += chunk
    return struct.unpack("=q", reply)[0]


@pytest.fixture
def local_server(refserver, zulreg):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    return refserver


@pytest.fixture
def running_desktop(sandbox, local_server, start_zul):
    """A first desktop copy, up and answering on its window identity."""
    proc = start_zul()
    assert wait_for(lambda: os.path.exists(window_socket(sandbox))), proc.stderr_text()
    assert log_messages(sandbox.desktop_log) == [STARTED]
    return proc


def test_service_writes_first_and_last_line_to_service_log(sandbox, local_server, start_zul):
    proc = start_zul("-service")
    assert wait_for(lambda: STARTED in read_text(sandbox.service_log))
    proc.send_signal(signal.SIGTERM)
    assert proc.wait(timeout=15) == 0

    lines = log_lines(sandbox.service_log)
    assert re.fullmatch(STAMP + re.escape(STARTED), lines[0]), lines
    assert re.fullmatch(STAMP + re.escape(ENDING), lines[-1]), lines
    with open(sandbox.service_log, "rb") as f:
        raw = f.read()
    assert raw.endswith(b"\r\n") and raw.count(b"\r\n") == len(lines)
    # The journal gets the same lines on stderr.
    assert STARTED in proc.stderr_text() and ENDING in proc.stderr_text()
    # The service never writes into a user's desktop log.
    assert not os.path.exists(sandbox.desktop_log)


def test_store_that_is_not_a_database_is_refused_and_left_alone(sandbox, zulreg):
    zulreg("set", "UpdateServer", "sz", "http://127.0.0.1:9", check=True)
    _check_stays_local(zulreg)
    # The store is made unreadable only after the check: the program cannot reach any setting,
    # let alone the network.
    for suffix in ("-wal", "-shm"):
        if os.path.exists(sandbox.store_path + suffix):
            os.remove(sandbox.store_path + suffix)
    garbage = b"this is not a settings database\n" * 64
    with open(sandbox.store_path, "wb") as f:
        f.write(garbage)

    result = subprocess.run([os.path.join(bin_dir(), "app", "zul"), "-service"], env=sandbox.env,
                            capture_output=True, text=True, timeout=30)
    assert result.returncode == 1
    assert len(result.stderr.strip().splitlines()) == 1, result.stderr
    assert "settings.db" in result.stderr
    with open(sandbox.store_path, "rb") as f:
        assert f.read() == garbage
    assert not os.path.exists(sandbox.service_log)


def test_protected_password_is_not_stored_in_the_clear(sandbox, zulreg):
    zulreg("set", "Password", "protected", "s3cret", check=True)
    got = zulreg("get", "Password")
    assert got.returncode == 0 and got.stdout == "s3cret\n"
    store_dir = os.path.dirname(sandbox.store_path)
    files = [os.path.join(store_dir, n) for n in os.listdir(store_dir)]
    assert sandbox.store_path in files
    for path in files:
        with open(path, "rb") as f:
            assert b"s3cret" not in f.read(), path


@pytest.mark.parametrize("args", [[], ["-once"], [" -ONCE "], ["-Service"], ["-UNINSTALL"],
                                  ["x", "-service"]])
def test_second_desktop_start_nudges_the_running_copy_and_ends(
        sandbox, local_server, running_desktop, start_zul, args):
    second = start_zul(*args)
    assert second.wait(timeout=20) == 0, second.stderr_text()

    assert log_messages(sandbox.desktop_log) == [STARTED, STARTED, ALREADY_RUNNING, ENDING]
    # Neither copy asked the update server anything, and a mistyped "-service" is no service.
    assert local_server.requests() == []
    assert read_text(sandbox.service_log) == ""
    # The first copy still owns the window and still runs its update-now handler.
    assert running_desktop.poll() is None
    assert send_message(window_socket(sandbox), WM_ZUL_UPDATE_NOW) == 1
    assert log_messages(sandbox.desktop_log)[-1] == ENDING


def test_second_start_sends_update_now_to_the_window_it_finds(sandbox, local_server, start_zul):
    """A stand-in window records what a second start sends and answers it."""
    received = []
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(window_socket(sandbox))
    listener.listen(4)
    listener.settimeout(20)

    def serve():
        try:
            while True:
                conn, _ = listener.accept()
                with conn:
                    data = b""
                    while len(data) < 20:
                        chunk = conn.recv(20 - len(data))
                        if not chunk:
                            break
                        data += chunk
                    if len(data) == 20:
                        received.append(struct.unpack("=Iqq", data))
                        conn.sendall(struct.pack("=q", 0))
                        return
        except OSError:
            return

    thread = threading.Thread(target=serve)
    thread.start()
    try:
        proc = start_zul("-once")
        assert proc.wait(timeout=20) == 0, proc.stderr_text()
    finally:
        thread.join(timeout=20)
        listener.close()
    assert received == [(WM_ZUL_UPDATE_NOW, 0, 0)]
    assert log_messages(sandbox.desktop_log) == [STARTED, ALREADY_RUNNING, ENDING]


def test_service_start_and_stop_are_noted_in_the_desktop_log(
        sandbox, local_server, running_desktop, start_zul):
    service = start_zul("-service")
    started = ("SERVICE: Started sucessfully.  Service will log to <font color=clGreen>"
               + sandbox.home + "/Service.log</font> and will not process updates while "
               "graphical version is running.")
    assert wait_for(lambda: started in log_messages(sandbox.desktop_log)), \
        read_text(sandbox.desktop_log)
    service.send_signal(signal.SIGTERM)
    assert service.wait(timeout=15) == 0
    assert log_messages(sandbox.desktop_log)[-1] == "SERVICE: Stopped sucessfully."
    assert log_messages(sandbox.service_log)[-1] == ENDING
    assert running_desktop.poll() is None
