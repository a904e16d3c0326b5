#!/bin/sh
# Runs every benchmark and prints one table. Each bench/bench_*.py (and the settings benchmark)
# prints rows of "figure<TAB>value<TAB>unit".
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh ci >/dev/null
export ZUL_BIN_DIR="$(pwd)/build/ci" ZUL_SOURCE_DIR="$(pwd)"
rows="$(mktemp)"
trap 'rm -f "$rows"' EXIT
"$ZUL_BIN_DIR/bench/zul-bench-settings" >> "$rows"
for script in bench/bench_*.py; do
  /usr/bin/python3 "$script" >> "$rows"
done
/usr/bin/python3 bench/table.py < "$rows"
