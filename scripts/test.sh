#!/usr/bin/env bash
# Sets up, builds and runs every test: once plainly, once with AddressSanitizer and
# UndefinedBehaviorSanitizer; and the tests of the layers a run crosses threads in (core,
# windows, faults) once more with ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test

jobs=$(nproc)
for kind in plain sanitize; do
    "$root/scripts/build.sh" "$kind"
    dir="$root/build"
    [ "$kind" = sanitize ] && dir="$root/build-sanitize"
    echo "== tests ($kind)"
    # The screen reader walkthrough only plainly: under a sanitizer Orca's timing means nothing.
    exclude=()
    [ "$kind" = sanitize ] && exclude=(-LE '^accessibility$')
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${exclude[@]}"
done
echo "== tests (thread)"
"$root/scripts/build.sh" thread
ctest --test-dir "$root/build-thread" --output-on-failure -j "$jobs" -L '^(core|ui|faults)$'
# The build that run.sh starts, so that the README's first command is known to build.
echo "== the programs as run.sh builds them"
"$root/scripts/build.sh" programs
