#!/bin/sh
# Builds the program and runs it in a sandbox of its own (settings, logs and runtime files under
# build/demo). Unless an update server other than this machine's is configured there, the
# reference update server is started on 127.0.0.1 with a demo account, and the program is pointed
# at it. With a display the desktop program starts; without one, the service runs in the
# foreground (Ctrl+C ends it).
set -eu
cd "$(dirname "$0")/.."
top="$(pwd)"

sh scripts/build.sh ci

demo="${ZUL_DEMO_DIR:-$top/build/demo}"
mkdir -p "$demo/machine" "$demo/user" "$demo/home" "$demo/systemd"
mkdir -p -m 700 "$demo/run"
export ZUL_MACHINE_DIR="$demo/machine" ZUL_USER_DIR="$demo/user" ZUL_HOME="$demo/home"
export ZUL_RUNTIME_DIR="$demo/run" ZUL_SYSTEMD_DIR="$demo/systemd"
export ZUL_SYSTEMD_PACKAGED_DIR="$demo/units"

bin="$top/build/ci"
reg="$bin/tools/zul-reg"
server="$("$reg" get UpdateServer 2>/dev/null || true)"

refserver_pid=""
cleanup() { [ -z "$refserver_pid" ] || kill "$refserver_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

case "$server" in
  ""|http://127.0.0.1:*|http://127.0.0.1/*)
    port="${ZUL_DEMO_PORT:-8245}"
    /usr/bin/python3 tools/refserver/zul_refserver.py --port "$port" \
      --accounts tools/refserver/demo_accounts.json --log "$demo/refserver.log" \
      > "$demo/refserver.out" 2>&1 &
    refserver_pid=$!
    for _ in $(seq 50); do grep -q '^listening' "$demo/refserver.out" 2>/dev/null && break; sleep 0.1; done
    if ! grep -q '^listening' "$demo/refserver.out"; then
      echo "The reference update server did not start:" >&2; cat "$demo/refserver.out" >&2; exit 1
    fi
    "$reg" set UpdateServer sz "http://127.0.0.1:$port"
    if [ -z "$("$reg" get Username 2>/dev/null || true)" ]; then
      "$reg" set Username sz demo@example.com
      "$reg" set Password protected demo
      "$reg" set Hosts sz 'office,pc1|office,pc2|#,nas|laptop|'
      "$reg" set Checked sz 'office|laptop|'
      "$reg" set TrayPassword protected ''
    fi
    echo "Reference update server on 127.0.0.1:$port (requests logged to $demo/refserver.log)"
    ;;
  *)
    echo "Using the configured update server $server"
    ;;
esac

echo "Settings, logs and runtime files are in $demo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/app/zul"
else
  echo "No display: running the service in the foreground (Ctrl+C ends it)."
  "$bin/app/zul" -service
fi
