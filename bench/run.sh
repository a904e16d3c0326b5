#!/bin/sh
# Runs every benchmark and prints one table. Each bench/bench_*.py (and the settings benchmark)
# prints rows of "figure<TAB>value<TAB>unit". The rows of this run are kept in
# build/ci/bench/rows.tsv; bench/baseline.tsv, the rows of a run before the present speed work,
# gives the "before" column (ZUL_BENCH_BASELINE names another file, empty for none).
set -eu
cd "$(dirname "$0")/.."
sh scripts/build.sh ci >/dev/null
# The pages of a program just built stay dirty in the page cache until they are written back,
# which here can take ten minutes, and smaps counts them as the process's private dirty memory.
sync
export ZUL_BIN_DIR="${ZUL_BIN_DIR:-$(pwd)/build/ci}" ZUL_SOURCE_DIR="$(pwd)"
baseline="${ZUL_BENCH_BASELINE-bench/baseline.tsv}"
rows="$ZUL_BIN_DIR/bench/rows.tsv"
: > "$rows"
"$ZUL_BIN_DIR/bench/zul-bench-settings" >> "$rows"
for script in bench/bench_*.py; do
  /usr/bin/python3 "$script" >> "$rows"
done
if [ -n "$baseline" ] && [ -f "$baseline" ]; then
  /usr/bin/python3 bench/table.py "$baseline" < "$rows"
else
  /usr/bin/python3 bench/table.py < "$rows"
fi
