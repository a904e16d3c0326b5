"""The installation: `cmake --install` of each component into a folder of the test's own, the
layout a package is cut from, and the checks that desktops, software centres and man apply."""
import os
import re
import struct
import subprocess

import pytest

from conftest import bin_dir, source_dir

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SERVICE_FILES = {
    "usr/bin/zul", "usr/bin/zul-reg",
    "usr/share/man/man1/zul.1", "usr/share/man/man1/zul-reg.1",
    "usr/share/doc/tovira-zul/LICENSE",
}
# What the service component may hold: a service-only machine gets nothing of the desktop.
# The unit goes where the build machine's systemd keeps packaged units (/lib on Debian 12).
UNIT_FOLDERS = ("lib/systemd/system/", "usr/lib/systemd/system/")
SERVICE_FOLDERS = ("usr/bin/", "usr/share/man/", "usr/share/doc/tovira-zul/", *UNIT_FOLDERS)
DESKTOP_ENTRY = "usr/share/applications/com.tovira.Zul.desktop"
METAINFO = "usr/share/metainfo/com.tovira.Zul.metainfo.xml"
DESKTOP_FILES = {DESKTOP_ENTRY, METAINFO,
                 "usr/share/icons/hicolor/scalable/apps/tovira-zul.svg",
                 *(f"usr/share/icons/hicolor/{n}x{n}/apps/tovira-zul.png" for n in ICON_SIZES)}
# Where the program reads its environment.
ENV_READ = re.compile(r'(?:getenv|EnvOr|Env|IsSet)\("([A-Z_]+)"')


def install(component, destdir):
    subprocess.run(["cmake", "--install", bin_dir(), "--prefix", "/usr", "--component", component],
                   env={**os.environ, "DESTDIR": str(destdir)}, check=True,
                   stdout=subprocess.DEVNULL)
    files = set()
    for folder, _, names in os.walk(destdir):
        files.update(os.path.relpath(os.path.join(folder, n), destdir) for n in names)
    return files


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    root = tmp_path_factory.mktemp("install")
    return {c: (root / c, install(c, root / c)) for c in ("service", "desktop")}


def quiet_run(*command):
    """Runs a checker; its complaints, on either stream, fail the test."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def test_each_component_holds_its_files_and_nothing_of_the_other(installed):
    service_root, service = installed["service"]
    desktop_root, desktop = installed["desktop"]
    assert SERVICE_FILES <= service
    assert DESKTOP_FILES <= desktop
    assert not service & desktop
    assert [f for f in service if not f.startswith(SERVICE_FOLDERS)] == []
    for program in ("usr/bin/zul", "usr/bin/zul-reg"):
        assert os.access(service_root / program, os.X_OK)
    units = [f for f in service if f.startswith(UNIT_FOLDERS)]
    assert [os.path.basename(f) for f in units] == ["ToviraZulService.service"]
    # It starts the program from the bin folder the build was configured for.
    assert re.search(r"\nExecStart=/\S+/bin/zul -service\n", (service_root / units[0]).read_text())
    for n in ICON_SIZES:
        assert png_size(desktop_root / f"usr/share/icons/hicolor/{n}x{n}/apps/tovira-zul.png") \
            == (n, n)


def test_desktop_entry_and_metainfo_validate_and_name_what_is_installed(installed):
    service_root, _ = installed["service"]
    desktop_root, _ = installed["desktop"]
    entry = desktop_root / DESKTOP_ENTRY
    assert quiet_run("desktop-file-validate", str(entry)) == (0, "")
    status, output = quiet_run("appstreamcli", "validate", "--no-net", str(desktop_root / METAINFO))
    assert status == 0, output

    keys = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    assert (service_root / "usr/bin" / keys["Exec"]).is_file()
    assert keys["Icon"] == "tovira-zul"
    assert "Network;" in keys["Categories"]
    assert "<launchable type=\"desktop-id\">com.tovira.Zul.desktop</launchable>" \
        in (desktop_root / METAINFO).read_text()


def test_manual_pages_render_without_warnings(installed):
    service_root, _ = installed["service"]
    for page in ("zul.1", "zul-reg.1"):
        path = str(service_root / "usr/share/man/man1" / page)
        assert quiet_run("mandoc", "-T", "lint", "-W", "warning", path) == (0, "")
        assert quiet_run("groff", "-ww", "-man", "-Tutf8", "-z", path) == (0, "")


def test_manual_pages_name_every_argument_and_variable_the_programs_read(installed):
    service_root, _ = installed["service"]
    zul_page = (service_root / "usr/share/man/man1/zul.1").read_text()
    reg_page = (service_root / "usr/share/man/man1/zul-reg.1").read_text()
    shown = zul_page.replace("\\-", "-").replace("\\%", "")
    for argument in ("-service", "-uninstall", "-once"):
        assert f".B {argument}\n" in shown, argument
    for option in ("--machine", "--user", "list", "get", "set", "delete", "delete-key"):
        assert option in reg_page.replace("\\-", "-"), option

    read = set()
    for layer in ("platform", "foundation", "engine", "hosts", "service", "desktop", "app"):
        folder = os.path.join(source_dir(), layer)
        for name in os.listdir(folder):
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    read.update(ENV_READ.findall(f.read()))
    assert {"ZUL_HOME", "ZUL_MACHINE_DIR", "XDG_STATE_HOME"} <= read  # the scan finds them
    environment = zul_page.split(".SH ENVIRONMENT\n", 1)[1].split("\n.SH ", 1)[0]
    named = re.findall(r"^\.TP\n\.BR? (.*)$", environment, re.M)
    named = {w.strip('",') for line in named for w in line.split()}
    missing = sorted(read - named)
    assert missing == []
