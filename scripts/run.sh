#!/bin/sh
# Builds the program and runs it in a sandbox of its own (settings, logs and runtime files under
# build/demo, or ZUL_DEMO_DIR). Unless an update server other than this machine's is configured
# there, the reference update server is started on 127.0.0.1 (port ZUL_DEMO_PORT, default 8245)
# with a demo account, and the program is pointed at it. With a display the desktop program
# starts; without one, the service runs in the foreground (Ctrl+C ends it).
#
# Usage: sh scripts/run.sh [preset]   (default: ci)
#
# Each stage before the program shows one line; what the package installation and the build
# print goes to run.log in the demo folder, whose last lines are shown when a stage fails.
set -eu
cd "$(dirname "$0")/.."
top="$(pwd)"
preset="${1:-ci}"

demo="${ZUL_DEMO_DIR:-$top/build/demo}"
mkdir -p "$demo/machine" "$demo/user" "$demo/home" "$demo/systemd"
mkdir -p -m 700 "$demo/run" "$demo/xdgrun"
chmod 700 "$demo/run" "$demo/xdgrun"
log="$demo/run.log"
: > "$log"

refserver_pid=""
cleanup() { [ -z "$refserver_pid" ] || kill "$refserver_pid" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# stage TEXT COMMAND...: one line for the stage, the command's output to the log.
stage() {
  echo "$1"
  shift
  if ! "$@" >> "$log" 2>&1; then
    echo "That failed; the last lines of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

stage "Installing the packages it needs (if any are missing)..." sh scripts/install_deps.sh
stage "Building the program (preset $preset)..." sh scripts/build.sh "$preset"

export ZUL_MACHINE_DIR="$demo/machine" ZUL_USER_DIR="$demo/user" ZUL_HOME="$demo/home"
export ZUL_RUNTIME_DIR="$demo/run" ZUL_SYSTEMD_DIR="$demo/systemd"
export ZUL_SYSTEMD_PACKAGED_DIR="$demo/units"
# Qt wants a runtime folder of this user's and warns when there is none. A desktop session's own
# one stays, since its display and session bus may live there; otherwise the demo has its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR="$demo/xdgrun"
fi

bin="$top/build/$preset"
reg="$bin/tools/zul-reg"
server="$("$reg" get UpdateServer 2>/dev/null || true)"

case "$server" in
  ""|http://127.0.0.1:*|http://127.0.0.1/*)
    port="${ZUL_DEMO_PORT:-8245}"
    echo "Starting the reference update server on 127.0.0.1:$port (requests logged to $demo/refserver.log)..."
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
    ;;
  *)
    echo "Using the configured update server $server"
    ;;
esac

echo "Settings, logs and runtime files are in $demo (the build's output in $log)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/app/zul"
else
  echo "No display: running the service in the foreground (Ctrl+C ends it)."
  "$bin/app/zul" -service
fi
