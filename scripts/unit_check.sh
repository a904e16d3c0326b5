#!/bin/sh
# Checks the packaged service unit under a real systemd: boots ROOT, a Debian root folder into
# which the packages have been installed, as a container with a network of its own
# (systemd-nspawn -b --private-network), runs the service from its unit against the reference
# update server on the container's loopback, and checks that every kind of task the service runs
# after an update works under the unit's hardening: restarting another unit, a firewall command,
# a script that writes under /etc, a program with a JIT. It also checks the mode of a file a
# task wrote (umask 022), the socket families and IPv6 loopback that the service's processes
# have, the store and log folders (0750), the journal, that the users' runtime folders stay
# reachable from the service's view of the file system, and systemd's exposure rating of the
# unit (6.9 at most).
#
#   sh scripts/unit_check.sh ROOT
#
# Run as root. It works on a copy of ROOT, to which it adds what the check needs (nftables,
# python3, the reference server and a few small units and scripts), and removes the copy at the
# end: ROOT stays as it was, and the host's own units, firewall and /etc are never touched.
set -eu

top="$(cd "$(dirname "$0")/.." && pwd)"
root="${1:?usage: sh scripts/unit_check.sh ROOT}"
root="$(cd "$root" && pwd)"
given="$root"
unit=ToviraZulService.service
check=/opt/zul-unit-check
port=8245

fail() {
  echo "unit check: FAILED: $*" >&2
  exit 1
}
step() { echo "unit check: $*"; }

[ "$(id -u)" = 0 ] || fail "run this script as root: it boots a container"
[ -x "$root/usr/bin/zul" ] || fail "$root holds no installed /usr/bin/zul"
command -v systemd-nspawn >/dev/null || fail "systemd-nspawn is missing (package systemd-container)"
for dir in "$root/usr/lib/systemd/system" "$root/lib/systemd/system"; do
  [ -f "$dir/$unit" ] && packaged="${dir#"$root"}/$unit" && break
done
[ -n "${packaged:-}" ] || fail "the package's $unit is not in $root"

# This machine's PID 1 need not be systemd: the container gets no scope unit of its own and is
# not registered with systemd-machined. Its complaint about the propagation folder it cannot
# remove on such a machine is dropped; any other message is shown when the command fails.
errors="$(mktemp)"
nspawn() {
  systemd-nspawn -q --register=no --keep-unit --console=pipe -D "$root" "$@" 2>"$errors" || {
    grep -v '^Attempted to remove disk file system' "$errors" >&2
    return 1
  }
}
leader=""
stop_container() {
  [ -n "$leader" ] || return 0
  nsenter -t "$leader" -a /usr/bin/systemctl poweroff </dev/null >/dev/null 2>&1 ||
    kill "$leader" 2>/dev/null || true
  for _ in $(seq 150); do kill -0 "$leader" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$leader" 2>/dev/null || leader=""
}
work=""
finish() {
  stop_container
  # The copy goes only once no container runs on it any more.
  if [ -n "$leader" ]; then
    echo "unit check: the container did not stop; $work is left behind" >&2
  elif [ -n "$work" ]; then
    rm -rf "$work"
  fi
  rm -f "$errors" "${log:-}"
}
trap finish EXIT
trap 'exit 1' INT TERM

# The copy leaves out what is mounted inside ROOT (a /proc of a chroot, say).
work="$(mktemp -d /var/tmp/zul-unit-check.XXXXXX)"
root="$work/root"
mkdir "$root"
cp -ax "$given/." "$root/"

# The reference server as a unit of the container, a unit for a task to restart, the task
# scripts, and the two ends of a socket in a user's runtime folder.
write_check_files() {
  cat >"$root/etc/systemd/system/zul-refserver.service" <<EOF
[Unit]
Description=Reference update server of the unit check
Before=$unit

[Service]
ExecStart=/usr/bin/python3 $check/zul_refserver.py --port $port --accounts $check/demo_accounts.json --log /var/log/zul-refserver.log
EOF
  cat >"$root/etc/systemd/system/zul-probe.service" <<'EOF'
[Unit]
Description=A unit that a task of the unit check restarts

[Service]
Type=oneshot
ExecStart=/bin/sh -c 'mkdir -p /var/lib/zul-probe && date +%%s >> /var/lib/zul-probe/restarts'
EOF
  cat >"$root$check/etc-task" <<'EOF'
#!/bin/sh
mkdir -p /etc/zul-check
printf '%s\n' "$1" > /etc/zul-check/address
EOF
  cat >"$root$check/jit-task" <<'EOF'
#!/usr/bin/python3
# Writes machine code into memory that is writable and executable at once, as a JIT does, and
# runs it.
import ctypes
import mmap
import os
import platform

CODE = {"x86_64": b"\xb8\x2a\x00\x00\x00\xc3",                # mov eax, 42; ret
        "aarch64": b"\x40\x05\x80\x52\xc0\x03\x5f\xd6"}  # mov w0, 42; ret
os.makedirs("/etc/zul-check", exist_ok=True)
try:
    page = mmap.mmap(-1, mmap.PAGESIZE, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
    page.write(CODE[platform.machine()])
    function = ctypes.CFUNCTYPE(ctypes.c_int)(ctypes.addressof(ctypes.c_char.from_buffer(page)))
    said = "ran generated code" if function() == 42 else "generated code gave a wrong answer"
except (OSError, KeyError) as error:
    said = f"no generated code: {error!r}"
with open("/etc/zul-check/jit", "w") as f:
    f.write(said + "\n")
EOF
  cat >"$root$check/net-task" <<'EOF'
#!/usr/bin/python3
# A task inherits the service's socket rules: the families the service needs (netlink for the
# address watch, IPv4 and IPv6, Unix) and packet sockets for tasks must all open, and a
# connection over IPv6 loopback must go through.
import os
import socket

said = []
for name, args in [("AF_UNIX", (socket.AF_UNIX, socket.SOCK_STREAM)),
                   ("AF_INET", (socket.AF_INET, socket.SOCK_STREAM)),
                   ("AF_INET6", (socket.AF_INET6, socket.SOCK_STREAM)),
                   ("AF_NETLINK", (socket.AF_NETLINK, socket.SOCK_RAW, socket.NETLINK_ROUTE)),
                   ("AF_PACKET", (socket.AF_PACKET, socket.SOCK_DGRAM))]:
    try:
        socket.socket(*args).close()
        said.append(name)
    except OSError as error:
        said.append(f"{name} refused: {error}")
try:
    listener = socket.create_server(("::1", 0), family=socket.AF_INET6)
    socket.create_connection(("::1", listener.getsockname()[1]), timeout=10).close()
    said.append("IPv6 loopback")
except OSError as error:
    said.append(f"IPv6 loopback refused: {error}")
os.makedirs("/etc/zul-check", exist_ok=True)
with open("/etc/zul-check/net", "w") as f:
    f.write(" ".join(said) + "\n")
EOF
  cat >"$root$check/notice-socket" <<'EOF'
#!/usr/bin/python3
# "serve UID PATH": makes the user's runtime folder (mode 0700, the user's) and waits, as that
# user, for one connection on the socket PATH in it. "connect PATH": connects to it.
import os
import socket
import sys

if sys.argv[1] == "serve":
    uid, path = int(sys.argv[2]), sys.argv[3]
    folder = os.path.dirname(path)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.chown(folder, uid, uid)
    os.setgid(uid)
    os.setuid(uid)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.settimeout(60)
    listener.bind(path)
    listener.listen(1)
    listener.accept()
else:
    socket.socket(socket.AF_UNIX, socket.SOCK_STREAM).connect(sys.argv[2])
EOF
  chmod 755 "$root$check/etc-task" "$root$check/jit-task" "$root$check/net-task" \
    "$root$check/notice-socket"
}

step "adding what the check needs to $root"
nspawn /usr/bin/env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 update >/dev/null
nspawn /usr/bin/env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600 \
  install --no-install-recommends systemd dbus nftables python3 >/dev/null
mkdir -p "$root$check"
cp "$top/tools/refserver/zul_refserver.py" "$top/tools/refserver/demo_accounts.json" "$root$check/"
write_check_files

step "pointing the machine store at the reference server on 127.0.0.1:$port"
reg() { nspawn /usr/bin/zul-reg --machine "$@" >/dev/null; }
reg set UpdateServer sz "http://127.0.0.1:$port"
reg set Username sz demo@example.com
reg set Password protected demo
reg set Hosts sz 'office,pc1|office,pc2|#,nas|laptop|'
reg set Checked sz 'office|laptop|'
n=0
for command in "/usr/bin/systemctl restart zul-probe.service" \
  "/usr/sbin/nft add table inet zul_check" \
  "$check/etc-task %IP" \
  "$check/jit-task" \
  "$check/net-task"; do
  reg set "Tasks\\$n\\Name" sz "check $n"
  reg set "Tasks\\$n\\Command" sz "$command"
  reg set "Tasks\\$n\\RunHow" sz "開啟"
  reg set "Tasks\\$n\\Checked" dword 1
  reg set "Tasks\\$n\\RunAsService" dword 1
  n=$((n + 1))
done
[ "$(nspawn /usr/bin/zul-reg --machine get UpdateServer)" = "http://127.0.0.1:$port" ] ||
  fail "the machine store does not point at the reference server"

step "booting $root"
log="$(mktemp)"
systemd-nspawn -q --register=no --keep-unit -D "$root" -b --private-network \
  --console=passive </dev/null >"$log" 2>&1 &
nspawn_pid=$!
for _ in $(seq 150); do
  leader="$(ps -o pid= --ppid "$nspawn_pid" 2>/dev/null | tr -d ' ' | head -n 1)"
  if [ -n "$leader" ]; then
    state="$(nsenter -t "$leader" -a /usr/bin/systemctl is-system-running 2>/dev/null || true)"
    case "$state" in running | degraded) break ;; esac
  fi
  kill -0 "$nspawn_pid" 2>/dev/null || fail "the container did not boot: $(cat "$log")"
  sleep 0.2
done
in_container() { nsenter -t "$leader" -a "$@" </dev/null; }
case "$(in_container /usr/bin/systemctl is-system-running || true)" in
  running | degraded) ;;
  *) fail "the container's systemd did not come up" ;;
esac

step "starting the reference server and the service from its unit"
in_container /usr/bin/systemctl start zul-refserver.service
in_container /usr/bin/systemctl enable --now "$unit" >/dev/null 2>&1 ||
  fail "systemctl enable --now $unit failed: $(in_container /usr/bin/systemctl status "$unit" 2>&1)"

wait_for() {
  for _ in $(seq 300); do
    if in_container /bin/sh -c "$1" >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  return 1
}
wait_for "systemctl is-active -q $unit" || fail "the service did not become active (Type=notify)"
wait_for "grep -q zulupdate.php /var/log/zul-refserver.log" ||
  fail "the service sent no update: $(in_container /usr/bin/journalctl -u "$unit" --no-pager)"

step "checking every kind of task"
wait_for "test -s /var/lib/zul-probe/restarts" ||
  fail "the task 'systemctl restart zul-probe.service' did not restart the unit"
wait_for "nft list table inet zul_check" || fail "the firewall task did not add its table"
wait_for "test -s /etc/zul-check/address" || fail "the script did not write under /etc"
wait_for "test -s /etc/zul-check/jit" || fail "the program with a JIT did not run its code"
[ "$(cat "$root/etc/zul-check/jit")" = "ran generated code" ] ||
  fail "the JIT task said: $(cat "$root/etc/zul-check/jit")"
wait_for "test -s /etc/zul-check/net" || fail "the socket probe did not run"
[ "$(cat "$root/etc/zul-check/net")" = "AF_UNIX AF_INET AF_INET6 AF_NETLINK AF_PACKET IPv6 loopback" ] ||
  fail "the socket probe said: $(cat "$root/etc/zul-check/net")"
mode() { stat -c %a "$root$1"; }
[ "$(mode /etc/zul-check/address)" = 644 ] ||
  fail "a task's file has mode $(mode /etc/zul-check/address), not 644 (umask 022)"
[ "$(mode /etc/zul-check)" = 755 ] || fail "a task's folder has mode $(mode /etc/zul-check), not 755"

step "checking the service's folders, journal and view of /run/user"
for dir in /var/lib/tovira-zul /var/log/tovira-zul; do
  case "$(mode "$dir")" in 750 | 700) ;; *) fail "$dir has mode $(mode "$dir")" ;; esac
done
[ -s "$root/var/log/tovira-zul/Service.log" ] || fail "the service wrote no Service.log"
in_container /usr/bin/journalctl -u "$unit" --no-pager -o cat | grep -q . ||
  fail "the journal holds no line of the service"
main="$(in_container /usr/bin/systemctl show -P MainPID "$unit")"
[ "${main:-0}" != 0 ] || fail "the service has no main process"
# A user's runtime folder with a listening socket, as a desktop program keeps it: the service
# must see and reach it from inside its own mount namespace.
in_container /usr/bin/python3 "$check/notice-socket" serve 1000 /run/user/1000/zul-check.sock </dev/null &
server=$!
wait_for "test -S /run/user/1000/zul-check.sock" || fail "the user's test socket was not made"
in_container /usr/bin/nsenter -t "$main" -m -- /usr/bin/python3 "$check/notice-socket" connect \
  /run/user/1000/zul-check.sock ||
  fail "the service's mount namespace cannot reach a socket in /run/user"
wait "$server" || fail "the user's test socket was not reached"

step "rating the unit's exposure"
for form in online offline; do
  if [ "$form" = online ]; then
    rating="$(in_container /usr/bin/systemd-analyze security "$unit" 2>&1 | tail -n 1)"
  else
    rating="$(in_container /usr/bin/systemd-analyze security --offline=yes "$packaged" 2>&1 | tail -n 1)"
  fi
  figure="$(printf '%s\n' "$rating" | sed -n 's/.*: \([0-9][0-9]*\.[0-9]\).*/\1/p')"
  [ -n "$figure" ] || fail "systemd-analyze gave no rating: $rating"
  awk -v f="$figure" 'BEGIN { exit !(f <= 6.9) }' || fail "exposure $figure ($form) is above 6.9"
  step "exposure ($form): $figure"
done

in_container /usr/bin/systemctl disable --now "$unit" >/dev/null 2>&1
stop_container
step "passed"
