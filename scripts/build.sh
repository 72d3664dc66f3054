#!/usr/bin/env bash
# Configures and builds one build folder: build.sh [plain|sanitize|thread|programs]
# thread: built with ThreadSanitizer, in build-thread/.
# programs: the two programs alone, without any test, in build-programs/ (what run.sh
# starts); optimised, without debugging information, and compiled a few sources at a time
# in one unit (a unity build), which takes a third of the time of one source at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-plain}
targets=()

# Warnings are errors in the project's own builds (and so in CI), not in a plain cmake one.
case "$kind" in
    plain) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON) ;;
    sanitize) dir="$root/build-sanitize"
              flags=(-DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_WERROR=ON) ;;
    thread) dir="$root/build-thread"
            flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_THREAD_SANITIZE=ON -DTARNWICK_WERROR=ON) ;;
    programs) dir="$root/build-programs"; targets=(--target tarnwick tarnwick-batch)
              flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_UNITY_BUILD=ON
                     -DTARNWICK_WERROR=ON) ;;
    *) echo "usage: build.sh [plain|sanitize|thread|programs]" >&2; exit 2 ;;
esac

# A folder configured before the option existed is configured again, so it gets it too.
if [ ! -f "$dir/build.ninja" ] || ! grep -qx 'TARNWICK_WERROR:BOOL=ON' "$dir/CMakeCache.txt"; then
    cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$dir" "${targets[@]}" -- --quiet
