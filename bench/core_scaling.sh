#!/bin/bash
# Thread scaling of the core's processing calls, robust to machines whose CPUs differ in speed
# (shared virtual machines often give some CPUs a fraction of the others): the one-thread figure is
# the mean of one run pinned to each CPU in turn; the 2-, 4- and 8-thread figures come from runs free
# to use every CPU; a last run starts one single-threaded process per CPU at once, which shows what
# the machine gives to fully independent work. Prints MB/s and the ratios to the one-thread mean.
#
#   bench/core_scaling.sh [--build DIR] [--data DIR]   (DIR/Data is the data directory)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
data=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--data DIR]" >&2; exit 2 ;;
  esac
done
bench=$build/bench/CoreBench
[ -x "$bench" ] || { echo "core_scaling: $bench missing (build with benchmarks)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# rate FILTER SECONDS [taskset CPU]: MB/s of one benchmark.
rate() {
  local filter=$1 seconds=$2
  shift 2
  (cd "$tmp" && env ${data:+CORE_BENCH_DIR=$data} "$@" "$bench" --benchmark_filter="$filter" \
      --benchmark_min_time="$seconds" 2>/dev/null) |
    sed -n 's/^BM_.*bytes_per_second=\([0-9.]*\)M\/s.*/\1/p'
}
cpus=$(nproc)
sum=0
line=
for ((c = 0; c < cpus; c++)); do
  r=$(rate 'BM_SegmentThreads.*threads:1$' 1 taskset -c "$c")
  line="$line $r"
  sum=$(awk -v a="$sum" -v b="$r" 'BEGIN { print a + b }')
done
one=$(awk -v s="$sum" -v n="$cpus" 'BEGIN { printf "%.2f", s / n }')
echo "1 thread, each CPU in turn (MB/s):$line"
echo "1 thread, mean: $one MB/s"
for t in 2 4 8; do
  r=$(rate "BM_SegmentThreads.*threads:$t\$" 2)
  echo "$t threads: $r MB/s ($(awk -v r="$r" -v o="$one" 'BEGIN { printf "%.2f", r / o }')x)"
done
r=$(rate 'BM_HeldWorkerThreads.*threads:8$' 2)
echo "8 threads each holding a worker: $r MB/s ($(awk -v r="$r" -v o="$one" 'BEGIN { printf "%.2f", r / o }')x)"
for ((c = 0; c < cpus; c++)); do rate 'BM_SegmentThreads.*threads:1$' 3 > "$tmp/p$c" & done
wait
r=$(cat "$tmp"/p* | awk '{ s += $1 } END { printf "%.2f", s }')
echo "$cpus single-threaded processes at once: $r MB/s ($(awk -v r="$r" -v o="$one" 'BEGIN { printf "%.2f", r / o }')x)"
