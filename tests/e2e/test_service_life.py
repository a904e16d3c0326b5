"""The service's life as a process: how every stop signal ends it, and one service per store."""
import os
import signal
import socket
import threading

import pytest

from conftest import log_messages, read_text, wait_for, wait_for_line

SOCKET_NAME = "TZul+Tovira%20Zul%20v2.1.4"

STARTED = "***Logging started.***"
ENDING = "***Logging ending.***"
STOP_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT]


@pytest.fixture
def local_server(refserver, zulreg):
    zulreg("set", "UpdateServer", "sz", refserver.url, check=True)
    return refserver


def blocked_signals(pid):
    """The signals the main thread of pid blocks, from /proc; empty once it is gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("SigBlk:"):
                    mask = int(line.split()[1], 16)
                    return {s for s in range(1, 65) if mask & (1 << (s - 1))}
    except OSError:
        pass
    return set()


def assert_ended_cleanly(sandbox, proc):
    assert proc.wait(timeout=15) == 0, proc.stderr_text()
    assert log_messages(sandbox.service_log)[-1] == ENDING, read_text(sandbox.service_log)
    assert ENDING in proc.stderr_text()


@pytest.mark.parametrize("sig", STOP_SIGNALS, ids=lambda s: s.name)
def test_every_stop_signal_ends_the_running_service_through_its_last_line(
        sandbox, local_server, start_zul, sig):
    proc = start_zul("-service")
    wait_for_line(sandbox.service_log, STARTED)
    os.kill(proc.pid, sig)
    assert_ended_cleanly(sandbox, proc)


@pytest.mark.parametrize("sig", STOP_SIGNALS, ids=lambda s: s.name)
def test_a_stop_signal_during_start_up_ends_the_service_through_its_last_line(
        sandbox, local_server, start_zul, sig):
    """The signal arrives as soon as the program has taken it over, long before its stop thread
    or its event loop exist."""
    proc = start_zul("-service")
    assert wait_for(lambda: sig in blocked_signals(proc.pid) or proc.poll() is not None,
                    step=0.0005), f"{sig.name} is never blocked"
    os.kill(proc.pid, sig)
    assert_ended_cleanly(sandbox, proc)


@pytest.mark.parametrize("sig", STOP_SIGNALS, ids=lambda s: s.name)
def test_a_stop_signal_right_after_spawn_never_ends_a_started_service_silently(
        sandbox, local_server, start_zul, sig):
    """Sent at once, the signal may come while the dynamic loader still runs, before any code of
    the program can take it; the process then ends without having written anything. Once the
    program has written its first line, it writes its last."""
    for _ in range(5):
        if os.path.exists(sandbox.service_log):
            os.remove(sandbox.service_log)
        proc = start_zul("-service")
        os.kill(proc.pid, sig)
        status = proc.wait(timeout=15)
        messages = log_messages(sandbox.service_log)
        if status == -sig:
            assert messages == [], messages
        else:
            assert status == 0 and messages[0] == STARTED and messages[-1] == ENDING, \
                (status, messages)


ALREADY_RUNNING_SERVICE = "Another service already runs on the settings in "


def test_second_service_on_one_store_says_so_and_ends(sandbox, local_server, start_zul):
    first = start_zul("-service")
    wait_for_line(sandbox.service_log, STARTED)

    second = start_zul("-service")
    assert second.wait(timeout=15) != 0
    said = [l for l in second.stderr_text().splitlines() if ALREADY_RUNNING_SERVICE in l]
    assert len(said) == 1, second.stderr_text()
    assert os.path.dirname(sandbox.store_path) in said[0]
    assert [m for m in log_messages(sandbox.service_log) if ALREADY_RUNNING_SERVICE in m] \
        == [said[0].split("] ", 1)[1]]

    assert first.poll() is None
    os.kill(first.pid, signal.SIGTERM)
    assert first.wait(timeout=15) == 0
    # The lock goes with its service: the next one runs.
    third = start_zul("-service")
    assert wait_for(lambda: log_messages(sandbox.service_log).count(STARTED) == 3)
    assert third.poll() is None, third.stderr_text()
    os.kill(third.pid, signal.SIGTERM)
    assert third.wait(timeout=15) == 0


class HungWindow:
    """A window socket that takes every connection and its request and never answers."""

    def __init__(self, path):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.connections = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        try:
            while True:
                self.connections.append(self.listener.accept()[0])
        except OSError:
            return

    def first_still_open(self):
        """The first connection has not been ended by the program."""
        conn = self.connections[0]
        conn.setblocking(False)
        try:
            while True:
                if conn.recv(64) == b"":
                    return False
        except BlockingIOError:
            return True

    def close(self):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        for conn in self.connections:
            conn.close()


def test_window_that_never_answers_holds_up_neither_the_first_check_nor_the_stop(
        sandbox, local_server, start_zul):
    window = HungWindow(os.path.join(sandbox.runtime_dir, SOCKET_NAME))
    try:
        proc = start_zul("-service")
        assert wait_for(lambda: any(r.get("path") == "/ip.php" for r in local_server.requests()))
        # The check went out while the start notice still waited for its answer.
        assert window.connections and window.first_still_open()
        os.kill(proc.pid, signal.SIGTERM)
        assert_ended_cleanly(sandbox, proc)
    finally:
        window.close()
