#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build-fuzz and runs each for a bounded time:
#
#     bash fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (60 by default); without TARGET every target runs. Each
# starts from its kept corpus in fuzz/corpus/<target>, which is only read; the inputs it
# finds go to build-fuzz/fuzz-corpus/<target>, a failing input to build-fuzz/fuzz-crashes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(split_dropped_path trim_drive_root next_path_component drive_table_parse
             drive_path_resolution uri_list_drop saved_job_parse shown_name)
fi
build="$root/build-fuzz"
if ! command -v clang++ >/dev/null; then
    echo "fuzz/run.sh needs clang with libFuzzer (apt-get install clang)" >&2
    exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
    found="$build/fuzz-corpus/$target"
    crashes="$build/fuzz-crashes/$target"
    log="$build/fuzz-$target.log"
    mkdir -p "$found" "$crashes"
    echo "== $target: $seconds s"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 \
        -artifact_prefix="$crashes/" -print_final_stats=1 \
        "$found" "$root/fuzz/corpus/$target" 2>"$log"; then
        echo "   a property failed: $log, input in $crashes"
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -1 || true
done
exit $status
