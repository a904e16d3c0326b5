#!/bin/sh
# Builds the program and every test, then runs them all through CTest: the optimised build with
# the unit, GUI and end-to-end tests, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."

sh scripts/build.sh ci
ctest --preset ci -j"$(nproc)"

sh scripts/build.sh asan
ctest --preset asan -j"$(nproc)" -R '^(unit|gui)_'
