#!/bin/bash
# Peak memory and time of the core's paragraph, file, keyword, word-record and word-frequency calls
# on 16 MB of news text written as one line and the same text with its line breaks
# (bench/LongInputBench, BM_LongMemory), each in a process of its own so that the peak resident
# memory is that call's (tables included; the 64 KB runs show their share).
#
#   bench/long_line_memory.sh [--build DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
[ "${1:-}" = --build ] && build=$2
bench=$build/bench/LongInputBench
[ -x "$bench" ] || { echo "long_line_memory: $bench missing (build with benchmarks)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for args in 0/64/0 0/16384/0 1/16384/0 0/16384/1 1/16384/1 0/64/2 0/16384/2 1/16384/2 0/16384/3 1/16384/3 \
  0/16384/4; do
  (cd "$tmp" && "$bench" --benchmark_filter="BM_LongMemory/$args/" 2>/dev/null | grep '^BM_')
done
