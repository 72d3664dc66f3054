#!/usr/bin/env bash
# Benchmarks Tarnwick: tarnwick-batch against cp and rsync on the same trees, plain and
# durable (cp followed by sync -f, rsync --fsync), and the windows with a full selection
# (offscreen). Prints Markdown tables of medians and ratios; a slow figure is printed, never
# a failure.
#
#   bash bench/run.sh [--runs N] [--big-mib N] [--baseline PROGRAM] [--case NAME]...
#                     [--rtt-ms N] [--no-windows] [--profile]
#
# --baseline times an earlier build of tarnwick-batch in the same rounds, for a before and
# after comparison.
# --case runs only the copy cases named (calls, tree, overwrite, changed, restore, flat, big,
# sshfs, sshfs-latency, sparse, cold, verify; all by default), for a quick look at one of
# them. sshfs copies onto an sshfs mount of an ssh server that the bench starts on 127.0.0.1
# (its packages come with scripts/setup.sh); sparse copies a file of 1 GiB that holds 1 MiB of
# data and tells what each copy takes on the drive; sshfs-latency copies 200 files onto such a
# mount reached through bench/delay_forwarder.py, which adds --rtt-ms (10 by default) to every
# round trip, beside cp, rsync and rclone's parallel copies, and then the same files in 8 folders; changed runs a second time over a
# backup of the tree, unchanged and with 1 % out of date (--changed against rsync -a); cold
# copies the tree with its files dropped from the page cache before each run (posix_fadvise on
# the bench's own files only); verify times --verify against cp + sync followed by diff -r -q
# or cmp of the copies read back from the drive.
# --profile instead counts the instructions of tarnwick-batch copying 2,000 files with
# callgrind and prints the functions that cost most.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

runs=5
rtt_ms=10
big_mib=1024
windows=1
profile=0
baseline=()
cases=()
while (($#)); do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --big-mib) big_mib=$2; shift 2 ;;
        --baseline) baseline=(--baseline "$(realpath "$2")"); shift 2 ;;
        --case) cases+=(--case "$2"); shift 2 ;;
        --rtt-ms) rtt_ms=$2; shift 2 ;;
        --no-windows) windows=0; shift ;;
        --profile) profile=1; shift ;;
        *) echo "usage: bench/run.sh [--runs N] [--big-mib N] [--baseline PROGRAM] [--case NAME]... [--rtt-ms N] [--no-windows] [--profile]" >&2
           exit 2 ;;
    esac
done

# What only the benchmarks need comes with the project's own set-up.
tools=(rsync python3 time strace rclone)
((profile)) && tools+=(valgrind)
"$root/scripts/setup.sh" test "${tools[@]}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! cmake --build "$build" --target tarnwick-batch >"$build/bench-build.log" 2>&1; then
    cat "$build/bench-build.log" >&2
    exit 1
fi

if ((profile)); then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    python3 "$root/bench/make_data.py" "$work" --big-mib 0
    head -n 2000 "$work/lists/tree.txt" >"$work/lists/profile.txt"
    mkdir -p "$work/dst"
    TARNWICK_DRIVES="c=$work/src;d=$work/dst" valgrind --tool=callgrind \
        --callgrind-out-file="$work/callgrind.out" "$build/app/tarnwick-batch" \
        --source-pivot 'c:\tree' --backup-pivot 'd:\tree' --extension none \
        --list "$work/lists/profile.txt" >/dev/null 2>"$work/valgrind.log"
    grep 'refs' "$work/valgrind.log"
    callgrind_annotate --inclusive=yes "$work/callgrind.out" | grep -E 'tarnwick::' | head -n 40
    exit 0
fi

echo "Speed of Tarnwick, $(date -I), $(nproc) × $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
python3 "$root/bench/copy_bench.py" --batch "$build/app/tarnwick-batch" --runs "$runs" \
    --big-mib "$big_mib" --rtt-ms "$rtt_ms" "${baseline[@]}" "${cases[@]}"

if ((windows)); then
    # The windows are built only where they build; the copy figures stand without them.
    if cmake --build "$build" --target tarnwick_window_bench >"$build/window_bench.log" 2>&1; then
        QT_QPA_PLATFORM=offscreen "$build/bench/tarnwick_window_bench" --runs "$((runs < 3 ? 3 : runs))" \
            --batch "$build/app/tarnwick-batch" \
            2> >(grep -v -e 'XDG_RUNTIME_DIR' -e 'propagateSizeHints' >&2)
    else
        echo "The windows did not build (see $build/window_bench.log); their figures are left out."
    fi
fi
