"""The settings tool: its output formats, exit statuses and its care with a broken store."""
import os
import subprocess

import pytest


def store_bytes(sandbox):
    """Every file of both settings roots, WAL included."""
    data = b""
    for var in ("ZUL_MACHINE_DIR", "ZUL_USER_DIR"):
        folder = sandbox.env[var]
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                data += f.read()
    return data


def test_values_of_each_type_list_and_read_back(sandbox, zulreg):
    for args in (("UpdateServer", "sz", "http://127.0.0.1:8245"),
                 ("Adapter", "dword", "-1"),
                 ("Hidden", "dword", "4294967295"),
                 ("ScheduleList", "binary", "00017fFF"),
                 ("Password", "protected", "Geheim 4711"),
                 ("Tasks\\0\\Name", "sz", "Backup")):
        zulreg("set", *args, check=True)

    listing = zulreg("list", check=True).stdout
    assert listing == ("UpdateServer\tsz\thttp://127.0.0.1:8245\n"
                       "Adapter\tdword\t-1\n"
                       "Hidden\tdword\t-1\n"
                       "ScheduleList\tbinary\t00017fff\n"
                       "Password\tprotected\t(protected)\n"
                       "Tasks\\\n")
    assert zulreg("list", "Tasks").stdout == "0\\\n"
    assert zulreg("list", "Tasks\\0").stdout == "Name\tsz\tBackup\n"

    gets = {"Password": "Geheim 4711", "Adapter": "-1", "ScheduleList": "00017fff",
            "Tasks\\0\\Name": "Backup", "updateserver": "http://127.0.0.1:8245"}
    for name, shown in gets.items():
        assert zulreg("get", name).stdout == shown + "\n", name
    assert b"Geheim 4711" not in store_bytes(sandbox)


def test_old_base64_password_is_shown_only_by_get(zulreg):
    zulreg("set", "Password", "sz", "R2VoZWlt", check=True)
    assert zulreg("list").stdout == "Password\tprotected\t(protected)\n"
    assert zulreg("get", "Password").stdout == "Geheim\n"


@pytest.mark.parametrize("args, status", [
    (("get", "Missing"), 1),
    (("get", "Tasks\\7\\Name"), 1),
    (("delete", "Missing"), 1),
    (("delete-key", "Tasks"), 1),
    (("list", "Tasks"), 1),
    ((), 2),
    (("--machine",), 2),
    (("--both", "list"), 2),
    (("list", "Tasks", "extra"), 2),
    (("get",), 2),
    (("set", "Adapter", "dword"), 2),
    (("set", "Adapter", "dword", "one"), 2),
    (("set", "Adapter", "dword", "4294967296"), 2),
    (("set", "ScheduleList", "binary", "0"), 2),
    (("set", "ScheduleList", "binary", "zz"), 2),
    (("set", "Adapter", "qword", "1"), 2),
    (("set", "altport", "sz", "1"), 2),
    (("set", "Username", "dword", "1"), 2),
    (("set", "Password", "binary", "00"), 2),
    (("set", "ScheduleList", "sz", "01"), 2),
    (("delete-key", ""), 2),
])
def test_failures_give_their_status_and_one_line(zulreg, args, status):
    result = zulreg(*args)
    assert result.returncode == status
    assert result.stdout == ""
    assert result.stderr.count("\n") == 1 and result.stderr.strip()


def test_delete_and_delete_key(zulreg):
    zulreg("set", "Tasks\\0\\Name", "sz", "a", check=True)
    zulreg("set", "Tasks\\1\\Name", "sz", "b", check=True)
    zulreg("set", "Username", "sz", "u", check=True)
    assert zulreg("delete", "username").returncode == 0
    assert zulreg("delete-key", "Tasks").returncode == 0
    assert zulreg("list").stdout == ""
    assert zulreg("get", "Tasks\\0\\Name").returncode == 1


def test_roots_are_chosen_by_flag_or_by_the_user_id(sandbox, zulreg):
    zulreg("--machine", "set", "Username", "sz", "machine", check=True)
    zulreg("--user", "set", "Username", "sz", "user", check=True)
    assert zulreg("--machine", "get", "Username").stdout == "machine\n"
    assert zulreg("--user", "get", "Username").stdout == "user\n"
    expected = "machine\n" if os.geteuid() == 0 else "user\n"
    assert zulreg("get", "Username").stdout == expected


@pytest.mark.parametrize("args", [("list",), ("get", "Username"),
                                  ("set", "Username", "sz", "x"), ("delete-key", "Tasks")])
def test_a_store_that_is_not_a_database_is_reported_and_left_alone(sandbox, zulreg, args):
    path = sandbox.store_path
    junk = b"Username=someone\n" * 300
    with open(path, "wb") as f:
        f.write(junk)
    result = zulreg(*args)
    assert result.returncode == 2
    assert result.stderr.count("\n") == 1 and path in result.stderr
    with open(path, "rb") as f:
        assert f.read() == junk
    assert not os.path.exists(path + "-wal")


def test_a_read_only_store_is_read_and_a_write_says_read_only(sandbox, zulreg, mount_namespace):
    zulreg("set", "Username", "sz", "someone", check=True)
    zulreg("set", "Password", "protected", "Geheim", check=True)
    folder = os.path.dirname(sandbox.store_path)
    before = store_bytes(sandbox)
    mount_namespace.run("mount", "--bind", folder, folder)
    mount_namespace.run("mount", "-o", "remount,bind,ro", folder)

    assert zulreg("get", "Username", inside=mount_namespace).stdout == "someone\n"
    assert zulreg("get", "Password", inside=mount_namespace).stdout == "Geheim\n"
    assert zulreg("list", inside=mount_namespace).returncode == 0
    result = zulreg("set", "Username", "sz", "other", inside=mount_namespace)
    assert result.returncode == 2
    assert result.stderr.count("\n") == 1
    assert "read-only" in result.stderr and sandbox.store_path in result.stderr
    assert store_bytes(sandbox) == before


def test_a_full_disk_leaves_reads_working_and_a_write_says_no_space_left(
        sandbox, zulreg, mount_namespace):
    folder = os.path.dirname(sandbox.store_path)
    mount_namespace.run("mount", "-t", "tmpfs", "-o", "size=256k,mode=0700", "tmpfs", folder)
    zulreg("set", "Username", "sz", "someone", check=True, inside=mount_namespace)
    # Fills the file system to the last block; dd ends with "no space left".
    subprocess.run([*mount_namespace.prefix(), "dd", "if=/dev/zero",
                    f"of={os.path.join(folder, 'filler')}", "bs=1k"], capture_output=True)

    assert zulreg("get", "Username", inside=mount_namespace).stdout == "someone\n"
    result = zulreg("set", "Username", "sz", "x" * 5000, inside=mount_namespace)
    assert result.returncode == 2
    assert result.stderr.count("\n") == 1
    assert "no space left" in result.stderr and sandbox.store_path in result.stderr
    mount_namespace.run("rm", os.path.join(folder, "filler"))
    zulreg("set", "Username", "sz", "other", check=True, inside=mount_namespace)
    assert zulreg("get", "Username", inside=mount_namespace).stdout == "other\n"


def _refuse_by_mode(key):
    os.chmod(key, 0o644)
    return "mode 0644"


def _refuse_by_link(key):
    os.rename(key, key + ".real")
    os.symlink(key + ".real", key)
    return "symbolic link"


def _refuse_by_size(key):
    with open(key, "ab") as f:
        f.write(b"x")
    return "longer than 32 bytes"


def _remove(key):
    os.remove(key)
    return "is missing"


def _replace_with_another_key(key):
    with open(key, "wb") as f:
        f.write(os.urandom(32))
    return "does not open"


@pytest.mark.parametrize("spoil", [_refuse_by_mode, _refuse_by_link, _refuse_by_size, _remove,
                                   _replace_with_another_key])
def test_get_of_a_password_its_key_file_cannot_open_fails_with_the_reason(
        sandbox, zulreg, spoil):
    zulreg("set", "Password", "protected", "Geheim", check=True)
    key = os.path.join(os.path.dirname(sandbox.store_path), "secret.key")
    reason = spoil(key)
    result = zulreg("get", "Password")
    assert result.returncode == 3
    assert result.stdout == ""
    assert result.stderr.count("\n") == 1
    assert key in result.stderr and reason in result.stderr
    assert zulreg("list").stdout == "Password\tprotected\t(protected)\n"
