#!/bin/sh
# Configures and builds one preset (default: ci) after installing what the build needs.
set -eu
cd "$(dirname "$0")/.."
preset="${1:-ci}"
sh scripts/install_deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -- -j"$(nproc)"
