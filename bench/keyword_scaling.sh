#!/bin/bash
# Keyword extraction of one long document against its size: the distinct paragraphs of the 1998
# corpus as one text of 1, 2 and 4 MB (bench/KeywordBench, BM_KeyWordsLongDocument). The time per
# MB should stay level; news gains persons as it grows, so a step that is quadratic in them shows.
#
#   bench/keyword_scaling.sh [--build DIR] [--shared DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
shared=$root/../shared/data
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --shared) shared=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--shared DIR]" >&2; exit 2 ;;
  esac
done
zip=$shared/pfr1998/199801.zip
if [ ! -f "$zip" ]; then
  echo "keyword_scaling: corpus missing ($zip): skipped"
  exit 0
fi
bench=$build/bench/KeywordBench
[ -x "$bench" ] || { echo "keyword_scaling: $bench missing (build with benchmarks)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cmake -E tar xf "$zip")
(cd "$tmp" && KEYWORD_BENCH_CORPUS="$tmp/199801.txt" "$bench" --benchmark_filter=BM_KeyWordsLongDocument)
